// How a join ends when its files fail it: outputs that are not regular files,
// inputs that are there but refused, a flush or close that fails, an output
// taken away mid-join, and a file-size limit.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "fault_files.h"
#include "in_child.h"
#include "os_files.h"
#include "test_files.h"

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// One block is 1,024,000 bytes, as the room tests' sum shows: two blocks, 452 bytes and 60 more
// make 2,048,512. The step counts below depend on how many blocks each input fills, so changing an
// input's size can change the number a test expects from RunToEnd.
constexpr int64_t Block = TJoinJob::BlockSize;

// Two good inputs around a third entry; the job joins them into out.mp4.
struct TJoinAround {
    TTempDir Dir;
    // The second argument differs so that bytes of one input cannot pass for those of the other
    // when the output is compared.
    TBytes A = Pattern(100, 1), B = Pattern(100, 2);
    TJoinAround() {
        WriteFile(Dir / "a.mp4", A);
        WriteFile(Dir / "b.mp4", B);
    }
    // Middle stands at index 1, between the good inputs, so a test sees both that the join got
    // past it and that b.mp4 was still joined after it.
    TVectorList List(const std::string& Middle) const {
        TVectorList list;
        list.Items = {Dir / "a.mp4", Middle, Dir / "b.mp4"};
        return list;
    }
    // The first input goes in whole and the later one without its first 40 bytes: 100 + 60 = 160
    // bytes. The middle entry adds nothing, so this holds just for a middle entry that fails to
    // open.
    TBytes Expected() const {
        TBytes expected = A;
        Append(expected, B, 40);
        return expected;
    }
};

// Each kind an open can fail with, injected: only a file that is there but
// refused makes the join incomplete.
struct TInjectedCase {
    // Becomes part of the test's name, where googletest takes only letters, digits and underscores
    // and wants no name twice in one suite. The Name fields of the tables below are used the same
    // way.
    const char* Name;
    TOpenError Kind;
    bool ReadFailed;
};

// The last row is an open that fails while the kind stays None. It counts as a refused file, so a
// failure the layer cannot explain still marks the join as incomplete instead of passing
// unnoticed.
const TInjectedCase InjectedCases[] = {
    {"Missing", TOpenError::Missing, false},     {"NotRegular", TOpenError::NotRegular, false},
    {"OwnOutput", TOpenError::OwnOutput, false}, {"Unreadable", TOpenError::Unreadable, true},
    {"NoReasonGiven", TOpenError::None, true},
};

