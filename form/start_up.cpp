/*
 * Splits command line arguments around the first "--" and makes a message title from the program's
 * path.
 */
#include "start_up.h"

#include <string_view>

#include "ascii.h"
#include "path_names.h"

int ToolkitArgumentCount(int Count, const char* const* Arguments) {
    // Starts past the program's name; "app -x -- a" gives 2, leaving out the "--" itself.
    for (int i = 1; i < Count; ++i)
        if (std::string_view(Arguments[i]) == "--")
            return i;
    return Count;
}

std::vector<std::string> FileArguments(const std::vector<std::string>& Arguments) {
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const std::string& argument : Arguments) {
        // A second "--" fails this test and is kept as a file name.
        if (argument == "--" && !optionsEnded)
            optionsEnded = true;
        else if (!argument.empty())
            files.push_back(argument);
    }
    return files;
}

std::string ApplicationTitle(const std::string& ExecutablePath) {
    std::string name = NameOf(ExecutablePath);
    // Cuts at the last dot only, so "My.App.exe" ends as "My.app".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    for (size_t i = 1; i < name.size(); ++i)
        name[i] = AsciiLower(name[i]);
    return name;
}
