#include "file_repeats.h"

std::vector<bool> TFileRepeats::Mark(const std::vector<TIdentityResult>& Results,
                                     const std::vector<TFileIdentity>& Ids) {
    std::vector<bool> repeats(Results.size(), false);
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
