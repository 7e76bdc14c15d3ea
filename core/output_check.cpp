#include "output_check.h"

#include <vector>

bool OutputNamesInput(TFileLayer& Files, const std::string& Output, const TInputList& Inputs) {
    TFileIdentity output;
    // Only an output that exists can be emptied, so only then can an input
    // be lost by it; a new one is compared by the place its path names.
    int asked = 0;
    const bool exists =
        IdentityResultOf(Files.Info(Output, asked, TInfoDepth::Identity), output) == TIdentityResult::Known;
    const int count = Inputs.Count();
    if (!exists) {
        for (int i = 0; i < count; ++i)
            if (Files.SamePath(Inputs.Item(i), Output))
                return true;
        return false;
    }
    std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        paths.push_back(Inputs.Item(i));
    std::vector<TIdentityResult> results;
    std::vector<TFileIdentity> ids;
    Files.Identities(paths, results, ids);
    for (size_t i = 0; i < paths.size(); ++i) {
        switch (results[i]) {
        case TIdentityResult::Known:
            if (ids[i] == output)
                return true;
            break;
        case TIdentityResult::Unknown:
            return true; // it may be the output: not worth an input to find out
        case TIdentityResult::Missing:
            break; // the output is there and this is not, so it is another place
        }
    }
    return false;
}
