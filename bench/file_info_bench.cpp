// What the file layer's questions about a path cost, per path, over 10,000
// files in one folder: Info for the kind and size (a drop, the sizes of a
// list), Info with the identity too (the output checks), and Identities
// for all at once. Runs on Linux and, cross-built, on Windows and under
// Wine, where the identity is the costly part. It asserts nothing.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "file_io.h"
#include "test_files.h"

namespace {

constexpr int Count = 10000;

using TClock = std::chrono::steady_clock;

double MicrosecondsEach(TClock::time_point Start, size_t Paths) {
    const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - Start);
    return static_cast<double>(spent.count()) / static_cast<double>(Paths);
}

// Microseconds a path for Info at Depth over Paths; Sum keeps the answers
// from being thrown away.
double TimeInfo(const std::vector<std::string>& Paths, TInfoDepth Depth, int64_t& Sum) {
    TFileLayer& files = SystemFileLayer();
    const auto start = TClock::now();
    for (const std::string& path : Paths) {
        int error = 0;
        Sum += files.Info(path, error, Depth).Size;
    }
    return MicrosecondsEach(start, Paths.size());
}

} // namespace

int main() {
    TTempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < Count; ++i) {
        paths.push_back(dir / ("seg" + std::to_string(i) + ".mp4"));
        WriteFile(paths.back(), TBytes(100, 1));
    }
    int64_t sum = 0;
    TimeInfo(paths, TInfoDepth::Kind, sum); // the folder into the caches
    const double kind = TimeInfo(paths, TInfoDepth::Kind, sum);
    const double identity = TimeInfo(paths, TInfoDepth::Identity, sum);
    std::vector<TIdentityResult> results;
    std::vector<TFileIdentity> ids;
    const auto start = TClock::now();
    SystemFileLayer().Identities(paths, results, ids);
    const double batch = MicrosecondsEach(start, paths.size());
    std::printf("file questions over %d files, per path: Info for the kind and size %.1f us, "
                "Info with the identity %.1f us, Identities %.1f us (sizes %lld)\n",
                Count, kind, identity, batch, static_cast<long long>(sum));
    return 0;
}
