// Whether reserving the output's blocks up front speeds up a join: copies
// about 1 GB into a new file the way recjoin-cli does, with and without
// fallocate(FALLOC_FL_KEEP_SIZE) to the expected size first, in paired
// rounds with a warm page cache. Four ways: in the system (copy_file_range,
// 64 MiB pieces) or through a buffer (read/write, 1,024,000-byte blocks),
// each ending when the last byte is written or once the file is on the disk
// (write-back started after every piece, fdatasync at the end). KEEP_SIZE
// keeps the size at what was written, so a stopped copy is still an exact
// prefix; reserved blocks past what was written are freed by a truncate to
// the bytes written. Prints min/median/max rates and the paired ratios.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int64_t InputSize = 1000LL * 1024 * 1024 + 4321;
constexpr int64_t Piece = 64 * 1024 * 1024;
constexpr int32_t BlockSize = 1024000;
constexpr int Rounds = 15;

[[noreturn]] void Die(const char* What) {
    std::perror(What);
    std::exit(1);
}

void MakeInput(const char* Path) {
    std::vector<char> block(1 << 20);
    unsigned x = 12345;
    for (auto& c : block)
        c = static_cast<char>(x = x * 1103515245u + 12345u);
    const int fd = open(Path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        Die("open in");
    for (int64_t left = InputSize; left > 0;) {
        const auto n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(block.size())));
        if (write(fd, block.data(), n) != static_cast<ssize_t>(n))
            Die("write in");
        left -= static_cast<int64_t>(n);
    }
    close(fd);
}

// Reads the whole input, so that every run finds it in the page cache.
void ReadInput(const char* Path, char* Buffer) {
    const int fd = open(Path, O_RDONLY);
    if (fd < 0)
        Die("open in");
    while (read(fd, Buffer, BlockSize) > 0) {
    }
    close(fd);
}

struct TWay {
    const char* Name;
    bool InSystem;
    bool Sync;
};

struct TRun {
    double Seconds = 0;
    int64_t ExtraBlocks = 0; // bytes allocated past the size, at the end
};

// Copies in to a new out as recjoin-cli would; with Reserve, reserves the
// input's size first and frees what was not written at the end.
TRun Copy(const TWay& Way, bool Reserve, char* Buffer) {
    const auto t0 = std::chrono::steady_clock::now();
    const int in = open("in", O_RDONLY | O_CLOEXEC);
    const int out = open("out", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (in < 0 || out < 0)
        Die("open");
    if (Reserve && fallocate(out, FALLOC_FL_KEEP_SIZE, 0, InputSize) != 0)
        Die("fallocate");
    int64_t written = 0;
    for (;;) {
        ssize_t n;
        if (Way.InSystem) {
            n = copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(Piece), 0);
        } else {
            n = read(in, Buffer, BlockSize);
            if (n > 0 && write(out, Buffer, static_cast<size_t>(n)) != n)
                Die("write");
        }
        if (n < 0)
            Die("copy");
        if (n == 0)
            break;
        if (Way.Sync)
            sync_file_range(out, written, n, SYNC_FILE_RANGE_WRITE);
        written += n;
    }
    if (written != InputSize)
        Die("short copy");
    if (Reserve && written < InputSize && ftruncate(out, written) != 0)
        Die("ftruncate");
    if (Way.Sync && fdatasync(out) != 0)
        Die("fdatasync");
    close(in);
    if (close(out) != 0)
        Die("close");
    TRun run;
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    struct stat st;
    if (stat("out", &st) != 0)
        Die("stat");
    if (st.st_size != InputSize)
        Die("output size");
    run.ExtraBlocks = std::max<int64_t>(0, static_cast<int64_t>(st.st_blocks) * 512 - st.st_size);
    return run;
}

// No output, nothing dirty from the run before (no run pays for another's
// write-back), and the input read again: idle cached pages may be dropped.
void Settle(char* Buffer) {
    fs::remove("out");
    sync();
    ReadInput("in", Buffer);
}

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

void PrintRates(const char* Name, const std::vector<double>& Seconds) {
    const auto [lo, hi] = std::minmax_element(Seconds.begin(), Seconds.end());
    const double bytes = static_cast<double>(InputSize);
    std::printf("  %-12s min %7.1f  median %7.1f  max %7.1f MB/s\n", Name, bytes / *hi / 1e6,
                bytes / Median(Seconds) / 1e6, bytes / *lo / 1e6);
}

} // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("recjoin-prealloc-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    char* buffer = static_cast<char*>(std::aligned_alloc(4096, 1024 * 1024));
    MakeInput("in");
    ReadInput("in", buffer);
    std::printf("prealloc_bench: %.0f MB into a new file in %s, %d paired rounds, warm cache\n",
                static_cast<double>(InputSize) / 1e6, dir.c_str(), Rounds);

    const TWay ways[] = {
        {"copy_file_range 64 MiB, no sync", true, false},
        {"copy_file_range 64 MiB, on the disk", true, true},
        {"read/write 1,024,000 B, no sync", false, false},
        {"read/write 1,024,000 B, on the disk", false, true},
    };
    for (const TWay& way : ways) {
        std::vector<double> plain, reserved, ratios;
        int64_t extra = 0;
        // In turns first, so that neither side always runs on the other's heels.
        for (int round = 0; round < Rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool reserve = (round + turn) % 2 == 1;
                Settle(buffer);
                const TRun run = Copy(way, reserve, buffer);
                (reserve ? reserved : plain).push_back(run.Seconds);
                if (reserve)
                    extra = std::max(extra, run.ExtraBlocks);
            }
            ratios.push_back(plain.back() / reserved.back());
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("%s\n", way.Name);
        PrintRates("plain", plain);
        PrintRates("fallocate", reserved);
        std::printf("  paired ratio fallocate / plain (rates): min %.3f  median %.3f  max %.3f\n",
                    ratios.front(), ratios[ratios.size() / 2], ratios.back());
        std::printf("  most bytes allocated past the size after a reserved copy: %lld\n",
                    static_cast<long long>(extra));
        std::fflush(stdout);
    }
    Settle(buffer);
    std::free(buffer);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
