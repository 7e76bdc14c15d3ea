// Wildcards in file arguments on Windows, where the program expands them
// itself: cmd.exe and PowerShell pass "seg*.mp4" on as it is typed. On
// Linux the shell has expanded them before the program starts.
#pragma once

#include <string>
#include <vector>

#include "file_io.h"

// True when the last part of Name holds '*' or '?', which no Windows name can.
bool HasWildcard(const std::string& Name);

// On Windows, replaces each of Names whose last part holds a wildcard by
// the paths it matches in its folder (Files.ListMatches: by long names,
// hidden and system entries left out), spelled with the argument's own
// folder, in natural order; matched folders stay folders, for the caller
// to take as if named. One that matches nothing stays as it is spelled,
// so that it is reported missing under that spelling. Returns false when
// the folder of one cannot be listed: that one is left out, the first such
// in Unlisted with the system's reason in Error, and the others are
// expanded still. Elsewhere changes nothing and returns true.
bool ExpandWildcards(TFileLayer& Files, std::vector<std::string>& Names, std::string& Unlisted, int& Error);
