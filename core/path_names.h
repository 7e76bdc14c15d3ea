// The parts of a path by its separators: '/', and on Windows '\' as well.
#pragma once

#include <string>

// Where Path's last separator stands, or npos when it has none.
inline size_t LastSeparator(const std::string& Path) {
#ifdef _WIN32
    return Path.find_last_of("/\\");
#else
    return Path.find_last_of('/');
#endif
}

// What follows Path's last separator: the name of the file or folder.
inline std::string NameOf(const std::string& Path) {
    const size_t slash = LastSeparator(Path);
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// The folder part of Path, up to and including its last separator; empty
// when Path names no folder.
inline std::string FolderOf(const std::string& Path) {
    const size_t slash = LastSeparator(Path);
    return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

// A name given on a command line or by a drop as the path the list shows:
// absolute from the current folder, without "." steps or doubled
// separators. On Linux it keeps its own bytes and its ".." steps, which only
// the file system can resolve where links are on the way; Windows resolves
// them by the name alone, with its own separators. Name itself when the
// current folder cannot be had.
std::string ArgumentPath(const std::string& Name);
