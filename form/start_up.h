// What a window needs as it starts: the title of its message boxes and the
// files its command line names.
#pragma once

#include <string>
#include <vector>

// The title for message boxes: the executable's file name without directory
// and extension, every character after the first in lower case.
std::string ApplicationTitle(const std::string& ExecutablePath);

// A window's command line, Count arguments with the program's name first:
// how many of them a toolkit may read for options of its own. Those before
// the first "--", so that the names after it stay files whatever they look
// like.
int ToolkitArgumentCount(int Count, const char* const* Arguments);
// The files a window's command line names, Arguments being what follows
// the program's name once the toolkit took its options: every one but the
// first "--", which only ends the options. An empty one names nothing.
std::vector<std::string> FileArguments(const std::vector<std::string>& Arguments);
