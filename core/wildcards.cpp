/*
 * Rebuilds the argument list on Windows, putting each pattern's matches where the pattern stood;
 * elsewhere the list stays as it is.
 */
#include "wildcards.h"

#include <utility>

#include "natural_order.h"
#include "path_names.h"

bool HasWildcard(const std::string& Name) {
    return NameOf(Name).find_first_of("*?") != std::string::npos;
}

#ifdef _WIN32
namespace {

// What precedes the last part of Name: its folder with the separator, a
// drive ("C:" in "C:seg*.mp4"), or nothing.
std::string FolderPart(const std::string& Name) {
    // ListMatches results get this put in front, so a match seg1.mp4 of C:seg*.mp4 becomes
    // C:seg1.mp4.
    if (LastSeparator(Name) != std::string::npos)
        return FolderOf(Name);
    return Name.size() > 1 && Name[1] == ':' ? Name.substr(0, 2) : std::string();
}

} // namespace
#endif

bool ExpandWildcards(TFileLayer& Files, std::vector<std::string>& Names, std::string& Unlisted, int& Error) {
#ifdef _WIN32
    std::vector<std::string> expanded;
    bool listed = true;
    for (std::string& name : Names) {
        std::vector<std::string> matches;
        if (!HasWildcard(name)) {
            expanded.push_back(std::move(name));
            continue;
        }
        int error = 0;
        if (!Files.ListMatches(name, matches, error)) {
            // Only the first failure is reported; later patterns are still expanded.
            if (listed) {
                Unlisted = name;
                Error = error;
            }
            listed = false;
            continue;
        }
        if (matches.empty()) {
            expanded.push_back(std::move(name));
            continue;
        }
        const std::string folder = FolderPart(name);
        for (std::string& match : matches)
            match.insert(0, folder);
        // Sorted per pattern, so the order in which the arguments were given is kept between them.
        NaturalSort(matches);
        expanded.insert(expanded.end(), std::make_move_iterator(matches.begin()),
                        std::make_move_iterator(matches.end()));
    }
    // Done even after a failed listing, since names without a wildcard have already been moved out
    // of Names.
    Names = std::move(expanded);
    return listed;
#else
    (void)Files;
    (void)Names;
    (void)Unlisted;
    (void)Error;
    return true;
#endif
}
