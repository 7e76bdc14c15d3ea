// Joins about 1 GB of generated segment files twice: through TJoinJob::Step
// called back to back, and through a plain read/write loop of the same block
// size. Prints both rates, their ratio and the heap allocations made while
// the job ran.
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

namespace {
std::atomic<long> Allocations{0};
}

void* operator new(std::size_t Size) {
    ++Allocations;
    if (void* p = std::malloc(Size ? Size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t Size) {
    return operator new(Size);
}
void operator delete(void* P) noexcept {
    std::free(P);
}
void operator delete[](void* P) noexcept {
    std::free(P);
}
void operator delete(void* P, std::size_t) noexcept {
    std::free(P);
}
void operator delete[](void* P, std::size_t) noexcept {
    std::free(P);
}

namespace fs = std::filesystem;

namespace {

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
            lseek(in, TJoinJob::SkipBytes, SEEK_SET);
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
    if (!Job.Start("job.out"))
        std::abort();
    while (Job.Step(list) == TStepResult::Continue) {
    }
    AllocationsDuring = Allocations - before;
    return Seconds(t0);
}

} // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("recjoin-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    MakeSegments();
    const double bytes = static_cast<double>(Segments * SegmentSize - (Segments - 1) * TJoinJob::SkipBytes);

    auto job = std::make_unique<TJoinJob>();
    double plain = 1e9, stepped = 1e9;
    long allocations = 0;
    // Alternate and keep the best of five, so both see the same warm cache.
    // Each run starts with no output and nothing dirty left by the one before,
    // so neither pays for the other's write-back.
    for (int round = 0; round < 5; ++round) {
        fs::remove("job.out");
        sync();
        stepped = std::min(stepped, JobLoop(*job, allocations));
        fs::remove("plain.out");
        sync();
        plain = std::min(plain, PlainLoop());
    }
    const bool same = fs::file_size("job.out") == fs::file_size("plain.out");
    const double mbPlain = bytes / plain / 1e6, mbJob = bytes / stepped / 1e6;
    std::printf("join_bench: %d segments, %.0f MB joined, outputs %s\n", Segments, bytes / 1e6,
                same ? "same size" : "DIFFER");
    std::printf("plain read/write loop: %8.1f MB/s\n", mbPlain);
    std::printf("TJoinJob::Step loop:   %8.1f MB/s\n", mbJob);
    std::printf("ratio: %.3f (goal >= 0.95)\n", mbJob / mbPlain);
    std::printf("heap allocations during the join: %ld (goal 0)\n", allocations);
    job.reset();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return same ? 0 : 1;
}
