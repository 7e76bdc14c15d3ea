/*
 * Picks the .mp4 files out of a folder by name, sorts them and moves links behind their files
 * before adding them to the caller's list.
 */
#include "segments.h"

#include <algorithm>
#include <utility>

#include "ascii.h"
#include "file_repeats.h"
#include "natural_order.h"
#include "path_names.h"

bool IsSegmentName(const std::string& Name) {
    static const char ext[] = ".mp4";
    // At least one character must precede the extension; the size check also keeps the index below
    // from wrapping.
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

bool FolderSegments(TFileLayer& Files, const std::string& Folder, std::vector<std::string>& Paths,
                    int& Error) {
    // Listed into a local first, so a failure leaves Paths untouched.
    std::vector<TListedFile> files;
    if (!Files.ListFiles(Folder, files, Error))
        return false;
    std::vector<TListedFile> found;
    for (TListedFile& file : files)
        if (IsSegmentPath(file.Path))
            found.push_back(std::move(file));
    std::stable_sort(found.begin(), found.end(),
                     [](const TListedFile& A, const TListedFile& B) { return NaturalLess(A.Path, B.Path); });
    // Must follow the sort, which would otherwise pull the links away from their files again.
    PutLinksBehindTheirFiles(Files, found);
    for (TListedFile& file : found)
        Paths.push_back(std::move(file.Path));
    return true;
}
