// The desktop's trash on Linux: where a file goes and the record kept of it,
// and that only the file expected goes there, even when another comes to
// its path in the moment before the move. Each case runs in a child, whose
// home and trash are its own (GLib keeps the first it is told).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "file_trash.h"
#include "in_child.h"
#include "test_files.h"

// The program is linked with renameat2 wrapped (-Wl,--wrap), so that a test
// can act right before each rename the trash makes: the first takes the
// file into the trash, the second puts it back.
namespace {
std::vector<std::function<void()>> BeforeRenames;
} // namespace

extern "C" int __real_renameat2(int FromFolder, const char* From, int ToFolder, const char* To,
                                unsigned Flags);
extern "C" int __wrap_renameat2(int FromFolder, const char* From, int ToFolder, const char* To,
                                unsigned Flags) {
    if (!BeforeRenames.empty()) {
        const std::function<void()> act = BeforeRenames.front();
        BeforeRenames.erase(BeforeRenames.begin());
        act();
    }
    return __real_renameat2(FromFolder, From, ToFolder, To, Flags);
}

namespace {

std::string TextOf(const std::string& Path) {
    std::ifstream in(Path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> NamesIn(const std::string& Folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct TTrashed {
    TTrashResult Result = TTrashResult::Failed;
    int Error = 0;
};

// Trashes Path, expected as it is now, in a child whose home is Dir/home:
// Prepare runs there first, Acts before each rename of the trash.
TTrashed TrashInChild(const TTempDir& Dir, const std::string& Path, const std::function<void()>& Prepare,
                      const std::vector<std::function<void()>>& Acts) {
    const std::optional<TTrashed> got = InChild<TTrashed>([&] {
        setenv("HOME", (Dir / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (Dir / "home/data").c_str(), 1);
        TTrashed trashed;
        TFileState expected;
        bool link = false;
        if (!SystemFileLayer().StateAt(Path, expected, link))
            return trashed;
        if (Prepare)
            Prepare();
        BeforeRenames = Acts;
        trashed.Result = SystemTrash().Trash(Path, expected, trashed.Error);
        return trashed;
    });
    return got.value_or(TTrashed{TTrashResult::Failed, -1});
}

class DesktopTrash : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Dir / "home");
        WriteFile(Dir / "seg.mp4", Seg);
    }
    std::string Files(const std::string& Name = "") const { return Dir / ("home/data/Trash/files/" + Name); }
    std::string Info(const std::string& Name = "") const { return Dir / ("home/data/Trash/info/" + Name); }
    // Another program's doing: the file moved aside, a stranger in its place.
    std::function<void()> Swap() const {
        return [this] {
            fs::rename(Dir / "seg.mp4", Dir / "kept.mp4");
            WriteFile(Dir / "seg.mp4", Stranger);
        };
    }
    TTempDir Dir;
    const TBytes Seg = Pattern(100, 1);
    const TBytes Stranger = Pattern(20, 2);
};

// The home trash takes a file of the home's volume, with a record of its
// full path; a name already taken there, even without a record, is kept as
// it is and the file takes the next name.
TEST_F(DesktopTrash, TheHomeTrashTakesTheFileAndKeepsWhatItHolds) {
    const TTrashed first = TrashInChild(Dir, Dir / "seg.mp4", nullptr, {});
    EXPECT_EQ(first.Result, TTrashResult::Trashed) << first.Error;
    EXPECT_EQ(SizeOf(Dir / "seg.mp4"), -1);
    EXPECT_EQ(ReadFile(Files("seg.mp4")), Seg);
    const std::string record = TextOf(Info("seg.mp4.trashinfo"));
    EXPECT_EQ(record.rfind("[Trash Info]\nPath=" + (Dir / "seg.mp4") + "\nDeletionDate=", 0), 0u) << record;
    struct stat st;
    ASSERT_EQ(stat(Files().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A file left in the trash without its record.
    fs::remove(Info("seg.mp4.trashinfo"));
    WriteFile(Dir / "seg.mp4", Stranger);
    const TTrashed second = TrashInChild(Dir, Dir / "seg.mp4", nullptr, {});
    EXPECT_EQ(second.Result, TTrashResult::Trashed) << second.Error;
    EXPECT_EQ(ReadFile(Files("seg.mp4")), Seg);
    EXPECT_EQ(ReadFile(Files("seg.2.mp4")), Stranger);
    EXPECT_EQ(NamesIn(Info()), std::vector<std::string>{"seg.2.mp4.trashinfo"});
}

// Only the file expected goes: one changed since it was seen stays; one
// replaced in the moment before the move is moved, found to be another and
// put back; and where the path is taken again before it can go back, it
// stays in the trash with its record, nothing replaced.
TEST_F(DesktopTrash, OnlyTheFileExpectedGoes) {
    const TTrashed changed = TrashInChild(
        Dir, Dir / "seg.mp4", [this] { std::ofstream(Dir / "seg.mp4", std::ios::app) << 'x'; }, {});
    EXPECT_EQ(changed.Result, TTrashResult::Changed);
    EXPECT_EQ(SizeOf(Dir / "seg.mp4"), 101);
    EXPECT_TRUE(NamesIn(Files()).empty());

    WriteFile(Dir / "seg.mp4", Seg);
    const TTrashed swapped = TrashInChild(Dir, Dir / "seg.mp4", nullptr, {Swap()});
    EXPECT_EQ(swapped.Result, TTrashResult::Changed);
    EXPECT_EQ(ReadFile(Dir / "seg.mp4"), Stranger);
    EXPECT_EQ(ReadFile(Dir / "kept.mp4"), Seg);
    EXPECT_TRUE(NamesIn(Files()).empty());
    EXPECT_TRUE(NamesIn(Info()).empty());

    fs::remove(Dir / "kept.mp4");
    WriteFile(Dir / "seg.mp4", Seg);
    const TBytes third = Pattern(30, 3);
    const TTrashed stranded =
        TrashInChild(Dir, Dir / "seg.mp4", nullptr, {Swap(), [&] { WriteFile(Dir / "seg.mp4", third); }});
    EXPECT_EQ(stranded.Result, TTrashResult::Stranded);
    EXPECT_EQ(stranded.Error, EEXIST);
    EXPECT_EQ(ReadFile(Dir / "seg.mp4"), third);
    EXPECT_EQ(ReadFile(Dir / "kept.mp4"), Seg);
    EXPECT_EQ(ReadFile(Files("seg.mp4")), Stranger);
    EXPECT_EQ(NamesIn(Info()), std::vector<std::string>{"seg.mp4.trashinfo"});
}

// A link goes as the link, while the file it names is the one expected; a
// link put in its place in the moment before the move is put back.
TEST_F(DesktopTrash, ALinkGoesAsTheLink) {
    fs::create_symlink("seg.mp4", Dir / "link.mp4");
    const TTrashed linked = TrashInChild(Dir, Dir / "link.mp4", nullptr, {});
    EXPECT_EQ(linked.Result, TTrashResult::Trashed) << linked.Error;
    EXPECT_TRUE(fs::is_symlink(Files("link.mp4")));
    EXPECT_EQ(ReadFile(Dir / "seg.mp4"), Seg);

    fs::create_symlink("seg.mp4", Dir / "link.mp4");
    const TTrashed relinked = TrashInChild(Dir, Dir / "link.mp4", nullptr, {[this] {
                                               fs::remove(Dir / "link.mp4");
                                               fs::create_symlink(Dir / "seg.mp4", Dir / "link.mp4");
                                           }});
    EXPECT_EQ(relinked.Result, TTrashResult::Changed);
    EXPECT_TRUE(fs::is_symlink(Dir / "link.mp4"));
    EXPECT_EQ(NamesIn(Files()), std::vector<std::string>{"link.mp4"});
}

// A file on a volume other than the home's goes to that volume's own trash,
// made for this user alone, its record holding the path from the volume's
// top. Root mounts a small volume for it.
TEST_F(DesktopTrash, AnotherVolumeHasItsOwnTrash) {
    const std::string volume = Dir / "vol";
    fs::create_directory(volume);
    if (geteuid() != 0 || mount("recjoin-volume", volume.c_str(), "ramfs", 0, nullptr) != 0)
        GTEST_SKIP() << "no volume can be mounted here";
    fs::create_directory(volume + "/day");
    WriteFile(volume + "/day/seg.mp4", Seg);
    const TTrashed trashed = TrashInChild(Dir, volume + "/day/seg.mp4", nullptr, {});
    const std::string trash = volume + "/.Trash-" + std::to_string(geteuid());
    EXPECT_EQ(trashed.Result, TTrashResult::Trashed) << trashed.Error;
    EXPECT_EQ(ReadFile(trash + "/files/seg.mp4"), Seg);
    EXPECT_NE(TextOf(trash + "/info/seg.mp4.trashinfo").find("\nPath=day/seg.mp4\n"), std::string::npos);
    struct stat st;
    EXPECT_EQ(stat(trash.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    umount(volume.c_str());
}

} // namespace
