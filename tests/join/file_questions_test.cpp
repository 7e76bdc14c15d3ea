// The file layer's questions about paths: an input's size, whether a path is
// a folder, and whether two paths spell the same one.
#include <gtest/gtest.h>

#include "os_files.h"
#include "test_files.h"

namespace {

TEST(FileQuestions, InputSizeOnlyOfWhatOpensAsInput) {
    TTempDir dir;
    WriteFile(dir / "five", Pattern(5, 1));
    WriteFile(dir / "empty", {});
    fs::create_directory(dir.Dir / "folder");
    EXPECT_EQ(FileInputSize(dir / "five"), 5);
    EXPECT_EQ(FileInputSize(dir / "empty"), 0);
    EXPECT_EQ(FileInputSize(dir / "folder"), -1);
    EXPECT_EQ(FileInputSize(dir / "missing"), -1);
    EXPECT_EQ(FileInputSize(""), -1);
    EXPECT_EQ(SystemFileLayer().InputSize(dir / "five"), 5);
}

TEST(FileQuestions, IsFolder) {
    TTempDir dir;
    WriteFile(dir / "file", Pattern(5, 1));
    fs::create_directory(dir.Dir / "folder");
    fs::create_directory(PathOf(dir / "文件夹"));
    EXPECT_TRUE(FileIsFolder(dir / "folder"));
    EXPECT_TRUE(FileIsFolder(dir / "文件夹"));
    EXPECT_FALSE(FileIsFolder(dir / "file"));
    EXPECT_FALSE(FileIsFolder(dir / "missing"));
    EXPECT_TRUE(SystemFileLayer().IsFolder(dir / "folder"));
}

// Which file a path names, asked without opening it: the same for every
// link and spelling of one file, and "missing" only where nothing is.
TEST(FileQuestions, IdentityOfWhatAPathNames) {
    TTempDir dir;
    WriteFile(dir / "a", Pattern(5, 1));
    WriteFile(dir / "b", Pattern(5, 1));
    fs::create_hard_link(dir.Dir / "a", dir.Dir / "hard");
    TFileIdentity a, b, other;
    ASSERT_EQ(FileIdentityOf(dir / "a", a), TIdentityResult::Known);
    ASSERT_EQ(FileIdentityOf(dir / "b", b), TIdentityResult::Known);
    EXPECT_FALSE(a == b);
    ASSERT_EQ(FileIdentityOf(dir / "hard", other), TIdentityResult::Known);
    EXPECT_TRUE(a == other);
    ASSERT_EQ(SystemFileLayer().Identity(dir / "./a", other), TIdentityResult::Known);
    EXPECT_TRUE(a == other);
    for (const std::string& missing : {dir / "missing", dir / "missing/a", dir / "a/b", std::string()}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(FileIdentityOf(missing, other), TIdentityResult::Missing);
    }
}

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
        EXPECT_EQ(FileSamePath(c.A, c.B), c.Same) << c.A << " vs " << c.B;
    EXPECT_TRUE(SystemFileLayer().SamePath(d + "/x/../a", d + "/a"));
}

} // namespace
