// The folder part of a path, as the window's dialogs start in it (the
// separator kept) and as the system is asked about it (none at the end,
// "." for the current folder).
#include <gtest/gtest.h>

#include <string>

#include "path_names.h"

namespace {

struct TFolderCase {
    const char* Path;
    const char* FolderOf;
    const char* Containing;
};

const TFolderCase FolderCases[] = {
    {"/d/seg1.mp4", "/d/", "/d"},
    {"/seg1.mp4", "/", "/"},
    {"seg1.mp4", "", "."},
    {"/d/e/", "/d/e/", "/d/e"},
#ifdef _WIN32
    {"C:\\d\\seg1.mp4", "C:\\d\\", "C:\\d"},
#endif
};

TEST(PathNames, FolderOfAPath) {
    for (const TFolderCase& row : FolderCases) {
        EXPECT_EQ(FolderOf(row.Path), row.FolderOf) << row.Path;
        EXPECT_EQ(ContainingFolder(row.Path), row.Containing) << row.Path;
    }
}

} // namespace
