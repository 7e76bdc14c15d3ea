// One list names a file once: of the paths in one addition (a command
// line, a drop, a window's arguments) that reach the same file, only the
// first is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "file_io.h"

// Spreads file identities over a hash table's buckets.
struct TFileIdentityHash {
    size_t operator()(const TFileIdentity& Id) const {
        return std::hash<uint64_t>()(Id.Index * 0x9E3779B97F4A7C15ull ^ Id.Volume);
    }
};

// The files met so far in one addition, which may come in several batches.
class TFileRepeats {
public:
    // For each of Paths, in order: true when it reaches a file met before,
    // earlier in Paths or in an earlier batch, by whatever way (a folder
    // and its file by name, two spellings, a symlink, a hard link: the same
    // identity). Results and Ids are Identities' answers for Paths. A path
    // whose file is not known (missing, or not to be asked) is never a
    // repeat: there is nothing to join twice.
    std::vector<bool> Mark(const std::vector<TIdentityResult>& Results,
                           const std::vector<TFileIdentity>& Ids);
    // The same, asking Files for the identities.
    std::vector<bool> Mark(TFileLayer& Files, const std::vector<std::string>& Paths);

private:
    std::unordered_set<TFileIdentity, TFileIdentityHash> Met;
};

// A folder's alias (latest.mp4 linked to seg3.mp4) sorts apart from the file
// it names, and would take that file's place. Moves each link of one
// folder's Listed that reaches the same file as a regular entry of Listed
// to just behind that entry, so that Mark takes the link for the repeat;
// the rest keep their order. Files is asked only when Listed holds a link.
void PutLinksBehindTheirFiles(TFileLayer& Files, std::vector<TListedFile>& Listed);

// Takes out of Items every entry whose place Repeats marks, keeping the
// order of the rest; returns those taken out, in order.
template <typename T> std::vector<T> LeaveOut(std::vector<T>& Items, const std::vector<bool>& Repeats) {
    std::vector<T> kept, left;
    for (size_t i = 0; i < Items.size(); ++i)
        (Repeats[i] ? left : kept).push_back(std::move(Items[i]));
    Items = std::move(kept);
    return left;
}
