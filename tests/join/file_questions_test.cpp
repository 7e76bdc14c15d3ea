// The file layer's questions about paths: what a path names, a folder's
// files, identities and states, and whether two paths spell the same one.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "os_files.h"
#include "test_files.h"

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "in_child.h"
#endif

namespace {

// What a path names, one row per kind: its size and what it holds on the
// disk for a file only, an identity for whatever is there, and why where
// nothing can be told.
TEST(FileQuestions, InfoTellsWhatAPathNames) {
    TTempDir dir;
    WriteFile(dir / "five", Pattern(5, 1));
    WriteFile(dir / "empty", {});
    fs::create_directory(PathOf(dir / "文件夹"));
    fs::create_hard_link(dir.Dir / "five", dir.Dir / "hard");
#ifdef _WIN32
    const std::string other = "NUL";
#else
    const std::string other = dir / "fifo";
    ASSERT_EQ(mkfifo(other.c_str(), 0600), 0);
    fs::create_symlink("five", dir.Dir / "link");
    fs::create_symlink("gone", dir.Dir / "dangling");
#endif
    const struct {
        std::string Path;
        TFileKind Kind;
        int64_t InputSize;
    } cases[] = {
        {dir / "five", TFileKind::File, 5},
        {dir / "empty", TFileKind::File, 0},
        {dir / "文件夹", TFileKind::Folder, -1},
        {other, TFileKind::Other, -1},
        {dir / "missing", TFileKind::Missing, -1},
        {dir / "missing/a", TFileKind::Missing, -1},
        {dir / "five/a", TFileKind::Missing, -1},
        {"", TFileKind::Missing, -1},
#ifdef _WIN32
        {dir.Dir.u8string() + "\\\xff\xfe.mp4", TFileKind::Missing, -1}, // not UTF-8
#else
        {dir / "link", TFileKind::File, 5},        {dir / "dangling", TFileKind::Missing, -1},
#endif
    };
    // The kind and size are the same whatever else is asked.
    for (const TInfoDepth depth : {TInfoDepth::Kind, TInfoDepth::Identity})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Path + (depth == TInfoDepth::Kind ? " (kind)" : " (identity)"));
            int error = -1;
            const TFileInfo info = SystemFileLayer().Info(c.Path, error, depth);
            EXPECT_EQ(info.Kind, c.Kind);
            EXPECT_EQ(info.InputSize(), c.InputSize);
            EXPECT_EQ(info.Exists(), error == 0);
        }
    // One file, however it is reached, and another file is another.
    const TFileInfo five = Sys::Info(dir / "five");
    EXPECT_TRUE(five.Id == Sys::Info(dir / "hard").Id);
    EXPECT_TRUE(five.Id == Sys::Info(dir / "./five").Id);
    EXPECT_FALSE(five.Id == Sys::Info(dir / "empty").Id);
    EXPECT_FALSE(five.Id == Sys::Info(dir / "文件夹").Id);
}

#ifndef _WIN32
// A file past a folder this user may not search is neither missing nor
// known: it may well be there, and the cause says why it cannot be told.
TEST(FileQuestions, InfoPastAFolderNotSearchable) {
    TTempDir dir;
    fs::create_directory(dir.Dir / "locked");
    WriteFile(dir / "locked/a", Pattern(5, 1));
    ASSERT_EQ(chmod((dir / "locked").c_str(), 0700), 0);
    struct TSeen {
        TFileKind Kind;
        int Error;
    };
    const std::optional<TSeen> seen = InChild<TSeen>([&] {
        // Root searches every folder: the child is another user then, and
        // else the folder is closed to its owner.
        const bool root = geteuid() == 0;
        if (root ? setresuid(65534, 65534, 65534) != 0 : chmod((dir / "locked").c_str(), 0) != 0)
            return TSeen{TFileKind::File, 0};
        int error = 0;
        const TFileKind kind = SystemFileLayer().Info(dir / "locked/a", error, TInfoDepth::Identity).Kind;
        return TSeen{kind, error};
    });
    chmod((dir / "locked").c_str(), 0700);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->Kind, TFileKind::Unknown);
    EXPECT_EQ(FailureCauseOf(seen->Error), TFailureCause::Permission);
}
#endif

