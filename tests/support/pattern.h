// Patterned file contents shared by every test program and bench.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

using TBytes = std::vector<uint8_t>;

// Size bytes that differ per Seed and never repeat within a block, so a
// shifted, dropped or doubled block cannot compare equal.
inline TBytes Pattern(int64_t Size, uint32_t Seed) {
    TBytes bytes(static_cast<size_t>(Size));
    std::mt19937 gen(Seed);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(gen());
    return bytes;
}
