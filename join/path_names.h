// The parts of a path by its separators: '/', and on Windows '\' as well.
// One module for the file layer, the command line and the window's form.
#pragma once

#include <string>

// The separator the system writes between names.
#ifdef _WIN32
constexpr char PathSeparator = '\\';
#else
constexpr char PathSeparator = '/';
#endif

// True for a path that does not start from the current folder: on Windows
// one on a drive ("C:"), a share or the current drive's root.
inline bool IsAbsolute(const std::string& Path) {
#ifdef _WIN32
    return (Path.size() >= 2 && Path[1] == ':') || (!Path.empty() && (Path[0] == '\\' || Path[0] == '/'));
#else
    return !Path.empty() && Path[0] == '/';
#endif
}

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

// The folder Path's file is in, or would be in, as the system names it: no
// separator at its end but for the root, "." for a path without a folder.
inline std::string ContainingFolder(const std::string& Path) {
    const size_t slash = LastSeparator(Path);
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? Path.substr(0, 1) : Path.substr(0, slash);
}

// A name given on a command line or by a drop as the path the list shows:
// absolute from the current folder, without "." steps or doubled
// separators. On Linux it keeps its own bytes and its ".." steps, which only
// the file system can resolve where links are on the way; Windows resolves
// them by the name alone, with its own separators. Name itself when the
// current folder cannot be had.
std::string ArgumentPath(const std::string& Name);
