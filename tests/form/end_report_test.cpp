// The message that ends a join, when more than one thing went wrong: a lost
// output before a failed write, a failed write before a failed read, and
// "complete" only when nothing did; the view hears of a failed end first.
#include <gtest/gtest.h>

#include "fake_view.h"
#include "fault_files.h"
#include "test_files.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const std::string Complete = "合并完成!";
const std::string OutputLost = "保存文件已被删除或替换, 合并后的文件已丢失";
const std::string WriteFailed = "写入保存文件失败, 合并后的文件不完整";
const std::string ReadFailed = "读取要合并的文件失败, 合并后的文件不完整";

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

// Under a file-size limit below the join's size, with the signal ignored as
// the program's start-up does, the join ends with the failed-write message
// rather than the process dying.
TEST(EndReport, FileSizeLimitEndsWithTheWriteFailure) {
    TTempDir dir;
    const pid_t pid = fork();
    if (pid == 0) {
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
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || form.StartJoin() != TStartResult::Started)
            _exit(2);
        for (int ticks = 0; form.Tick() != TStepResult::Finished && ticks < 100; ++ticks) {
        }
        _exit(view.Messages == std::vector<std::string>{WriteFailed} ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(SizeOf(dir / "out.mp4"), 150);
}

#endif

} // namespace
