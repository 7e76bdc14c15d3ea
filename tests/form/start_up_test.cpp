// What a window takes from its start: the title of its boxes and the files
// its command line names.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "start_up.h"

namespace {

// A window's command line: the toolkit reads options only before the first
// "--"; the files are every argument but that "--", empty ones left out.
TEST(FileArguments, DashesEndTheOptions) {
    struct TCase {
        std::vector<const char*> Line; // after the program's name
        int ToolkitCount;              // the program's name included
        std::vector<std::string> Files;
    };
    const TCase cases[] = {
        {{}, 1, {}},
        {{"a.mp4", "-style", "b.mp4"}, 4, {"a.mp4", "-style", "b.mp4"}},
        {{"--"}, 1, {}},
        {{"-reverse", "--", "-x.mp4", "tail.mp4"}, 2, {"-reverse", "-x.mp4", "tail.mp4"}},
        {{"a.mp4", "--", "--", "", "-style"}, 2, {"a.mp4", "--", "-style"}},
    };
    for (const TCase& c : cases) {
        std::vector<const char*> line{"recjoin"};
        line.insert(line.end(), c.Line.begin(), c.Line.end());
        EXPECT_EQ(ToolkitArgumentCount(static_cast<int>(line.size()), line.data()), c.ToolkitCount);
        EXPECT_EQ(FileArguments(std::vector<std::string>(c.Line.begin(), c.Line.end())), c.Files);
    }
}

TEST(ApplicationTitle, NameWithoutFolderAndExtensionLoweredAfterTheFirst) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/RecJoin", "Recjoin"},
        {"/opt/RECJOIN.EXE", "Recjoin"},
        {"/x/window_commands_test", "window_commands_test"},
        {"/x/a.b.exe", "a.b"},
        {"/x/录像JOIN.exe", "录像join"},
        {"Tool", "Tool"},
#ifdef _WIN32
        {"C:\\Tools\\RecJoin.exe", "Recjoin"},
#else
        {"/x/back\\Slash", "back\\slash"},
#endif
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(ApplicationTitle(path), title) << path;
}

} // namespace
