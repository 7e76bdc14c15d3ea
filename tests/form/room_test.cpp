// A window's join that plainly cannot fit where its output goes is refused
// after the save dialog and before the output is created or emptied, with
// the figures the command line gives; the list stays for another try.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "expected_texts.h"
#include "fake_view.h"
#include "fault_files.h"
#include "test_files.h"

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include "in_child.h"
#endif

namespace {

constexpr int64_t Block = TJoinJob::BlockSize;
const std::string NoRoom = Expected::NoRoom;
const std::string TooLarge = Expected::TooLarge;
const std::string OverLimit = Expected::OverLimit;
// a.mp4 and b.mp4 join into 2,048,512 bytes.
const std::string Needed = "需要 2.0 MB (2048512 字节), ";

// Lists a.mp4 (two blocks and 452 bytes) and b.mp4 (100 bytes) in Dir.
void ListInputs(const TTempDir& Dir, TFakeView& View) {
    for (const auto& [name, size] : {std::pair{"a.mp4", 2 * Block + 452}, std::pair{"b.mp4", int64_t{100}}}) {
        WriteFile(Dir / name, Pattern(size, 7));
        View.List.push_back(Dir / name);
    }
}

// The answers of the output's volume, the save dialog's answer, and the
// refusal shown (empty: the join starts).
struct TRoomCase {
    const char* Name;
    int64_t Free, LargestFile, ProcessLimit;
    const char* Output;
    std::string Message;
};

// clang-format off
const TRoomCase RoomCases[] = {
    {"JustFits",           2048512, -1,      -1,      "out.mp4", ""},
    {"OneByteShort",       2048511, -1,      -1,      "out.mp4", NoRoom + Needed + "可用 2.0 MB (2048511 字节)"},
    {"NothingKnown",       -1,      -1,      -1,      "out.mp4", ""},
    // An output already there gives back the blocks it holds as it is emptied.
    {"OldOutputsRoomCounts", 1000,  -1,      -1,      "old.mp4", ""},
#ifndef _WIN32
    // A sparse one holds none, whatever its size says.
    {"SparseOldOutputHoldsNone", 1000, -1,   -1,      "sparse.mp4", NoRoom + Needed + "可用 0.0 MB (1000 字节)"},
#endif
    {"PastTheLargestFile", -1,      2000000, -1,      "out.mp4", TooLarge + Needed + "上限 2.0 MB (2000000 字节)"},
    {"PastTheProcessLimit", -1,     -1,      2000000, "out.mp4", OverLimit + Needed + "上限 2.0 MB (2000000 字节)"},
    // The file system's limit is told first: more room would not help.
    {"LimitBeforeRoom",    1000,    2000000, -1,      "out.mp4", TooLarge + Needed + "上限 2.0 MB (2000000 字节)"},
};
// clang-format on

void PrintTo(const TRoomCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class RoomTest : public testing::TestWithParam<TRoomCase> {};

TEST_P(RoomTest, RefusedBeforeTheOutputIsTouched) {
    const TRoomCase& c = GetParam();
    TTempDir dir;
    TFaultFiles files;
    TJoinJob job{files};
    TFakeView view;
    TMainForm form{view, job, files};
    ListInputs(dir, view);
    const TBytes old = Pattern(3 * Block, 9);
    WriteFile(dir / "old.mp4", old);
    WriteFile(dir / "sparse.mp4", {});
    std::filesystem::resize_file(PathOf(dir / "sparse.mp4"), 100 << 20);
    TVolumeRoom room;
    room.Free = c.Free;
    room.LargestFile = c.LargestFile;
    room.ProcessLimit = c.ProcessLimit;
    files.Room = room;
    view.Edit1 = "typed";
    view.OutputAnswers.push_back(dir / c.Output);

    const TStartResult result = form.StartJoin();
    if (c.Message.empty()) {
        EXPECT_EQ(result, TStartResult::Started);
        EXPECT_EQ(view.Messages, std::vector<std::string>{});
        return;
    }
    EXPECT_EQ(result, TStartResult::NoRoom);
    EXPECT_EQ(view.Messages, std::vector<std::string>{c.Message});
    // No join began: the list stays, nothing shows a join, the output is as it was.
    EXPECT_EQ(view.List, (std::vector<std::string>{dir / "a.mp4", dir / "b.mp4"}));
    EXPECT_FALSE(job.Running());
    EXPECT_FALSE(view.Timer);
    EXPECT_FALSE(view.Awake);
    EXPECT_EQ(view.Label3, "");
    EXPECT_EQ(view.Edit1, "typed");
    EXPECT_EQ(SizeOf(dir / "out.mp4"), -1);
    EXPECT_TRUE(ReadFile(dir / "old.mp4") == old);
    EXPECT_EQ(SizeOf(dir / "sparse.mp4"), 100 << 20);
    EXPECT_EQ(files.Open, 0);
}

INSTANTIATE_TEST_SUITE_P(Form, RoomTest, testing::ValuesIn(RoomCases),
                         [](const testing::TestParamInfo<TRoomCase>& Info) { return Info.param.Name; });

// The room asked is that of the whole list, however long: SizeChunk small
// entries, then 60 of 1 MB that alone do not fit, are refused once every
// size is known, and an old output there is left as it was.
TEST(WindowRoom, ALongListIsRefusedWhole) {
    TTempDir dir;
    TFaultFiles files;
    TJoinJob job{files};
    TFakeView view;
    TMainForm form{view, job, files};
    WriteFile(dir / "small.mp4", Pattern(1000, 1));
    WriteFile(dir / "large.mp4", Pattern(1000000, 2));
    const TBytes old = Pattern(3 * Block, 9);
    WriteFile(dir / "old.mp4", old);
    view.List.assign(TMainForm::SizeChunk, dir / "small.mp4");
    view.List.insert(view.List.end(), 60, dir / "large.mp4");
    const std::vector<std::string> listed = view.List;
    TVolumeRoom room;
    room.Free = 30000000;
    files.Room = room;
    view.Edit1 = "typed";
    view.OutputAnswers.push_back(dir / "old.mp4");

    const TStartResult result = form.StartJoin();
    view.RunAllScheduled(form);
    EXPECT_NE(result, TStartResult::Started);
    // 1000 + 3999 x 960 + 60 x 999,960 bytes.
    EXPECT_EQ(view.Messages, std::vector<std::string>{
                                 NoRoom + "需要 63.8 MB (63837640 字节), 可用 30.0 MB (30000000 字节)"});
    EXPECT_EQ(view.List, listed);
    EXPECT_FALSE(job.Running());
    EXPECT_FALSE(view.Timer);
    EXPECT_FALSE(view.Joining);
    EXPECT_EQ(view.Label3, "");
    EXPECT_EQ(view.Edit1, "typed");
    EXPECT_TRUE(ReadFile(dir / "old.mp4") == old);
    EXPECT_EQ(files.Open, 0);
}

#ifndef _WIN32

// What a start onto a real volume came to.
struct TRealStart {
    TStartResult Result;
    bool RefusedForRoom; // the one message is the no-room refusal
    bool Untouched;      // the output's place is as it was
};

// Starts a join of a.mp4 and b.mp4 in Dir into Output with the system's own
// files, checking Output's place afterwards with Untouched.
TRealStart StartReal(const TTempDir& Dir, const std::string& Output, bool (*Untouched)(const TTempDir&)) {
    TFakeView view;
    TJoinJob job;
    TMainForm form{view, job};
    ListInputs(Dir, view);
    view.OutputAnswers.push_back(Output);
    const TStartResult result = form.StartJoin();
    const bool refused = view.Messages.size() == 1 && view.Messages[0].rfind(NoRoom + Needed, 0) == 0;
    return {result, refused, Untouched(Dir)};
}

// A 1 MB tmpfs, mounted in a mount namespace of the child's own so that no
// one else sees it: a new output there, a sparse 100 MB one, and a link
// elsewhere to a file not yet made there are all refused, and nothing there
// is made or emptied. Skipped where the system lets no mount be made.
TEST(WindowRoom, SmallVolumeRefusedBeforeItFills) {
    TTempDir dir;
    std::filesystem::create_directory(PathOf(dir / "small"));
    struct TSeen {
        int MountError; // 0 when mounted
        TRealStart Fresh, Sparse, Link;
    };
    const std::optional<TSeen> seen = InChild<TSeen>([&] {
        TSeen s{};
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", (dir / "small").c_str(), "tmpfs", 0, "size=1m") != 0) {
            s.MountError = errno;
            return s;
        }
        s.Fresh = StartReal(dir, dir / "small/out.mp4",
                            [](const TTempDir& D) { return SizeOf(D / "small/out.mp4") == -1; });
        WriteFile(dir / "small/sparse.mp4", {});
        std::filesystem::resize_file(PathOf(dir / "small/sparse.mp4"), 100 << 20);
        s.Sparse = StartReal(dir, dir / "small/sparse.mp4",
                             [](const TTempDir& D) { return SizeOf(D / "small/sparse.mp4") == 100 << 20; });
        std::filesystem::create_symlink("small/new.mp4", PathOf(dir / "link.mp4"));
        s.Link = StartReal(dir, dir / "link.mp4",
                           [](const TTempDir& D) { return SizeOf(D / "small/new.mp4") == -1; });
        return s;
    });
    ASSERT_TRUE(seen);
    if (seen->MountError != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(seen->MountError);
    for (const TRealStart& start : {seen->Fresh, seen->Sparse, seen->Link}) {
        EXPECT_EQ(start.Result, TStartResult::NoRoom);
        EXPECT_TRUE(start.RefusedForRoom);
        EXPECT_TRUE(start.Untouched);
    }
}

// Under a file-size limit below the join, as under a file system's, the
// join is refused before the output is created.
TEST(WindowRoom, FileSizeLimitRefused) {
    TTempDir dir;
    struct TSeen {
        TStartResult Result;
        bool OverLimitShown, Created;
    };
    const std::optional<TSeen> seen = InChild<TSeen>([&] {
        FileIgnoreSizeLimitSignal();
        const rlimit limit{2000000, RLIM_INFINITY};
        TFakeView view;
        TJoinJob job;
        TMainForm form{view, job};
        ListInputs(dir, view);
        view.OutputAnswers.push_back(dir / "out.mp4");
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return TSeen{TStartResult::Started, false, true};
        const TStartResult result = form.StartJoin();
        return TSeen{result,
                     view.Messages ==
                         std::vector<std::string>{OverLimit + Needed + "上限 2.0 MB (2000000 字节)"},
                     SizeOf(dir / "out.mp4") != -1};
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->Result, TStartResult::NoRoom);
    EXPECT_TRUE(seen->OverLimitShown);
    EXPECT_FALSE(seen->Created);
}

#endif

} // namespace
