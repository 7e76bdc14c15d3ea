#include "path_names.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

std::string ArgumentPath(const std::string& Name) {
    std::error_code ec;
#ifdef _WIN32
    const fs::path full = fs::absolute(fs::u8path(Name), ec);
    return ec ? Name : full.lexically_normal().make_preferred().u8string();
#else
    // By hand below: lexically_normal would take ".." by spelling, which only
    // the file system can resolve where a link is on the way.
    const std::string path = fs::absolute(fs::path(Name), ec).native();
    if (ec)
        return Name;
    std::string clean;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view step(path.data() + start, end - start);
        if (!step.empty() && step != ".")
            (clean += '/') += step;
        start = end + 1;
    }
    return clean.empty() ? "/" : clean;
#endif
}