// googletest finds this overload by the argument's type and prints the case's name in a failure;
// without it the case would be shown as raw bytes.
void PrintTo(const TInjectedCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class InjectedOpenFailureTest : public testing::TestWithParam<TInjectedCase> {};

TEST_P(InjectedOpenFailureTest, SkipsTheEntryAndReportsOnlyARefusedFile) {
    TJoinAround join;
    const std::string middle = join.Dir / "c.mp4";
    // The file does exist and could be read, so what makes the entry fail is the injected kind and
    // nothing on the disk.
    WriteFile(middle, Pattern(100, 3));
    TFaultFiles files;
    files.OpenFailures[middle] = GetParam().Kind;
    auto job = std::make_unique<TJoinJob>(files);
    ASSERT_TRUE(job->Start(join.Dir / "out.mp4", TMissingEntry::Skipped));
    const TVectorList list = join.List(middle);
    // The 100 bytes of a.mp4 are less than a block, so this one step deals with the whole input
    // and the next step begins at the middle entry.
    EXPECT_EQ(job->Step(list), TStepResult::Continue);
    EXPECT_EQ(job->Step(list), TStepResult::Continue); // the failed open
    // The index has moved on past the failed entry, from 1 to 2, and no source is held. An index
    // left at 1 would make the job try the same entry again.
    EXPECT_EQ(job->NextIndex, 2);
    EXPECT_EQ(job->SourceHandle, -1);
    EXPECT_EQ(job->ReadFailed, GetParam().ReadFailed);
    // One step for b.mp4 and one that finishes the join. ReadFailed is checked again afterwards
    // because a later input that opens well must not clear it.
    EXPECT_EQ(RunToEnd(*job, list), 2);
    EXPECT_EQ(job->ReadFailed, GetParam().ReadFailed);
    EXPECT_FALSE(job->WriteFailed);
    EXPECT_TRUE(ReadFile(join.Dir / "out.mp4") == join.Expected());
    EXPECT_EQ(files.Open, 0);
}

INSTANTIATE_TEST_SUITE_P(Job, InjectedOpenFailureTest, testing::ValuesIn(InjectedCases),
                         [](const testing::TestParamInfo<TInjectedCase>& Info) { return Info.param.Name; });

// The end of a join flushes the output once and checks the flush and the
// close; either failing is a failed write.
struct TEndFault {
    const char* Name;
    bool FailFlush, FailClose;
};

const TEndFault EndFaults[] = {
    {"None", false, false},
    {"FlushFails", true, false},
    {"CloseFails", false, true},
};

void PrintTo(const TEndFault& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class EndFaultTest : public testing::TestWithParam<TEndFault> {};

// The copying itself goes well in each of these cases, so the output has its full 160 bytes even
// where WriteFailed is set: the flag says that the data may not have reached the disk, not that
// bytes are missing from the file.
TEST_P(EndFaultTest, FailedFlushOrCloseIsAFailedWrite) {
    TJoinAround join;
    TFaultFiles files;
    files.FailFlush = GetParam().FailFlush;
    files.FailOutputClose = GetParam().FailClose;
    auto job = std::make_unique<TJoinJob>(files);
    ASSERT_TRUE(job->Start(join.Dir / "out.mp4", TMissingEntry::Skipped));
    const TVectorList list = join.List(join.Dir / "missing.mp4");
    // One step each for a.mp4, the missing entry, b.mp4 and the end. The count is the same with a
    // fault, so a failed flush or close does not make the job repeat its last step.
    EXPECT_EQ(RunToEnd(*job, list), 4);
    // Still 1 when the flush fails: it is not tried a second time.
    EXPECT_EQ(files.Flushes, 1);
    EXPECT_EQ(job->WriteFailed, GetParam().FailFlush || GetParam().FailClose);
    EXPECT_FALSE(job->ReadFailed);
    EXPECT_FALSE(job->OutputLost);
    // A handle whose close failed is given up all the same, and the layer counts it as closed.
    // Keeping it would risk a second close of the same handle.
    EXPECT_EQ(job->OutputHandle, -1);
    EXPECT_EQ(files.Open, 0);
    EXPECT_TRUE(ReadFile(join.Dir / "out.mp4") == join.Expected());
}

INSTANTIATE_TEST_SUITE_P(Job, EndFaultTest, testing::ValuesIn(EndFaults),
                         [](const testing::TestParamInfo<TEndFault>& Info) { return Info.param.Name; });

// A join is flushed once, at its end, and the output is whole then; one
// abandoned by a new start is not flushed.
TEST(JobFlush, OnlyTheFinishedJoinIsFlushed) {
    TTempDir dir;
    const TBytes a = Pattern(2 * Block + 452, 1), b = Pattern(100, 2);
    WriteFile(dir / "a", a);
    WriteFile(dir / "b", b);
    TVectorList list;
    list.Items = {dir / "a", dir / "b"};
    TFaultFiles files;
    auto job = std::make_unique<TJoinJob>(files);
    ASSERT_TRUE(job->Start(dir / "first", TMissingEntry::Skipped));
    // Copies the first block only, so the next Start meets a join with its output and its first
    // input still unfinished.
    job->Step(list);
    ASSERT_TRUE(job->Start(dir / "out", TMissingEntry::Skipped));
    EXPECT_EQ(files.Flushes, 0);
    // Three steps for a (two full blocks, then 452 bytes), one for b and one for the end. A count
    // of 5 also shows that the new start began at the first entry again, not where the abandoned
    // join had stopped.
    EXPECT_EQ(RunToEnd(*job, list), 5);
    EXPECT_EQ(files.Flushes, 1);
    TBytes expected = a;
    Append(expected, b, 40);
    EXPECT_TRUE(ReadFile(dir / "out") == expected);
}

#ifndef _WIN32

// An output that is not a regular file is refused like a failed create,
// without blocking and without anything written to it.
struct TBadOutput {
    const char* Name;
    std::function<std::string(const TTempDir&)> Make;
};

const TBadOutput BadOutputs[] = {
    {"Fifo",
     [](const TTempDir& d) {
         mkfifo((d / "out.mp4").c_str(), 0600);
         return d / "out.mp4";
     }},
    {"SymlinkToFifo",
     [](const TTempDir& d) {
         mkfifo((d / "fifo").c_str(), 0600);
         fs::create_symlink(d.Dir / "fifo", d.Dir / "out.mp4");
         return d / "out.mp4";
     }},
    {"DevNull", [](const TTempDir&) { return std::string("/dev/null"); }},
    {"DevFull", [](const TTempDir&) { return std::string("/dev/full"); }},
    {"Directory",
     [](const TTempDir& d) {
         fs::create_directory(d.Dir / "out.mp4");
         return d / "out.mp4";
     }},
    {"Socket",
     [](const TTempDir& d) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = d / "out.mp4";
         // string::copy writes no terminator; leaving out the last byte of the zeroed array keeps
         // the path terminated. The bind below is what makes the socket file.
         path.copy(address.sun_path, sizeof address.sun_path - 1);
         const int s = socket(AF_UNIX, SOCK_STREAM, 0);
         bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
         return path;
     }},
};

void PrintTo(const TBadOutput& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class BadOutputTest : public testing::TestWithParam<TBadOutput> {};

// Both levels are asked: the job's Start, and then the layer's CreateOutput directly, so the
// refusal is known to come from the layer too.
TEST_P(BadOutputTest, IsRefusedAtOnceAndGivenNothing) {
    TTempDir dir;
    const std::string out = GetParam().Make(dir);
    // Held open here, a FIFO keeps whatever the child might write into it.
    const int reader = fs::is_fifo(PathOf(out)) ? open(out.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    struct TTaken {
        bool Started, Held, Created;
    };
    // Opening a FIFO for writing can wait without end for a reader. In a child that shows up as an
    // empty result, where in this process it would hang the whole test program.
    const std::optional<TTaken> taken = InChild<TTaken>([&] {
        auto job = std::make_unique<TJoinJob>();
        const bool started = job->Start(out, TMissingEntry::Skipped);
        return TTaken{started, job->OutputHandle != -1, Sys::CreateOutput(out) != NoHandle};
    });
    ASSERT_TRUE(taken) << "the child blocked or crashed";
    EXPECT_FALSE(taken->Started);
    EXPECT_FALSE(taken->Held);
    EXPECT_FALSE(taken->Created);
    // The reader also matters to the refusal: a non-blocking open for writing fails by itself when
    // a FIFO has no reader. With one present, only a look at the kind of file can turn the output
    // down.
    if (reader != -1) {
        char byte;
        // Read gives 0 when no writer is left and -1 when one is open but has sent nothing; both
        // mean an empty FIFO, so just a positive count is a failure.
        EXPECT_LE(read(reader, &byte, 1), 0) << "something was written into the FIFO";
        close(reader);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BadOutputTest, testing::ValuesIn(BadOutputs),
                         [](const testing::TestParamInfo<TBadOutput>& Info) { return Info.param.Name; });

// Entries that fail to open, made on disk. Each case runs in a child, which
// is where it can take a lower descriptor limit or a user without root's
// reach; the child reports what the layer said and what the job did.
enum class TRunAs { Here, Nobody, FewDescriptors };

// Make runs in the parent, before the child changes its user or its limit, so it can create what
// the child will then be refused.
struct TDiskCase {
    const char* Name;
    TOpenError Kind;
    TRunAs As;
    std::function<std::string(const TTempDir&)> Make;
};

// Missing covers more than an absent name: a path that runs through a plain file, an empty path, a
// link loop and a dangling link are all skipped without marking the join as incomplete.
const TDiskCase DiskCases[] = {
    {"Missing", TOpenError::Missing, TRunAs::Here, [](const TTempDir& d) { return d / "missing.mp4"; }},
    {"InMissingFolder", TOpenError::Missing, TRunAs::Here,
     [](const TTempDir& d) { return d / "gone/a.mp4"; }},
    {"UnderAFile", TOpenError::Missing, TRunAs::Here, [](const TTempDir& d) { return d / "a.mp4/x.mp4"; }},
    {"EmptyPath", TOpenError::Missing, TRunAs::Here, [](const TTempDir&) { return std::string(); }},
    {"SymlinkLoop", TOpenError::Missing, TRunAs::Here,
     [](const TTempDir& d) {
         fs::create_symlink(d.Dir / "loop", d.Dir / "loop");
         return d / "loop";
     }},
    {"DanglingSymlink", TOpenError::Missing, TRunAs::Here,
     [](const TTempDir& d) {
         fs::create_symlink(d.Dir / "nowhere", d.Dir / "dangling");
         return d / "dangling";
     }},
    {"Directory", TOpenError::NotRegular, TRunAs::Here,
     [](const TTempDir& d) {
         fs::create_directory(d.Dir / "folder");
         return d / "folder";
     }},
    {"Fifo", TOpenError::NotRegular, TRunAs::Here,
     [](const TTempDir& d) {
         mkfifo((d / "fifo").c_str(), 0600);
         return d / "fifo";
     }},
    {"Socket", TOpenError::NotRegular, TRunAs::Here,
     [](const TTempDir& d) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = d / "sock";
         path.copy(address.sun_path, sizeof address.sun_path - 1);
         const int s = socket(AF_UNIX, SOCK_STREAM, 0);
         bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
         return path;
     }},
    {"DevNull", TOpenError::NotRegular, TRunAs::Here,
     [](const TTempDir&) { return std::string("/dev/null"); }},
    {"FifoWithoutReadPermission", TOpenError::NotRegular, TRunAs::Nobody,
     [](const TTempDir& d) {
         // Mode 0 would make a plain open fail for lack of permission. The expected kind is still
         // NotRegular, so the layer must look at the kind of file before it trusts the open's
         // error.
         mkfifo((d / "fifo").c_str(), 0);
         return d / "fifo";
     }},
    {"NoReadPermission", TOpenError::Unreadable, TRunAs::Nobody,
     [](const TTempDir& d) {
         WriteFile(d / "locked.mp4", Pattern(100, 3));
         // Mode none shuts out the owner as well, so the case also works when the tests are run by
         // an ordinary user and DropRoot has nothing to do.
         fs::permissions(d.Dir / "locked.mp4", fs::perms::none);
         return d / "locked.mp4";
     }},
    {"FolderNotSearchable", TOpenError::Unreadable, TRunAs::Nobody,
     [](const TTempDir& d) {
         fs::create_directory(d.Dir / "shut");
         WriteFile(d / "shut/c.mp4", Pattern(100, 3));
         // Here even asking what the path is fails, as the folder may not be searched. That has to
         // come out as Unreadable: the file is there, and calling it Missing would hide an
         // incomplete join.
         fs::permissions(d.Dir / "shut", fs::perms::none);
         return d / "shut/c.mp4";
     }},
    {"TooManyOpenFiles", TOpenError::Unreadable, TRunAs::FewDescriptors,
     [](const TTempDir& d) {
         WriteFile(d / "c.mp4", Pattern(100, 3));
         return d / "c.mp4";
     }},
};

void PrintTo(const TDiskCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// Becomes an ordinary user when running as root. Returns false when that
// is impossible.
bool DropRoot() {
    if (geteuid() != 0)
        return true;
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
    // The order is needed: the groups can be changed only while the process is still root, so
    // setuid comes last. The final check makes sure that root is really gone, since root would
    // pass the permission cases by reading everything.
    return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0 && geteuid() != 0;
}

class DiskOpenFailureTest : public testing::TestWithParam<TDiskCase> {};

TEST_P(DiskOpenFailureTest, LayerNamesTheKindAndJobReportsOnlyARefusedFile) {
    const TDiskCase& tc = GetParam();
    TJoinAround join;
    const std::string middle = tc.Make(join.Dir);
    fs::permissions(join.Dir.Dir, fs::perms::all); // the output goes here, whoever runs
    const std::string out = join.Dir / "out.mp4";

    struct TSeen {
        bool SetUp, AsNobody;
        TOpenError Kind;
        bool ReadFailed, OutputRight;
    };
    const std::optional<TSeen> seen = InChild<TSeen>([&] {
        // These values mean a set-up that failed, and each early return below hands them back.
        // AsNobody is cleared only when root cannot be dropped, which skips the test instead of
        // failing it.
        TSeen result{false, true, TOpenError::None, false, false};
        if (tc.As == TRunAs::Nobody && !DropRoot()) {
            result.AsNobody = false;
            return result;
        }
        if (tc.As == TRunAs::FewDescriptors) {
            // A low limit keeps the filling below short, and as it is set in the child, the test
            // program keeps its own.
            const rlimit limit{64, 64};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                return result;
        }
        auto job = std::make_unique<TJoinJob>();
        const TVectorList list = join.List(middle);
        // The output is opened and a.mp4 copied before the descriptors are used up, so that the
        // middle entry is the one that meets the shortage.
        if (!job->Start(out, TMissingEntry::Skipped) || job->Step(list) != TStepResult::Continue)
            return result;
        std::vector<int> filler;
        // Opens until the system refuses, which leaves no descriptor free for the middle entry.
        if (tc.As == TRunAs::FewDescriptors)
            for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
                filler.push_back(fd);
        TOpenError kind = TOpenError::None;
        int error = 0;
        // The layer is asked under the same conditions the job's next step will meet, so the kind
        // it gives can be set against the job's ReadFailed.
        const THandle handle = SystemFileLayer().OpenInput(middle, kind, error);
        Sys::Close(handle);
        job->Step(list);
        // The descriptors are given back only after the job's failed open; b.mp4 needs one in the
        // steps that follow.
        for (int fd : filler)
            close(fd);
        if (RunToEnd(*job, list) != 2)
            return result;
        return TSeen{true, true, kind, job->ReadFailed, ReadFile(out) == join.Expected()};
    });
    ASSERT_TRUE(seen) << "the child blocked or crashed";
    if (!seen->AsNobody)
        GTEST_SKIP() << "no ordinary user to run as";
    ASSERT_TRUE(seen->SetUp) << "the child could not set up the case";
    EXPECT_EQ(seen->Kind, tc.Kind) << "kind the layer gave";
    EXPECT_EQ(seen->ReadFailed, tc.Kind == TOpenError::Unreadable);
    EXPECT_TRUE(seen->OutputRight) << "the output is not the join of the good inputs";
    // Only one case makes this folder; the error code keeps the call from throwing in the others.
    std::error_code ec;
    fs::permissions(join.Dir.Dir / "shut", fs::perms::owner_all, ec); // so that it can be removed
}

INSTANTIATE_TEST_SUITE_P(Files, DiskOpenFailureTest, testing::ValuesIn(DiskCases),
                         [](const testing::TestParamInfo<TDiskCase>& Info) { return Info.param.Name; });

// The output taken away mid-join: the path no longer names what was written.
struct TLoss {
    const char* Name;
    std::function<void(const fs::path& Folder, const fs::path& Out)> Act;
    bool Lost;
};

// In RenamedOver and FolderRenamedAndRemade something again stands at the output's path or its
// folder's, so the job cannot go by names alone: it has to tell whether the path still leads to
// the very file it wrote.
const TLoss Losses[] = {
    {"Untouched", [](const fs::path&, const fs::path&) {}, false},
    {"Unlinked", [](const fs::path&, const fs::path& out) { fs::remove(out); }, true},
    {"RenamedOver",
     [](const fs::path& folder, const fs::path& out) {
         // The temporary stream closes at the end of this statement, so the file is complete
         // before it is renamed over the output.
         std::ofstream(folder / "other.mp4") << "other";
         fs::rename(folder / "other.mp4", out);
     },
     true},
    {"RenamedAway",
     [](const fs::path& folder, const fs::path& out) { fs::rename(out, folder / "moved.mp4"); }, true},
    {"FolderRemoved", [](const fs::path& folder, const fs::path&) { fs::remove_all(folder); }, true},
    {"FolderRenamedAndRemade",
     [](const fs::path& folder, const fs::path&) {
         fs::rename(folder, folder.string() + ".old");
         fs::create_directory(folder);
     },
     true},
};

void PrintTo(const TLoss& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class OutputLossTest : public testing::TestWithParam<TLoss> {};

TEST_P(OutputLossTest, EndOfJoinSeesWhetherThePathStillNamesTheOutput) {
    TTempDir dir;
    WriteFile(dir / "a", Pattern(2 * Block, 1));
    WriteFile(dir / "b", Pattern(100, 2));
    TVectorList list;
    list.Items = {dir / "a", dir / "b"};
    const fs::path folder = dir.Dir / "saved";
    fs::create_directory(folder);
    auto job = std::make_unique<TJoinJob>();
    ASSERT_TRUE(job->Start((folder / "out.mp4").string(), TMissingEntry::Skipped));
    // The first block is written before Act runs, so the output is already in use when it is taken
    // away. POSIX lets an open file be written after its name is gone, which is why no write fails
    // here.
    job->Step(list);
    GetParam().Act(folder, folder / "out.mp4");
    // With the step above that makes five: three for a, one for b and one for the end. An input of
    // exactly two blocks takes as many steps as one with a short third block.
    EXPECT_EQ(RunToEnd(*job, list), 4);
    EXPECT_EQ(job->OutputLost, GetParam().Lost);
    EXPECT_FALSE(job->WriteFailed);
    EXPECT_FALSE(job->ReadFailed);

    // Some losses leave no folder behind; the second start needs one to show that a new join does
    // not inherit OutputLost.
    fs::create_directories(folder);
    ASSERT_TRUE(job->Start((folder / "again.mp4").string(), TMissingEntry::Skipped));
    EXPECT_FALSE(job->OutputLost);
}

INSTANTIATE_TEST_SUITE_P(Job, OutputLossTest, testing::ValuesIn(Losses),
                         [](const testing::TestParamInfo<TLoss>& Info) { return Info.param.Name; });

// Past the file-size limit, with the signal ignored as the program's start-up
// does, writes fail and the join ends as a failed write instead of dying.
TEST(FileSizeLimit, JoinPastTheLimitEndsAsAFailedWrite) {
    TTempDir dir;
    WriteFile(dir / "a", Pattern(2 * Block + 10, 1));
    WriteFile(dir / "b", Pattern(100, 2));
    const std::string out = dir / "out";
    struct TEnd {
        bool Ran, WriteFailed, ReadFailed, OutputLost;
    };
    const std::optional<TEnd> end = InChild<TEnd>([&] {
        FileIgnoreSizeLimitSignal();
        // The limit is 1,536,000 bytes. The first block of 1,024,000 fits, and the second, which
        // would end at 2,048,000, crosses it.
        const rlimit limit{Block + Block / 2, RLIM_INFINITY};
        TVectorList list;
        list.Items = {dir / "a", dir / "b"};
        auto job = std::make_unique<TJoinJob>();
        // Five steps although a write fails in the second: the job still goes through both inputs
        // to its normal end, three steps for a, one for b and one to finish.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || !job->Start(out, TMissingEntry::Skipped) ||
            RunToEnd(*job, list) != 5)
            return TEnd{false, false, false, false};
        return TEnd{true, job->WriteFailed, job->ReadFailed, job->OutputLost};
    });
    ASSERT_TRUE(end) << "the child was killed, by SIGXFSZ or otherwise";
    EXPECT_TRUE(end->Ran);
    EXPECT_TRUE(end->WriteFailed);
    EXPECT_FALSE(end->ReadFailed);
    EXPECT_FALSE(end->OutputLost);
    // At most, not exactly: how much of the block that crosses the limit gets written is left
    // open.
    EXPECT_LE(SizeOf(out), Block + Block / 2);
}

#endif

} // namespace
