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
