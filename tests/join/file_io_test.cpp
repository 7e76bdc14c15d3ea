// What the file layer lets into a join, and how it holds up when files fail,
// fall short or grow past 4 GiB.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <thread>

#include "expected_texts.h"
#include "fault_files.h"
#include "in_child.h"
#include "os_files.h"
#include "test_files.h"

#ifndef _WIN32
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifdef RECJOIN_WRAPPED_FDATASYNC
// The test program is linked with fdatasync wrapped (-Wl,--wrap), so that a
// test can make the system's flush fail as it chooses.
namespace {
int FlushInterruptions = 0; // the flushes still to be interrupted
int FlushFailure = 0;       // the errno the next flush fails with; 0 for none
} // namespace

extern "C" int __real_fdatasync(int Fd);
extern "C" int __wrap_fdatasync(int Fd) {
    if (FlushInterruptions > 0) {
        --FlushInterruptions;
        errno = EINTR;
        return -1;
    }
    if (FlushFailure != 0) {
        errno = FlushFailure;
        FlushFailure = 0;
        return -1;
    }
    return __real_fdatasync(Fd);
}
#endif

namespace {

constexpr int64_t Block = TJoinJob::BlockSize;

// An entry placed between two good 100-byte inputs. Make returns its path;
// Adds is how many of its bytes, from byte 40 on, the join takes.
struct TBadInput {
    const char* Name;
    std::function<std::string(const TTempDir& Dir, const std::string& Output)> Make;
    int64_t Adds;
};

std::string Sized(const TTempDir& Dir, const std::string& Name, int64_t Size) {
    WriteFile(Dir / Name, Pattern(Size, 9));
    return Dir / Name;
}

const TBadInput BadInputs[] = {
    {"Missing", [](const TTempDir& d, const std::string&) { return d / "missing.mp4"; }, 0},
    {"Directory",
     [](const TTempDir& d, const std::string&) {
         fs::create_directory(PathOf(d / "folder"));
         return d / "folder";
     },
     0},
    {"TheOutputItself", [](const TTempDir&, const std::string& out) { return out; }, 0},
    {"Empty", [](const TTempDir& d, const std::string&) { return Sized(d, "e.mp4", 0); }, 0},
    {"FortyBytes", [](const TTempDir& d, const std::string&) { return Sized(d, "40.mp4", 40); }, 0},
    {"FortyOneBytes", [](const TTempDir& d, const std::string&) { return Sized(d, "41.mp4", 41); }, 1},
    {"ChineseNameWithSpaces",
     [](const TTempDir& d, const std::string&) { return Sized(d, "录像 第 2 段.mp4", 500); }, 460},
#ifndef _WIN32
    {"FifoWithoutWriter",
     [](const TTempDir& d, const std::string&) {
         mkfifo((d / "fifo").c_str(), 0600);
         return d / "fifo";
     },
     0},
    {"DevZero", [](const TTempDir&, const std::string&) { return std::string("/dev/zero"); }, 0},
    // A GBK name, as unpacked from an archive made on a Chinese Windows: the
    // name's own bytes reach the file calls.
    {"NonUtf8Name",
     [](const TTempDir& d, const std::string&) { return Sized(d, "\xc2\xbc\xcf\xf1 1.mp4", 500); }, 460},
    {"SymlinkToOutput",
     [](const TTempDir& d, const std::string& out) {
         fs::create_symlink(out, d / "link.mp4");
         return d / "link.mp4";
     },
     0},
    {"HardLinkToOutput",
     [](const TTempDir& d, const std::string& out) {
         fs::create_hard_link(out, d / "hard.mp4");
         return d / "hard.mp4";
     },
     0},
#endif
};

void PrintTo(const TBadInput& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class BadInputTest : public testing::TestWithParam<TBadInput> {};

TEST_P(BadInputTest, AddsOnlyWhatItHoldsPastTheLeadAndStaysUntouched) {
    TTempDir dir;
    const std::string out = dir / "out.mp4";
    const TBytes a = Pattern(100, 1), b = Pattern(100, 2);
    WriteFile(dir / "a.mp4", a), WriteFile(dir / "b.mp4", b);
    auto job = std::make_unique<TJoinJob>();
    ASSERT_TRUE(job->Start(out, TMissingEntry::Skipped));
    const std::string bad = GetParam().Make(dir, out);
    std::error_code ec;
    const bool regular = fs::is_regular_file(PathOf(bad)) && !fs::equivalent(PathOf(bad), PathOf(out), ec);
    const TBytes badBefore = regular ? ReadFile(bad) : TBytes();

    TVectorList list;
    list.Items = {dir / "a.mp4", bad, dir / "b.mp4"};
    EXPECT_EQ(RunToEnd(*job, list), 4);
    EXPECT_FALSE(job->ReadFailed);

    TBytes expected = a;
    if (GetParam().Adds > 0)
        Append(expected, badBefore, 40);
    Append(expected, b, 40);
    EXPECT_EQ(job->BytesWritten, 100 + GetParam().Adds + 60);
    EXPECT_TRUE(ReadFile(out) == expected) << "output differs from the expected join";
    EXPECT_TRUE(ReadFile(dir / "a.mp4") == a);
    EXPECT_TRUE(ReadFile(dir / "b.mp4") == b);
    if (regular) {
        EXPECT_TRUE(ReadFile(bad) == badBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BadInputTest, testing::ValuesIn(BadInputs),
                         [](const testing::TestParamInfo<TBadInput>& Info) { return Info.param.Name; });

// Bytes past 4 GiB are reached and copied: sizes and offsets are 64-bit.
TEST(LargeFiles, SparseInputOver4GiBIsCopiedWhole) {
    TTempDir dir;
    const std::string in = dir / "big.mp4", out = dir / "out.mp4";
    const int64_t size = (int64_t{4} << 30) + 2 * Block + 123;
    const int64_t markerAt = (int64_t{4} << 30) + 77;
    const TBytes marker = Pattern(64, 5);
    {
        std::ofstream f(PathOf(in), std::ios::binary);
        f.write("head", 4);
        f.seekp(markerAt);
        f.write(reinterpret_cast<const char*>(marker.data()), 64);
    }
    fs::resize_file(PathOf(in), static_cast<uintmax_t>(size));

    TVectorList list;
    list.Items = {in};
    auto job = std::make_unique<TJoinJob>();
    ASSERT_TRUE(job->Start(out, TMissingEntry::Skipped));
    EXPECT_EQ(RunToEnd(*job, list, 10000), size / Block + 2);
    EXPECT_FALSE(job->ReadFailed);
    EXPECT_FALSE(job->WriteFailed);
    EXPECT_EQ(job->BytesWritten, size);
    EXPECT_EQ(SizeOf(out), size);

    std::ifstream f(PathOf(out), std::ios::binary);
    char head[4];
    f.read(head, 4);
    EXPECT_EQ(std::string(head, 4), "head");
    TBytes got(64);
    f.seekg(markerAt);
    f.read(reinterpret_cast<char*>(got.data()), 64);
    EXPECT_TRUE(got == marker) << "bytes past 4 GiB were not copied in place";
    f.close();
    fs::remove(PathOf(out));
}

// A file read back past the cache comes whole to its last byte, though its
// size is no whole number of sectors: an unbuffered read past a short one
// would be off the sector bounds.
TEST(FileLayer, UncachedReadTakesAFileToItsOddEnd) {
    TTempDir dir;
    const TBytes bytes = Pattern(3 * UncachedAlign * 64 + 1234, 5);
    WriteFile(dir / "f", bytes);
    TFileLayer& files = SystemFileLayer();
    TOpenError kind = TOpenError::None;
    int error = 0;
    const THandle handle = files.OpenUncached(dir / "f", kind, error);
    ASSERT_NE(handle, NoHandle) << error;
    constexpr int32_t Piece = 64 * UncachedAlign;
    std::unique_ptr<uint8_t[], TJoinJob::TPageFree> block(new (std::align_val_t{UncachedAlign})
                                                              uint8_t[Piece]);
    TBytes read;
    for (;;) {
        const int32_t got = files.Read(handle, block.get(), Piece, error);
        ASSERT_GE(got, 0) << error;
        read.insert(read.end(), block.get(), block.get() + got);
        if (got < Piece)
            break;
    }
    EXPECT_TRUE(read == bytes);
    EXPECT_TRUE(files.Close(handle, error));
    EXPECT_EQ(files.OpenUncached(dir / "none", kind, error), NoHandle);
    EXPECT_EQ(kind, TOpenError::Missing);
}

// The room of a folder's volume is known, new file or not; a place that
// cannot be reached tells nothing. No test file system here is FAT.
TEST(FileLayer, RoomOfTheOutputsVolume) {
    TTempDir dir;
    WriteFile(dir / "there", Pattern(10, 1));
    for (const char* name : {"there", "new"}) {
        const TVolumeRoom room = SystemFileLayer().RoomAt(dir / name);
        EXPECT_GT(room.Free, 0) << name;
        EXPECT_EQ(room.LargestFile, -1) << name;
    }
    EXPECT_EQ(SystemFileLayer().RoomAt(dir / "no/such/folder/out").Free, -1);
}

#ifndef _WIN32

// On a file system that keeps blocks back for root (ext4 made with -m 5),
// root's room counts them and another user's does not. The image is
// mounted in a mount namespace of the child's own, so that no one else
// sees it; skipped where no ext4 image can be made or mounted.
TEST(FileLayer, RoomCountsTheBlocksKeptForRootOnlyForRoot) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root mounts an image and sees the blocks kept for it";
    TTempDir dir;
    const std::string image = dir / "ext4.img";
    fs::create_directory(dir.Dir / "mnt");
    const std::string make = "mkfs.ext4 -q -F -m 5 '" + image + "' 4M >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "no ext4 image can be made here (mkfs.ext4)";
    struct TSeen {
        bool Mounted;
        int64_t Free, Available; // the file system's own figures, in bytes
        int64_t RootRoom, UserRoom;
    };
    const std::optional<TSeen> seen = InChild<TSeen>([&] {
        TSeen s{};
        const std::string mount = "mount -o loop '" + image + "' '" + (dir / "mnt") + "' 2>/dev/null";
        if (unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            std::system(mount.c_str()) != 0)
            return s;
        s.Mounted = true;
        struct statvfs vfs;
        if (statvfs((dir / "mnt").c_str(), &vfs) != 0)
            return s;
        s.Free = static_cast<int64_t>(vfs.f_bfree * vfs.f_frsize);
        s.Available = static_cast<int64_t>(vfs.f_bavail * vfs.f_frsize);
        s.RootRoom = SystemFileLayer().RoomAt(dir / "mnt/out").Free;
        // Another user, in a child of its own: the mount stays root's.
        const std::optional<int64_t> user = InChild<int64_t>([&] {
            return setresuid(65534, 65534, 65534) == 0 ? SystemFileLayer().RoomAt(dir / "mnt/out").Free : -2;
        });
        s.UserRoom = user.value_or(-3);
        return s;
    });
    ASSERT_TRUE(seen.has_value());
    if (!seen->Mounted)
        GTEST_SKIP() << "no loop device can be mounted here";
    ASSERT_GT(seen->Free, seen->Available) << "the image keeps no blocks back";
    EXPECT_EQ(seen->RootRoom, seen->Free);
    EXPECT_EQ(seen->UserRoom, seen->Available);
}

// Reads and writes finish what pipes hand over piecemeal.
TEST(FileLayer, ReadFillsTheBlockAcrossShortReads) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const TBytes data = Pattern(Block + 10, 3);
    std::thread writer([&] {
        for (size_t at = 0; at < data.size(); at += 4000)
            (void)!write(fds[1], data.data() + at, std::min<size_t>(4000, data.size() - at));
        close(fds[1]);
    });
    TBytes got(Block);
    EXPECT_EQ(Sys::Read(fds[0], got.data(), static_cast<int32_t>(Block)), Block);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
    EXPECT_EQ(Sys::Read(fds[0], got.data(), static_cast<int32_t>(Block)), 10);
    EXPECT_EQ(Sys::Read(fds[0], got.data(), static_cast<int32_t>(Block)), 0);
    writer.join();
    close(fds[0]);
}

TEST(FileLayer, WriteFinishesPartialWrites) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const TBytes data = Pattern(Block, 4); // far more than a pipe holds at once
    TBytes got;
    std::thread reader([&] {
        char chunk[1000];
        ssize_t n;
        while ((n = read(fds[0], chunk, sizeof chunk)) > 0)
            got.insert(got.end(), chunk, chunk + n);
    });
    EXPECT_EQ(Sys::Write(fds[1], data.data(), static_cast<int32_t>(Block)), Block);
    close(fds[1]);
    reader.join();
    close(fds[0]);
    EXPECT_TRUE(got == data);
}

TEST(FileLayer, ReadAndWriteReportFailure) {
    char buf[16];
    EXPECT_EQ(Sys::Read(-1, buf, 16), -1);
    EXPECT_EQ(Sys::Write(-1, buf, 16), -1);
    const THandle dir = open("/", O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(Sys::Read(dir, buf, 16), -1); // EISDIR
    close(dir);
}

TEST(FileLayer, OutputHeldByAnotherJoinIsNeitherEmptiedNorTaken) {
    TTempDir dir;
    const std::string out = dir / "out.mp4";
    WriteFile(out, Pattern(10, 1));
    auto first = std::make_unique<TJoinJob>();
    ASSERT_TRUE(first->Start(out, TMissingEntry::Skipped));
    EXPECT_EQ(SizeOf(out), 0);
    WriteFile(dir / "a", Pattern(30, 2));
    TVectorList list;
    list.Items = {dir / "a"};
    first->Step(list);

    auto second = std::make_unique<TJoinJob>();
    EXPECT_FALSE(second->Start(out, TMissingEntry::Skipped));
    EXPECT_EQ(second->OutputHandle, -1);
    EXPECT_EQ(SizeOf(out), 30);
    EXPECT_EQ(RunToEnd(*first, list), 1);
    EXPECT_TRUE(second->Start(out, TMissingEntry::Skipped)); // free again once the first join ends
}

TEST(FileLayer, HandlesAreCloseOnExecAndANewOutputIsPrivate) {
    TTempDir dir;
    WriteFile(dir / "in", Pattern(10, 1));
    const mode_t old = umask(027);
    TAccess final = 0;
    int error = 0;
    const THandle out = SystemFileLayer().CreateOutput(dir / "out", final, error);
    umask(old);
    const THandle in = Sys::OpenInput(dir / "in");
    ASSERT_NE(out, -1);
    ASSERT_NE(in, -1);
    EXPECT_TRUE(fcntl(out, F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(fcntl(in, F_GETFD) & FD_CLOEXEC);
    EXPECT_FALSE(fcntl(in, F_GETFL) & O_NONBLOCK);
    struct stat st;
    ASSERT_EQ(fstat(out, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(final, 0640u); // what the umask gives, once written
    Sys::Close(in);
    Sys::Close(out);
}

// The output is its owner's alone from its creation to the end of the join,
// so no one else can open it and read the bytes as they come; then it takes
// what the umask gives a new file, or the bits an existing one had, never
// more readable than any input. A join abandoned part way leaves it private:
// whatever stopped it (another start, a closed window, a signal that ends
// the process before any clean-up) leaves the same mode behind.
TEST(FileLayer, TheOutputIsPrivateWhileWrittenAndNeverMoreReadableThanAnInput) {
    TTempDir dir;
    // The real layer, with the output's mode seen as its first byte is written.
    class TModeAtFirstWrite : public TForwardingFileLayer {
    public:
        mode_t Seen = 0;
        int32_t Write(THandle Handle, const void* Buffer, int32_t Count, int& Error) override {
            struct stat st;
            if (Seen == 0 && fstat(Handle, &st) == 0)
                Seen = st.st_mode & 07777;
            return Inner.Write(Handle, Buffer, Count, Error);
        }
    };
    const struct {
        const char* Name;
        mode_t Umask;
        mode_t Before; // 0: a new output
        std::vector<mode_t> Inputs;
        mode_t While; // from the first byte written, and when abandoned
        mode_t After;
    } cases[] = {
        {"new, private inputs", 022, 0, {0600, 0600}, 0600, 0600},
        {"new, public inputs", 022, 0, {0644, 0644}, 0600, 0644},
        {"new, the umask's bits", 027, 0, {0644, 0644}, 0600, 0640},
        {"new, narrowed by a later input", 022, 0, {0644, 0640, 0604}, 0600, 0600},
        {"existing, open to all", 022, 0666, {0600, 0644}, 0600, 0600},
        {"existing, its own bits kept", 077, 0664, {0666, 0664}, 0600, 0664},
        {"existing, narrower than its inputs", 022, 0600, {0644, 0644}, 0600, 0600},
        {"existing, set-ID bits dropped", 022, 06755, {0755, 0755}, 0700, 0755},
    };
    for (const bool abandoned : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (abandoned ? ", abandoned" : ""));
            const std::string out = dir / "out.mp4";
            std::remove(out.c_str());
            if (c.Before != 0) {
                WriteFile(out, Pattern(10, 1));
                chmod(out.c_str(), c.Before);
            }
            TVectorList list;
            for (size_t i = 0; i < c.Inputs.size(); ++i) {
                list.Items.push_back(dir / ("in" + std::to_string(i)));
                WriteFile(list.Items.back(), Pattern(100, 2));
                chmod(list.Items.back().c_str(), c.Inputs[i]);
            }
            TModeAtFirstWrite files;
            auto job = std::make_unique<TJoinJob>(files);
            const mode_t old = umask(c.Umask);
            ASSERT_TRUE(job->Start(out, TMissingEntry::Skipped));
            umask(old);
            if (abandoned) {
                job->Step(list);
                job.reset();
            } else {
                RunToEnd(*job, list);
            }
            EXPECT_EQ(files.Seen, c.While);
            struct stat st;
            ASSERT_EQ(stat(out.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, abandoned ? c.While : c.After);
        }
    }
}

// Two groups this process may give its files: any two as root, else two it
// belongs to. Empty when it belongs to only one.
std::vector<gid_t> TwoGroups() {
    if (geteuid() == 0)
        return {54321, 54322};
    std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)) + 1);
    groups.resize(
        static_cast<size_t>(std::max(getgroups(static_cast<int>(groups.size()) - 1, groups.data()), 0)));
    groups.push_back(getegid());
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    groups.resize(std::min<size_t>(groups.size(), 2));
    return groups.size() == 2 ? groups : std::vector<gid_t>();
}

// A folder that gives its files its own group (set-group-ID) must not open
// the join to that group's members, nor to others, when they could not read
// an input; an input with an ACL, or whose bits cannot be read, leaves the
// output its owner's alone; a folder whose default ACL names a user gives
// the output's group bits to that user, who is bounded as others are.
TEST(FileLayer, TheOutputIsNoMoreReadableByItsGroupThanAnInput) {
    const std::vector<gid_t> groups = TwoGroups();
    if (groups.empty())
        GTEST_SKIP() << "this user belongs to one group only: no input of another group can be made";
    TTempDir dir;
    const std::string folder = dir / "shared";
    fs::create_directory(folder);
    ASSERT_EQ(chown(folder.c_str(), static_cast<uid_t>(-1), groups[0]), 0);
    ASSERT_EQ(chmod(folder.c_str(), 02775), 0);
    const struct {
        const char* Name;
        mode_t Input;
        gid_t Group;
        bool AccessUnknown;
        const char* InputAcl;  // setfacl's entries for the input; empty for none
        const char* FolderAcl; // and for the folder's default ACL
        mode_t After;
    } cases[] = {
        {"another group's, others may not read", 0640, groups[1], false, "", "", 0600},
        {"another group's, others may read", 0644, groups[1], false, "", "", 0644},
        {"another group's, its group may not read", 0604, groups[1], false, "", "", 0600},
        {"the output's group", 0640, groups[0], false, "", "", 0640},
        {"its bits not to be read", 0644, groups[0], true, "", "", 0600},
        {"an ACL that denies a user", 0644, groups[0], false, "u:nobody:---", "", 0600},
        {"a user named by the folder's ACL", 0640, groups[0], false, "", "u:nobody:r", 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string out = folder + "/out.mp4";
        std::remove(out.c_str());
        TVectorList list;
        list.Items = {dir / "a.mp4", dir / "b.mp4"};
        WriteFile(list.Items[0], Pattern(100, 1));
        WriteFile(list.Items[1], Pattern(100, 2));
        chmod(list.Items[0].c_str(), 0644);
        ASSERT_EQ(chown(list.Items[1].c_str(), static_cast<uid_t>(-1), c.Group), 0);
        ASSERT_EQ(chmod(list.Items[1].c_str(), c.Input), 0);
        const std::string inputAcl = *c.InputAcl != '\0' ? std::string(" -m ") + c.InputAcl : std::string();
        const std::string folderAcl =
            *c.FolderAcl != '\0' ? std::string(" -d -m ") + c.FolderAcl : std::string();
        ASSERT_EQ(std::system(("setfacl -b" + inputAcl + " " + list.Items[1]).c_str()), 0);
        ASSERT_EQ(std::system(("setfacl -b" + folderAcl + " " + folder).c_str()), 0);
        TFaultFiles files;
        files.AccessUnknown = c.AccessUnknown;
        auto job = std::make_unique<TJoinJob>(files);
        const mode_t old = umask(022);
        ASSERT_TRUE(job->Start(out, TMissingEntry::Skipped));
        umask(old);
        RunToEnd(*job, list);
        struct stat st;
        ASSERT_EQ(stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, groups[0]); // the folder's
        EXPECT_EQ(st.st_mode & 0777, c.After);
    }
}

// A closed standard descriptor is filled with /dev/null, so that the next
// file opened cannot take its number.
TEST(FileLayer, ClosedStandardDescriptorsAreFilled) {
    TTempDir dir;
    WriteFile(dir / "a", Pattern(10, 1));
    struct TSeen {
        bool Kept, InIsNull, ErrIsNull, OutOpen;
        THandle File;
    };
    const std::optional<TSeen> seen = InChild<TSeen>([&] {
        close(0);
        close(2);
        struct stat null, in, err;
        const bool kept = FileKeepStandardDescriptors();
        const bool known = stat("/dev/null", &null) == 0 && fstat(0, &in) == 0 && fstat(2, &err) == 0;
        return TSeen{kept, known && in.st_rdev == null.st_rdev, known && err.st_rdev == null.st_rdev,
                     fcntl(1, F_GETFD) != -1, Sys::OpenInput(dir / "a")};
    });
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->Kept);
    EXPECT_TRUE(seen->InIsNull);
    EXPECT_TRUE(seen->ErrIsNull);
    EXPECT_TRUE(seen->OutOpen);
    EXPECT_GT(seen->File, 2);
}

// A file under a path longer than PATH_MAX, made a folder at a time, and
// taken apart the same way.
class TDeepFile {
public:
    explicit TDeepFile(const TTempDir& Dir) {
        const std::string part(200, 'd');
        Path = Dir.Dir.string();
        int at = open(Path.c_str(), O_RDONLY | O_DIRECTORY);
        while (Path.size() <= PATH_MAX && at >= 0) {
            mkdirat(at, part.c_str(), 0700);
            Folders.push_back(at);
            at = openat(at, part.c_str(), O_RDONLY | O_DIRECTORY);
            Path += "/" + part;
        }
        Folders.push_back(at);
        const int fd = openat(at, "s1.mp4", O_WRONLY | O_CREAT, 0600);
        const TBytes bytes = Pattern(100, 3);
        Made = fd >= 0 && write(fd, bytes.data(), bytes.size()) == 100;
        close(fd);
        Path += "/s1.mp4";
    }
    ~TDeepFile() {
        unlinkat(Folders.back(), "s1.mp4", 0);
        const std::string part(200, 'd');
        for (size_t i = Folders.size(); i-- > 0;) {
            if (i + 1 < Folders.size())
                unlinkat(Folders[i], part.c_str(), AT_REMOVEDIR);
            close(Folders[i]);
        }
    }
    std::string Path;
    bool Made = false;

private:
    std::vector<int> Folders;
};

// A name past the length limit may well be a file: it is unreadable, not
// missing, so the join that passes over it says it is incomplete.
TEST(FileLayer, APathPastTheLengthLimitIsThereButUnreadable) {
    TTempDir dir;
    const TDeepFile deep(dir);
    ASSERT_TRUE(deep.Made);
    ASSERT_GT(deep.Path.size(), static_cast<size_t>(PATH_MAX));
    TOpenError kind = TOpenError::None;
    int error = 0;
    EXPECT_EQ(SystemFileLayer().OpenInput(deep.Path, kind, error), NoHandle);
    EXPECT_EQ(kind, TOpenError::Unreadable);
    EXPECT_EQ(Sys::Info(deep.Path).Kind, TFileKind::Unknown);

    WriteFile(dir / "a", Pattern(100, 1));
    TVectorList list;
    list.Items = {dir / "a", deep.Path, dir / "a"};
    auto job = std::make_unique<TJoinJob>();
    ASSERT_TRUE(job->Start(dir / "out", TMissingEntry::Skipped));
    RunToEnd(*job, list);
    EXPECT_TRUE(job->ReadFailed);
    EXPECT_EQ(job->Outcome(), TJoinOutcome::ReadFailed);
    EXPECT_EQ(SizeOf(dir / "out"), 160);
}

#ifdef RECJOIN_WRAPPED_FDATASYNC
// A flush that a signal interrupts is asked again; one that fails tells why.
TEST(FileLayer, InterruptedFlushIsRetried) {
    TTempDir dir;
    const THandle out = Sys::CreateOutput(dir / "out");
    ASSERT_NE(out, NoHandle);
    int error = -1;
    FlushInterruptions = 3;
    EXPECT_TRUE(SystemFileLayer().Flush(out, error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(FlushInterruptions, 0);
    FlushInterruptions = 1;
    FlushFailure = EIO;
    EXPECT_FALSE(SystemFileLayer().Flush(out, error));
    EXPECT_EQ(error, EIO);
    EXPECT_TRUE(SystemFileLayer().Flush(out, error));
    Sys::Close(out);
}
#endif

// Room set aside for a join never shows in the output's size, and what was
// not written is given back when the output closes, whether the join ran to
// its end or was abandoned part way.
TEST(FileLayer, ReservedRoomLeavesTheSizeAndIsGivenBack) {
    const auto allocated = [](const std::string& Path) {
        struct stat st;
        return stat(Path.c_str(), &st) == 0 ? int64_t{st.st_blocks} * 512 : -1;
    };
    constexpr int64_t Room = 16 << 20;
    for (const bool abandoned : {false, true}) {
        SCOPED_TRACE(abandoned ? "abandoned" : "finished");
        TTempDir dir;
        const TBytes a = Pattern(3 << 20, 1), b = Pattern(3 << 20, 2);
        WriteFile(dir / "a", a);
        WriteFile(dir / "b", b);
        TVectorList list;
        list.Items = {dir / "a", dir / "b"};
        const std::string out = dir / "out";
        auto job = std::make_unique<TJoinJob>();
        ASSERT_TRUE(job->Start(out, TMissingEntry::Skipped));
        job->Reserve(Room);
        EXPECT_EQ(SizeOf(out), 0);
        if (allocated(out) < Room)
            GTEST_SKIP() << "this file system sets no room aside";

        TBytes expected = a;
        // Kept while the join runs, not given back at once.
        job->StepPiece(list, 1 << 20);
        EXPECT_GE(allocated(out), Room);
        if (abandoned) {
            job->StepPiece(list, 1 << 20);
            expected.resize(static_cast<size_t>(job->BytesWritten));
            job.reset();
        } else {
            while (job->StepPiece(list, 1 << 20) != TStepResult::Finished) {
            }
            EXPECT_EQ(job->Outcome(), TJoinOutcome::Complete);
            Append(expected, b, Expected::Lead);
        }
        EXPECT_TRUE(ReadFile(out) == expected);
        // Whole blocks for the bytes, and at most a few for the file's own records.
        const int64_t blocks = (static_cast<int64_t>(expected.size()) + 4095) / 4096 * 4096;
        EXPECT_LE(allocated(out), blocks + 64 * 1024);
    }
}

// What is read back past the cache comes from the disk: once the flushed
// file is opened so, none of its pages is left in memory to answer.
TEST(FileLayer, UncachedReadLeavesNoPageInMemory) {
    TTempDir dir;
    struct statfs fs;
    ASSERT_EQ(statfs(dir.Dir.c_str(), &fs), 0);
    // f_type is a signed int on 32-bit x86; the magic numbers are 32 bits.
    const auto type = static_cast<uint32_t>(fs.f_type);
    if (type == TMPFS_MAGIC || type == RAMFS_MAGIC)
        GTEST_SKIP() << "the temporary folder's file system is its own page cache";
    const std::string path = dir / "f";
    const TBytes bytes = Pattern(64 * 4096 + 100, 6);
    int error = 0;
    TAccess final = 0;
    const THandle out = SystemFileLayer().CreateOutput(path, final, error);
    ASSERT_NE(out, NoHandle);
    ASSERT_EQ(SystemFileLayer().Write(out, bytes.data(), static_cast<int32_t>(bytes.size()), error),
              static_cast<int32_t>(bytes.size()));
    ASSERT_TRUE(SystemFileLayer().Flush(out, error));
    ASSERT_TRUE(SystemFileLayer().Close(out, error));
    // Pages of the file in memory, as mincore tells them.
    const auto resident = [&]() {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const size_t length = bytes.size();
        void* map = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        std::vector<unsigned char> pages((length + 4095) / 4096);
        int count = -1;
        if (map != MAP_FAILED && mincore(map, length, pages.data()) == 0) {
            count = 0;
            for (unsigned char page : pages)
                count += page & 1;
        }
        if (map != MAP_FAILED)
            munmap(map, length);
        return count;
    };
    ASSERT_GT(resident(), 0) << "written pages are expected in memory";
    TOpenError kind = TOpenError::None;
    const THandle handle = SystemFileLayer().OpenUncached(path, kind, error);
    ASSERT_NE(handle, NoHandle);
    EXPECT_EQ(resident(), 0);
    TBytes read(bytes.size());
    EXPECT_EQ(SystemFileLayer().Read(handle, read.data(), static_cast<int32_t>(read.size()), error),
              static_cast<int32_t>(read.size()));
    EXPECT_TRUE(read == bytes);
    SystemFileLayer().Close(handle, error);
}

#endif

} // namespace
