// Joins about 1 GB of generated segment files through TJoinJob::Step called
// back to back and through a plain read/write loop of the same block size,
// the two paired round by round. Prints the median rates, the min, median and
// max of the rounds' ratios, whether the two outputs are the same bytes, and
// the heap allocations made while the job ran.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "join_job.h"
#include "same_bytes.h"

namespace {
std::atomic<long> Allocations{0};
}

// Both out of line: GCC, inlining one but not the other, warns of a
// mismatched malloc/delete or new/free pair that is none.
#ifdef __GNUC__
__attribute__((noinline))
#endif
void* operator new(std::size_t Size) {
    ++Allocations;
    if (void* p = std::malloc(Size ? Size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t Size) {
    return operator new(Size);
}
#ifdef __GNUC__
__attribute__((noinline))
#endif
void operator delete(void* P) noexcept {
    std::free(P);
}
void operator delete[](void* P) noexcept {
    operator delete(P);
}
void operator delete(void* P, std::size_t) noexcept {
    operator delete(P);
}
void operator delete[](void* P, std::size_t) noexcept {
    operator delete(P);
}

namespace fs = std::filesystem;

namespace {

// The lead every later segment loses, as the bench counts it.
constexpr int64_t Lead = 40;
constexpr int Segments = 10;
constexpr int64_t SegmentSize = 100 * 1024 * 1024 + 4321;

// Names stay short enough to be held in place, so copying an entry out of
// the list allocates nothing and the count below is the job's own.
class TNames : public TInputList {
public:
    int Count() const override { return Segments; }
    std::string Item(int Index) const override { return "s" + std::to_string(Index); }
};

double Seconds(std::chrono::steady_clock::time_point Since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
}

void MakeSegments() {
    std::vector<char> block(TJoinJob::BlockSize);
    unsigned x = 12345;
    for (auto& c : block)
        c = static_cast<char>(x = x * 1103515245u + 12345u);
    for (int i = 0; i < Segments; ++i) {
        const int fd = open(("s" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int64_t left = SegmentSize; left > 0;) {
            const auto n = static_cast<size_t>(std::min<int64_t>(left, TJoinJob::BlockSize));
            if (write(fd, block.data(), n) != static_cast<ssize_t>(n))
                std::abort();
            left -= static_cast<int64_t>(n);
        }
        close(fd);
    }
}

// The same work with nothing but read and write, and the flush that makes
// the output safe before it counts as done, as the job's last step does.
double PlainLoop() {
    std::vector<char> buffer(TJoinJob::BlockSize);
    const auto t0 = std::chrono::steady_clock::now();
    const int out = open("plain.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int i = 0; i < Segments; ++i) {
        const int in = open(("s" + std::to_string(i)).c_str(), O_RDONLY);
        if (i > 0)
            lseek(in, Lead, SEEK_SET);
        ssize_t n;
        while ((n = read(in, buffer.data(), buffer.size())) > 0)
            if (write(out, buffer.data(), static_cast<size_t>(n)) != n)
                std::abort();
        close(in);
    }
    fdatasync(out);
    close(out);
    return Seconds(t0);
}

double JobLoop(TJoinJob& Job, long& AllocationsDuring) {
    TNames list;
    const auto t0 = std::chrono::steady_clock::now();
    const long before = Allocations;
    if (!Job.Start("job.out", TMissingEntry::Skipped))
        std::abort();
    while (Job.Step(list) == TStepResult::Continue) {
    }
    AllocationsDuring = Allocations - before;
    return Seconds(t0);
}

// Runs one loop from a clean start: no output, and nothing dirty left by the
// run before, so no run pays for another's write-back.
template <typename TLoop> double CleanRun(const char* Output, TLoop Loop) {
    fs::remove(Output);
    sync();
    return Loop();
}

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

} // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("recjoin-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    MakeSegments();
    const double bytes = static_cast<double>(Segments * SegmentSize - (Segments - 1) * Lead);

    auto job = std::make_unique<TJoinJob>();
    constexpr int Rounds = 7;
    std::vector<double> plainTimes;
    std::vector<double> jobTimes;
    std::vector<double> ratios;
    long allocations = 0;
    // Each round runs both loops on the same warm cache and gives one ratio;
    // which goes first alternates, so neither always finds the other's traces.
    for (int round = 0; round < Rounds; ++round) {
        long during = 0;
        const auto runJob = [&] { return CleanRun("job.out", [&] { return JobLoop(*job, during); }); };
        const auto runPlain = [] { return CleanRun("plain.out", PlainLoop); };
        double stepped = 0;
        double plain = 0;
        if (round % 2 == 0) {
            stepped = runJob();
            plain = runPlain();
        } else {
            plain = runPlain();
            stepped = runJob();
        }
        allocations = std::max(allocations, during);
        jobTimes.push_back(stepped);
        plainTimes.push_back(plain);
        ratios.push_back(plain / stepped); // the job's rate over the plain loop's
    }
    const bool sizeRight = fs::file_size("job.out") == static_cast<uintmax_t>(bytes) &&
                           fs::file_size("plain.out") == static_cast<uintmax_t>(bytes);
    const bool same = sizeRight && SameBytes("job.out", "plain.out");
    std::printf("join_bench: %d segments, %.0f MB joined, %d paired rounds\n", Segments, bytes / 1e6, Rounds);
    std::printf("outputs: %s\n", same ? "the same bytes" : "DIFFER");
    std::printf("plain read/write loop: %8.1f MB/s (median)\n", bytes / Median(plainTimes) / 1e6);
    std::printf("TJoinJob::Step loop:   %8.1f MB/s (median)\n", bytes / Median(jobTimes) / 1e6);
    std::printf("ratio per round: min %.3f, median %.3f, max %.3f (goal: median >= 0.95)\n",
                *std::min_element(ratios.begin(), ratios.end()), Median(ratios),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("heap allocations during a join: %ld (goal 0)\n", allocations);
    job.reset();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return same ? 0 : 1;
}
