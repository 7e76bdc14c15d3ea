// Comparing two files on disk, for the benches that check their outputs.
#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

// True when the two files hold the same bytes; false also when either
// cannot be read.
inline bool SameBytes(const std::string& A, const std::string& B) {
    std::ifstream a(A, std::ios::binary);
    std::ifstream b(B, std::ios::binary);
    std::vector<char> bufferA(1 << 20);
    std::vector<char> bufferB(1 << 20);
    while (a && b) {
        a.read(bufferA.data(), static_cast<std::streamsize>(bufferA.size()));
        b.read(bufferB.data(), static_cast<std::streamsize>(bufferB.size()));
        if (a.gcount() != b.gcount() ||
            !std::equal(bufferA.begin(), bufferA.begin() + a.gcount(), bufferB.begin()))
            return false;
    }
    return a.eof() && b.eof();
}
