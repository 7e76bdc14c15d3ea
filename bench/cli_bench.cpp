// recjoin-cli against cp on the same bytes: one file of about 1 GB, joined
// with an empty second input (which adds nothing) by recjoin-cli and copied
// by cp, in paired rounds with a warm page cache. Like against like: the
// join ends only once its output is on the disk, so it is set against cp
// followed by a sync of the copy; with --no-sync it ends as cp does, once
// the bytes are written, and is set against cp alone. Prints min/median/max
// of each and of the paired ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "same_bytes.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int64_t InputSize = 1000LL * 1024 * 1024 + 4321;
constexpr int Rounds = 15;

// Runs Args and returns its wall time in seconds; aborts when it fails.
double Timed(const std::vector<std::string>& Args) {
    std::vector<char*> argv;
    for (const std::string& arg : Args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        std::abort();
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cli_bench: %s failed\n", Args[0].c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void MakeInput(const std::string& Path) {
    std::vector<char> block(1 << 20);
    unsigned x = 12345;
    for (auto& c : block)
        c = static_cast<char>(x = x * 1103515245u + 12345u);
    const int fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int64_t left = InputSize; left > 0;) {
        const auto n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(block.size())));
        if (write(fd, block.data(), n) != static_cast<ssize_t>(n))
            std::abort();
        left -= static_cast<int64_t>(n);
    }
    close(fd);
}

// Starts a run with no output, nothing dirty left by the run before, so that
// no run pays for another's write-back, and the input read again: this
// machine may drop cached pages it sees as idle between runs.
void Settle() {
    fs::remove("out");
    sync();
    Timed({"dd", "if=in", "of=/dev/null", "bs=1M", "status=none"});
}

struct TFigures {
    std::vector<double> Seconds;
    double Median() const {
        std::vector<double> s = Seconds;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
    void Print(const char* Name, double Bytes) const {
        const auto [lo, hi] = std::minmax_element(Seconds.begin(), Seconds.end());
        std::printf("%-22s min %7.1f  median %7.1f  max %7.1f MB/s\n", Name, Bytes / *hi / 1e6,
                    Bytes / Median() / 1e6, Bytes / *lo / 1e6);
    }
};

// Each round's ratio of rates, paired: min, median and max.
void PrintRatios(const char* Name, std::vector<double> Ratios) {
    std::sort(Ratios.begin(), Ratios.end());
    std::printf("paired ratio %-26s min %.3f  median %.3f  max %.3f (goal >= 1.00)\n", Name, Ratios.front(),
                Ratios[Ratios.size() / 2], Ratios.back());
}

} // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("recjoin-cli-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    MakeInput("in");
    std::FILE* empty = std::fopen("empty", "wb");
    std::fclose(empty);
    // Warm the page cache with the input.
    Timed({"dd", "if=in", "of=/dev/null", "bs=1M", "status=none"});

    // Each pair runs back to back, in turns first, so that neither side
    // always runs on the heels of the other.
    TFigures cli, cliNoSync, cp, cpSync;
    std::vector<double> noSyncRatios, syncRatios;
    bool same = true;
    const auto runCli = [&](TFigures& Figures, bool NoSync) {
        Settle();
        std::vector<std::string> args{RECJOIN_CLI, "-q", "-o", "out", "in", "empty"};
        if (NoSync)
            args.insert(args.begin() + 1, "--no-sync");
        Figures.Seconds.push_back(Timed(args));
        same = same && SameBytes("in", "out");
    };
    const auto runCp = [&](TFigures& Figures, bool Sync) {
        Settle();
        const auto t0 = std::chrono::steady_clock::now();
        Timed({"cp", "in", "out"});
        if (Sync)
            Timed({"sync", "out"});
        Figures.Seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    };
    // Returns the pair's ratio of rates.
    const auto runPair = [&](int Round, TFigures& Cli, bool NoSync, TFigures& Cp, bool Sync) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((Round + turn) % 2 == 0)
                runCli(Cli, NoSync);
            else
                runCp(Cp, Sync);
        }
        return Cp.Seconds.back() / Cli.Seconds.back();
    };
    for (int round = 0; round < Rounds; ++round) {
        noSyncRatios.push_back(runPair(round, cliNoSync, true, cp, false));
        syncRatios.push_back(runPair(round, cli, false, cpSync, true));
    }
    const double bytes = static_cast<double>(InputSize);
    std::printf("cli_bench: %.0f MB, %d paired rounds, warm cache, outputs %s\n", bytes / 1e6, Rounds,
                same ? "identical to the input" : "DIFFER");
    cp.Print("cp", bytes);
    cliNoSync.Print("recjoin-cli --no-sync", bytes);
    cpSync.Print("cp + sync FILE", bytes);
    cli.Print("recjoin-cli", bytes);
    PrintRatios("recjoin-cli --no-sync / cp", noSyncRatios);
    PrintRatios("recjoin-cli / cp + sync", syncRatios);
    std::printf("ratio of medians recjoin-cli / cp:  %.3f (on the disk against in the page cache)\n",
                cp.Median() / cli.Median());
    Settle();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return same ? 0 : 1;
}
