/*
 * Finds paths that reach one file by comparing file identities, not names. Mark checks identities
 * against a set that lasts as long as the object, so batches must come in list order for the first
 * path to win. PutLinksBehindTheirFiles reorders one folder's listing beforehand, so that a
 * regular entry is met before the links to it.
 */
#include "file_repeats.h"

#include <algorithm>
#include <unordered_map>

std::vector<bool> TFileRepeats::Mark(const std::vector<TIdentityResult>& Results,
                                     const std::vector<TFileIdentity>& Ids) {
    std::vector<bool> repeats(Results.size(), false);
    // insert gives false in second for an identity already met, so known identities A, B, A yield
    // false, false, true.
    for (size_t i = 0; i < Results.size(); ++i)
        if (Results[i] == TIdentityResult::Known)
            repeats[i] = !Met.insert(Ids[i]).second;
    return repeats;
}

std::vector<bool> TFileRepeats::Mark(TFileLayer& Files, const std::vector<std::string>& Paths) {
    std::vector<TIdentityResult> results;
    std::vector<TFileIdentity> ids;
    Files.Identities(Paths, results, ids);
    return Mark(results, ids);
}

namespace {

// For each entry of Listed, the links in Listed that reach its file, when it
// is the first regular entry to reach it; none for the others.
std::vector<std::vector<size_t>> LinksToEntries(TFileLayer& Files, const std::vector<TListedFile>& Listed) {
    std::vector<std::string> paths;
    paths.reserve(Listed.size());
    for (const TListedFile& file : Listed)
        paths.push_back(file.Path);
    std::vector<TIdentityResult> results;
    std::vector<TFileIdentity> ids;
    Files.Identities(paths, results, ids);
    // emplace keeps the index stored first, so when two regular entries share an identity, the
    // links go behind the earlier one.
    std::unordered_map<TFileIdentity, size_t, TFileIdentityHash> regular;
    for (size_t i = 0; i < Listed.size(); ++i)
        if (!Listed[i].Link && results[i] == TIdentityResult::Known)
            regular.emplace(ids[i], i);
    std::vector<std::vector<size_t>> links(Listed.size());
    for (size_t i = 0; i < Listed.size(); ++i) {
        const auto file =
            Listed[i].Link && results[i] == TIdentityResult::Known ? regular.find(ids[i]) : regular.end();
        if (file != regular.end())
            links[file->second].push_back(i);
    }
    return links;
}

} // namespace

void PutLinksBehindTheirFiles(TFileLayer& Files, std::vector<TListedFile>& Listed) {
    if (std::none_of(Listed.begin(), Listed.end(), [](const TListedFile& File) { return File.Link; }))
        return;
    const std::vector<std::vector<size_t>> behind = LinksToEntries(Files, Listed);
    std::vector<bool> moved(Listed.size(), false);
    for (const std::vector<size_t>& links : behind)
        for (const size_t link : links)
            moved[link] = true;
    std::vector<TListedFile> ordered;
    ordered.reserve(Listed.size());
    // A link listed ahead of its file must be skipped here and added after it: with a link at 0
    // and its file at 2, the order becomes 1, 2, 0. Each link is behind one entry at most, so
    // nothing is moved out twice.
    for (size_t i = 0; i < Listed.size(); ++i) {
        if (moved[i])
            continue;
        ordered.push_back(std::move(Listed[i]));
        for (const size_t link : behind[i])
            ordered.push_back(std::move(Listed[link]));
    }
    Listed = std::move(ordered);
}
