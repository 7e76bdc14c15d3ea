// recjoin-cli against cp on the same bytes: one file of about 1 GB, joined
// with an empty second input (which adds nothing) by recjoin-cli and copied
// by cp, in paired rounds with a warm page cache. Like against like: the
// join ends only once its output is on the disk, so it is set against cp
// followed by a sync of the copy; with --no-sync it ends as cp does, once
// the bytes are written, and is set against cp alone. Prints min/median/max
// of each and of the paired ratios.
//
// Beside it, a peer run: MPEG program-stream segments made with ffmpeg,
// joined by ffmpeg's concat demuxer with stream copy and by
// recjoin-cli --no-sync, in paired rounds; skipped when ffmpeg is not on
// PATH. Their outputs differ by design (ffmpeg writes a new stream, the join
// copies bytes), so only their being there and not empty is checked.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run_program.h"
#include "same_bytes.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t InputSize = 1000LL * 1024 * 1024 + 4321;
constexpr int Rounds = 15;

// Runs Args and returns whether it ended with status 0.
bool Ran(const std::vector<std::string>& Args) {
    return RunProgram(Args) == 0;
}

// Runs Args and returns its wall time in seconds; ends the bench when it fails.
double Timed(const std::vector<std::string>& Args) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!Ran(Args)) {
        std::fprintf(stderr, "cli_bench: %s failed\n", Args[0].c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Line split at its spaces.
std::vector<std::string> Words(const std::string& Line) {
    std::vector<std::string> words;
    for (size_t at = 0; at < Line.size();) {
        size_t end = Line.find(' ', at);
        if (end == std::string::npos)
            end = Line.size();
        if (end > at)
            words.push_back(Line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// True when Name is an executable in a folder on PATH.
bool OnPath(const std::string& Name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    for (size_t at = 0; at <= folders.size();) {
        size_t end = folders.find(':', at);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > at ? folders.substr(at, end - at) : ".";
        if (access((folder + "/" + Name).c_str(), X_OK) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

int64_t SizeOf(const std::string& Path) {
    struct stat st;
    return stat(Path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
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
void Settle(const std::vector<std::string>& Inputs = {"in"}) {
    fs::remove("out");
    fs::remove("out.mpg");
    sync();
    for (const std::string& input : Inputs)
        Timed({"dd", "if=" + input, "of=/dev/null", "bs=1M", "status=none"});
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

// The peer run: Segments MPEG program-stream segments of SegmentSeconds
// each, cut from one recording at a DVD's frame size and a constant
// 8 Mbit/s, about 300 MB in all.
constexpr int Segments = 8;
constexpr int SegmentSeconds = 38;

// Makes the segments and returns their paths, or none when ffmpeg could not.
std::vector<std::string> MakeSegments() {
    const bool made = Ran(Words("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=720x576:rate=25 "
                                "-f lavfi -i sine=frequency=440:sample_rate=48000 -t " +
                                std::to_string(Segments * SegmentSeconds) +
                                " -c:v mpeg2video -b:v 8M -minrate 8M -maxrate 8M -bufsize 1835k -g 25 "
                                "-c:a mp2 -b:a 192k -f segment -segment_format mpeg -segment_time " +
                                std::to_string(SegmentSeconds) + " seg%02d.mpg"));
    std::vector<std::string> paths;
    for (int i = 0; made && i < Segments; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "seg%02d.mpg", i);
        if (SizeOf(name) <= 0)
            return {};
        paths.push_back(name);
    }
    return paths;
}

// recjoin-cli --no-sync against ffmpeg -f concat -c copy on the same
// segments; prints min/median/max of each and the paired ratio of times.
void PeerRun() {
    if (!OnPath("ffmpeg")) {
        std::printf("peer run skipped: ffmpeg is not on PATH\n");
        return;
    }
    const std::vector<std::string> segments = MakeSegments();
    if (segments.empty()) {
        std::printf("peer run skipped: ffmpeg could not make the MPEG program-stream segments\n");
        return;
    }
    int64_t total = 0;
    std::FILE* list = std::fopen("list.txt", "w");
    for (const std::string& segment : segments) {
        total += SizeOf(segment);
        std::fprintf(list, "file '%s'\n", (fs::current_path() / segment).c_str());
    }
    std::fclose(list);

    TFigures cli, ffmpeg;
    std::vector<double> ratios;
    bool made = true;
    for (int round = 0; round < Rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            Settle(segments);
            if ((round + turn) % 2 == 0) {
                std::vector<std::string> args{RECJOIN_CLI, "--no-sync", "-q", "-o", "out"};
                args.insert(args.end(), segments.begin(), segments.end());
                cli.Seconds.push_back(Timed(args));
                made = made && SizeOf("out") > 0;
            } else {
                ffmpeg.Seconds.push_back(Timed(Words(
                    "ffmpeg -v error -nostdin -y -f concat -safe 0 -i list.txt -c copy -f mpeg out.mpg")));
                made = made && SizeOf("out.mpg") > 0;
            }
        }
        ratios.push_back(ffmpeg.Seconds.back() / cli.Seconds.back());
    }
    const double bytes = static_cast<double>(total);
    std::printf("peer run: %d MPEG program-stream segments of %d s, %.0f MB, %d paired rounds, warm cache, "
                "outputs %s\n",
                Segments, SegmentSeconds, bytes / 1e6, Rounds,
                made ? "there and not empty" : "MISSING or EMPTY");
    std::printf("(rates are segment bytes read per second)\n");
    ffmpeg.Print("ffmpeg concat -c copy", bytes);
    cli.Print("recjoin-cli --no-sync", bytes);
    std::sort(ratios.begin(), ratios.end());
    std::printf("paired ratio of times ffmpeg / recjoin-cli (how many times faster the byte join is): "
                "min %.2f  median %.2f  max %.2f\n",
                ratios.front(), ratios[ratios.size() / 2], ratios.back());
    for (const std::string& segment : segments)
        fs::remove(segment);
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
    std::fflush(stdout);
    fs::remove("in");
    PeerRun();
    Settle({});
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return same ? 0 : 1;
}
