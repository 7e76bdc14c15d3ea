// The message that ends a join, when more than one thing went wrong: a lost
// output before a failed write, a failed write before a failed read, and
// "complete" only when nothing did; the view hears of a failed end first.
#include <gtest/gtest.h>

#include "expected_texts.h"
#include "fake_view.h"
#include "fault_files.h"
#include "test_files.h"

#ifndef _WIN32
#include <sys/resource.h>

#include "in_child.h"
#endif

namespace {

const std::string Complete = Expected::Complete;
const std::string OutputLost = Expected::OutputLost;
const std::string WriteFailed = Expected::WriteFailed;
const std::string ReadFailed = Expected::ReadFailed;

struct TEndCase {
    const char* Name;
    bool Unreadable, FailWrite, FailFlush, FailClose, Lost;
    std::string Message;
};

const TEndCase EndCases[] = {
    {"Nothing", false, false, false, false, false, Complete},
    {"UnreadableEntry", true, false, false, false, false, ReadFailed},
    {"WriteFails", false, true, false, false, false, WriteFailed},
    {"FlushFails", false, false, true, false, false, WriteFailed},
    {"CloseFailsAndUnreadable", true, false, false, true, false, WriteFailed},
    {"Lost", false, false, false, false, true, OutputLost},
    {"LostAndEverythingElse", true, true, true, true, true, OutputLost},
};

void PrintTo(const TEndCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class EndReportTest : public testing::TestWithParam<TEndCase> {};

TEST_P(EndReportTest, ShowsTheGravestLoss) {
    const TEndCase& c = GetParam();
    TTempDir dir;
    TFaultFiles files;
    TJoinJob job{files};
    TFakeView view;
    TMainForm form{view, job, files};
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        WriteFile(dir / name, Pattern(100, 1));
        view.List.push_back(dir / name);
    }
    if (c.Unreadable)
        files.Unreadable.insert(dir / "b.mp4");
    files.FailWrite = c.FailWrite ? 2 : 0;
    files.FailFlush = c.FailFlush;
    files.FailOutputClose = c.FailClose;
    files.OutputGone = c.Lost;
    view.OutputAnswers.push_back(dir / "out.mp4");
    ASSERT_EQ(form.StartJoin(), TStartResult::Started);
    int ticks = 1;
    while (form.Tick() != TStepResult::Finished && ticks < 100)
        ++ticks;
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(view.Messages, std::vector<std::string>{c.Message});
    // The end is told once, before its message, as a failure unless complete.
    const std::vector<std::pair<bool, size_t>> ends{{c.Message != Complete, 0}};
    EXPECT_EQ(view.Ends, ends);
    EXPECT_TRUE(view.List.empty());
    EXPECT_EQ(files.Open, 0);
}

INSTANTIATE_TEST_SUITE_P(Form, EndReportTest, testing::ValuesIn(EndCases),
                         [](const testing::TestParamInfo<TEndCase>& Info) { return Info.param.Name; });

#ifndef _WIN32

// Under a file-size limit lowered below the join's size once it runs (one
// known at the start refuses the join), with the signal ignored as the
// program's start-up does, the join ends with the failed-write message and
// its reason rather than the process dying.
TEST(EndReport, FileSizeLimitEndsWithTheWriteFailure) {
    TTempDir dir;
    struct TSeen {
        bool Started, WriteFailedShown;
    };
    const std::optional<TSeen> seen = InChild<TSeen>([&] {
        FileIgnoreSizeLimitSignal();
        const rlimit limit{150, RLIM_INFINITY};
        TFakeView view;
        TJoinJob job;
        TMainForm form{view, job};
        for (const char* name : {"a.mp4", "b.mp4"}) {
            WriteFile(dir / name, Pattern(100, 1));
            view.List.push_back(dir / name);
        }
        view.OutputAnswers.push_back(dir / "out.mp4");
        if (form.StartJoin() != TStartResult::Started || setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return TSeen{false, false};
        for (int ticks = 0; form.Tick() != TStepResult::Finished && ticks < 100; ++ticks) {
        }
        return TSeen{true, view.Messages == std::vector<std::string>{WriteFailed + "\n文件太大"}};
    });
    ASSERT_TRUE(seen) << "the child was killed, by SIGXFSZ or otherwise";
    EXPECT_TRUE(seen->Started);
    EXPECT_TRUE(seen->WriteFailedShown);
    EXPECT_EQ(SizeOf(dir / "out.mp4"), 150);
}

#endif

} // namespace
