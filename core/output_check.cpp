#include "output_check.h"

bool OutputNamesInput(TFileLayer& Files, const std::string& Output, const TInputList& Inputs) {
    TFileIdentity output;
    // Only an output that exists can be emptied, so only then can an input
    // be lost by it; a new one is compared by the place its path names.
    const bool exists = Files.Identity(Output, output) == TIdentityResult::Known;
    const int count = Inputs.Count();
    for (int i = 0; i < count; ++i) {
        const std::string entry = Inputs.Item(i);
        if (!exists) {
            if (Files.SamePath(entry, Output))
                return true;
            continue;
        }
        TFileIdentity input;
        switch (Files.Identity(entry, input)) {
        case TIdentityResult::Known:
            if (input == output)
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
