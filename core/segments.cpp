#include "segments.h"

#include <utility>

#include "ascii.h"
#include "natural_order.h"
#include "path_names.h"

bool IsSegmentName(const std::string& Name) {
    static const char ext[] = ".mp4";
    if (Name.size() < 5 || Name[0] == '.')
        return false;
    for (size_t i = 0; i < 4; ++i)
        if (AsciiLower(Name[Name.size() - 4 + i]) != ext[i])
            return false;
    return true;
}

bool IsSegmentPath(const std::string& Path) {
    return IsSegmentName(NameOf(Path));
}

bool FolderSegments(TFileLayer& Files, const std::string& Folder, std::vector<std::string>& Paths) {
    std::vector<std::string> files;
    if (!Files.ListFiles(Folder, files))
        return false;
    std::vector<std::string> found;
    for (std::string& path : files)
        if (IsSegmentPath(path))
            found.push_back(std::move(path));
    NaturalSort(found);
    Paths.insert(Paths.end(), found.begin(), found.end());
    return true;
}
