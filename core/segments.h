// Which files of a folder are a recording's segments.
#pragma once

#include <string>
#include <vector>

#include "file_io.h"

// True for a name a shell's *.mp4 would match, the extension in any case:
// not hidden (no leading dot).
bool IsSegmentName(const std::string& Name);

// True when the last part of Path is a segment name.
bool IsSegmentPath(const std::string& Path);

// Appends the segments in Folder (its regular files named *.mp4 in any
// case, hidden ones left out: a leading dot, and on Windows the hidden or
// system attribute; not recursive) to Paths, in natural order,
// except that a link to another of them comes just behind it, to be left
// out as its repeat. Returns false, adding nothing, when the folder cannot
// be listed, with why in Error.
bool FolderSegments(TFileLayer& Files, const std::string& Folder, std::vector<std::string>& Paths,
                    int& Error);
