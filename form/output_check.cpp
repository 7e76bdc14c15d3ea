/*
 * Compares the output with each entry in turn, by path first and then by the identity of the
 * opened files, until one matches.
 */
#include "output_check.h"

bool OutputNamesInput(TFileLayer& Files, const std::string& Output, const TInputList& Inputs) {
    TOpenError error = TOpenError::None;
    const THandle output = Files.OpenInput(Output, error);
    bool same = false;
    const int count = Inputs.Count();
    for (int i = 0; i < count && !same; ++i) {
        const std::string entry = Inputs.Item(i);
        same = Files.SamePath(entry, Output);
        // An output that could not be opened has no identity to compare, so the path alone
        // decides.
        if (!same && output != NoHandle) {
            const THandle input = Files.OpenInput(entry, error);
            if (input != NoHandle) {
                same = Files.SameIdentity(output, input);
                Files.Close(input);
            }
        }
    }
    if (output != NoHandle)
        Files.Close(output);
    return same;
}