// A folder's regular files, those named there by a link marked as such;
// folders and broken links left out. A folder that cannot be listed says
// why, in the system's own code.
TEST(FileQuestions, ListFilesMarksLinksAndSaysWhyItFailed) {
    TTempDir dir;
    const std::string folder = dir / "文件夹";
    fs::create_directories(PathOf(folder + "/sub"));
    WriteFile(folder + "/a.mp4", Pattern(5, 1));
#ifdef _WIN32
    const std::string separator = "\\";
#else
    const std::string separator = "/";
    fs::create_symlink("a.mp4", PathOf(folder + "/link.mp4"));
    fs::create_symlink("none.mp4", PathOf(folder + "/broken.mp4"));
    fs::create_directory_symlink("sub", PathOf(folder + "/sublink"));
#endif
    std::vector<TListedFile> files;
    int error = -1;
    ASSERT_TRUE(SystemFileLayer().ListFiles(folder, files, error));
    EXPECT_EQ(error, 0);
    std::vector<std::pair<std::string, bool>> listed;
    for (const TListedFile& file : files)
        listed.emplace_back(file.Path, file.Link);
    std::sort(listed.begin(), listed.end());
    std::vector<std::pair<std::string, bool>> expected = {{folder + separator + "a.mp4", false}};
#ifndef _WIN32
    expected.emplace_back(folder + separator + "link.mp4", true);
#endif
    EXPECT_EQ(listed, expected);
    files.clear();
    EXPECT_FALSE(SystemFileLayer().ListFiles(folder + "/missing", files, error));
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(FailureCauseOf(error), TFailureCause::MissingFolder);
}

// Empty files Prefix0 to Prefix99: enough in one folder for the layer to
// read the folder rather than ask each.
std::vector<std::string> EnoughToReadTheFolder(const TTempDir& Dir, const std::string& Prefix) {
    std::vector<std::string> paths;
    for (int i = 0; i < 100; ++i) {
        paths.push_back(Dir / (Prefix + std::to_string(i)));
        WriteFile(paths.back(), {});
    }
    return paths;
}

// A file's state, asked through a handle or by its path: the same for one
// file unchanged, and another once it grows, is written again with the same
// bytes, or has another file renamed over it. A link tells its target's.
TEST(FileQuestions, StateTellsAFileChanged) {
    TTempDir dir;
    WriteFile(dir / "a", Pattern(5, 1));
    WriteFile(dir / "b", Pattern(5, 1));
    const THandle held = Sys::OpenInput(dir / "a");
    ASSERT_NE(held, NoHandle);
    TFileState was, now;
    ASSERT_TRUE(SystemFileLayer().StateOf(held, was));
    Sys::Close(held);
    bool link = true;
    ASSERT_TRUE(SystemFileLayer().StateAt(dir / "a", now, link));
    EXPECT_TRUE(now == was);
    EXPECT_FALSE(link);
    EXPECT_EQ(now.Size, 5);

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"grown", [&] { std::ofstream(PathOf(dir / "a"), std::ios::binary | std::ios::app) << 'x'; }},
        {"written again", [&] { WriteFile(dir / "a", ReadFile(dir / "a")); }},
        {"renamed over", [&] { fs::rename(dir.Dir / "b", dir.Dir / "a"); }},
    };
    for (const auto& [name, change] : changes) {
        change();
        ASSERT_TRUE(SystemFileLayer().StateAt(dir / "a", now, link)) << name;
        EXPECT_FALSE(now == was) << name;
        was = now;
    }
    EXPECT_EQ(now.Size, 5);
    EXPECT_FALSE(SystemFileLayer().StateAt(dir / "missing", now, link));
#ifndef _WIN32
    fs::create_symlink("a", dir.Dir / "link");
    ASSERT_TRUE(SystemFileLayer().StateAt(dir / "link", now, link));
    EXPECT_TRUE(link);
    EXPECT_TRUE(now == was);
#endif
}

// Asked together, identities are what each path gives alone, also where a
// folder holding many of them is read at once: links (symbolic ones where
// the system has them), a folder, a FIFO, missing names, "." and "..",
// repeats, paths in another folder.
TEST(FileQuestions, IdentitiesTogetherAsEachAlone) {
    TTempDir dir;
    fs::create_directory(dir.Dir / "sub");
    std::vector<std::string> paths = EnoughToReadTheFolder(dir, "f");
    WriteFile(dir / "sub/f1", {});
    fs::create_hard_link(dir.Dir / "f0", dir.Dir / "hard");
#ifndef _WIN32
    fs::create_symlink(dir.Dir / "f1", dir.Dir / "soft");
    fs::create_symlink(dir.Dir / "gone", dir.Dir / "dangling");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const char* name : {"soft", "dangling", "fifo"})
        paths.push_back(dir / name);
#endif
    for (const char* name : {"hard", "sub", "missing", "sub/..", ".", "f3", "sub/f1", "f0/x"})
        paths.push_back(dir / name);
    std::vector<TIdentityResult> results;
    std::vector<TFileIdentity> ids;
    SystemFileLayer().Identities(paths, results, ids);
    ASSERT_EQ(results.size(), paths.size());
    ASSERT_EQ(ids.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        TFileIdentity alone;
        EXPECT_EQ(results[i], IdentityResultOf(Sys::Info(paths[i]), alone));
        if (results[i] == TIdentityResult::Known) {
            EXPECT_TRUE(ids[i] == alone);
        }
    }
}

#ifndef _WIN32
// A file mounted over a name in the folder is what that name stands for,
// not the file the folder lists under it; also where the mount table
// escapes the folder's name (a space, a tab, a backslash).
TEST(FileQuestions, IdentitiesSeeAFileMountedOverAName) {
    for (const char* folder : {"in", "in dir", "in\tdir", "in\\dir"}) {
        SCOPED_TRACE(folder);
        TTempDir dir;
        fs::create_directory(dir.Dir / folder);
        const std::vector<std::string> paths = EnoughToReadTheFolder(dir, std::string(folder) + "/f");
        WriteFile(dir / "out", {});
        const TFileIdentity out = Sys::Info(dir / "out").Id;
        const std::optional<int> seen = InChild<int>([&] {
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount((dir / "out").c_str(), paths[5].c_str(), nullptr, MS_BIND, nullptr) != 0)
                return -1;
            std::vector<TIdentityResult> results;
            std::vector<TFileIdentity> ids;
            SystemFileLayer().Identities(paths, results, ids);
            return results[5] == TIdentityResult::Known && ids[5] == out ? 1 : 0;
        });
        ASSERT_TRUE(seen.has_value());
        if (*seen < 0)
            GTEST_SKIP() << "no mount namespace of its own here";
        EXPECT_EQ(*seen, 1);
    }
}
#endif

TEST(FileQuestions, SamePathBySpelling) {
    TTempDir dir;
    const std::string d = dir.Dir.u8string();
    const std::string cwd = fs::current_path().u8string();
    struct TCase {
        std::string A;
        std::string B;
        bool Same;
    };
    const TCase cases[] = {
        {d + "/a.mp4", d + "/a.mp4", true},
        {d + "/sub/../a.mp4", d + "/a.mp4", true}, // sub need not exist
        {d + "/./a.mp4", d + "//a.mp4", true},
        {"a.mp4", cwd + "/a.mp4", true},
        {d + "/a.mp4", d + "/b.mp4", false},
        {d + "/a.mp4", d + "/a.mp4/x", false},
        {d + "/录像.mp4", d + "/录像.mp4", true},
#ifdef _WIN32
        {d + "/A.MP4", d + "/a.mp4", true},
        {d + "\\a.mp4", d + "/a.mp4", true},
#else
        {d + "/A.MP4", d + "/a.mp4", false},
#endif
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SystemFileLayer().SamePath(c.A, c.B), c.Same) << c.A << " vs " << c.B;
    EXPECT_TRUE(SystemFileLayer().SamePath(d + "/x/../a", d + "/a"));
}

} // namespace
