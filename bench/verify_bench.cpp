// The read-back of a join on the disk, against what reading the same bytes
// costs at all, and a resume against a fresh join. One input of about 1 GB
// is joined (with an empty second input, which adds nothing) into an output
// that is then the same bytes. Before every run, timed or not, the pages of
// the output and of the input are dropped from the cache alike, so that all
// read from the disk. In paired rounds:
//   check   recjoin-cli --check, in process: the output read back past the
//           cache and compared with its input
//   raw     the same bytes read and nothing more: the output and the input
//           piece by piece, as the check reads them (goal: check/raw speed
//           >= 0.9)
//   cmp     cmp OUTPUT INPUT, for a reader users know
//   fresh   recjoin-cli, in process, writing the join from the start
//   resume  recjoin-cli --resume onto the first 90 % of the join (goal:
//           resume/fresh time <= 0.5 where the disk reads faster than it
//           writes)
// Prints the min/median/max of each and the paired ratios; the check and the
// raw read take turns at going first.
//
// The files go in the folder given as the first argument, else in the
// current one: the temporary folder may be a tmpfs, where nothing is read
// from a disk at all.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "cli.h"
#include "file_io.h"
#include "join_job.h"
#include "pattern.h"
#include "read_back.h"
#include "run_program.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t InputSize = 1000LL * 1024 * 1024 + 4321;
constexpr int Rounds = 7;

// Drops the cached pages of the file at Path, once what is written of it is
// on the disk, and waits for what else is written, so that no write-back of
// an earlier run falls into the next one's time.
void DropCache(const std::string& Path) {
    sync();
    const int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

double Seconds(std::chrono::steady_clock::time_point Since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
}

// A console that keeps nothing: the bench reads the exit status alone.
class TSilentConsole : public TCliConsole {
public:
    void Out(const std::string&) override {}
    int EndOut() override { return 0; }
    void Err(const std::string&) override {}
    bool ErrIsTerminal() const override { return false; }
    int Interrupted() const override { return 0; }
};

// A trash no run here reaches.
class TNoTrash : public TTrash {
public:
    TTrashResult Trash(const std::string&, const TFileState&, int& Error) override {
        Error = 0;
        return TTrashResult::Failed;
    }
};

int Cli(const std::vector<std::string>& Args) {
    TSilentConsole console;
    TNoTrash bin;
    return RunCli(Args, console, SystemFileLayer(), bin);
}

// Reads the output past the cache and the input piece by piece, as the
// check reads them, comparing nothing. Returns the bytes read.
int64_t RawRead(const std::string& Output, const std::string& Input) {
    TFileLayer& files = SystemFileLayer();
    TOpenError kind = TOpenError::None;
    int error = 0;
    const THandle out = files.OpenUncached(Output, kind, error);
    const THandle in = files.OpenInput(Input, kind, error);
    std::unique_ptr<uint8_t[], TJoinJob::TPageFree> block(new (std::align_val_t{UncachedAlign})
                                                              uint8_t[TJoinCheck::Piece]);
    int64_t total = 0;
    for (int32_t got = TJoinCheck::Piece; got == TJoinCheck::Piece;) {
        got = files.Read(out, block.get(), TJoinCheck::Piece, error);
        if (got <= 0 || files.Read(in, block.get(), got, error) != got)
            break;
        total += 2 * static_cast<int64_t>(got);
    }
    files.Close(out, error);
    files.Close(in, error);
    return total;
}

// Writes the first Count bytes of From to To, on the disk and out of the
// cache, as a stopped join leaves its output.
void WritePrefix(const std::string& From, const std::string& To, int64_t Count) {
    FILE* in = std::fopen(From.c_str(), "rb");
    FILE* out = std::fopen(To.c_str(), "wb");
    std::vector<char> buffer(1 << 20);
    while (Count > 0) {
        const size_t want =
            static_cast<size_t>(std::min<int64_t>(Count, static_cast<int64_t>(buffer.size())));
        const size_t got = std::fread(buffer.data(), 1, want, in);
        if (got == 0)
            break;
        std::fwrite(buffer.data(), 1, got, out);
        Count -= static_cast<int64_t>(got);
    }
    std::fclose(in);
    std::fclose(out);
    DropCache(To);
}

void PrintTimes(const char* Name, std::vector<double> Times, double Bytes) {
    std::sort(Times.begin(), Times.end());
    std::printf("%-7s min %7.2f  median %7.2f  max %7.2f s  (median %7.1f MB/s)\n", Name, Times.front(),
                Times[Times.size() / 2], Times.back(), Bytes / Times[Times.size() / 2] / 1e6);
}

void PrintRatio(const char* Name, std::vector<double> Ratios, const char* Goal) {
    std::sort(Ratios.begin(), Ratios.end());
    std::printf("%s  min %.3f  median %.3f  max %.3f (%s)\n", Name, Ratios.front(), Ratios[Ratios.size() / 2],
                Ratios.back(), Goal);
}

} // namespace

int main(int argc, char* argv[]) {
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::current_path();
    const fs::path dir = base / ("recjoin-verify-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    struct statfs info;
    if (statfs(dir.c_str(), &info) == 0 && info.f_type == 0x01021994) // TMPFS_MAGIC
        std::printf("note: %s is on a tmpfs: nothing is read from a disk\n", dir.c_str());
    const std::string input = (dir / "a.mp4").string();
    const std::string empty = (dir / "b.mp4").string();
    const std::string output = (dir / "out.mp4").string();
    const std::string partial = (dir / "part.mp4").string();
    {
        const TBytes block = Pattern(TJoinJob::BlockSize, 7);
        FILE* file = std::fopen(input.c_str(), "wb");
        for (int64_t left = InputSize; left > 0; left -= TJoinJob::BlockSize)
            std::fwrite(block.data(), 1, static_cast<size_t>(std::min<int64_t>(left, TJoinJob::BlockSize)),
                        file);
        std::fclose(file);
        std::fclose(std::fopen(empty.c_str(), "wb"));
    }
    if (Cli({"-q", "-o", output, input, empty}) != 0) {
        std::fprintf(stderr, "verify_bench: the join failed\n");
        return 1;
    }
    const int64_t kept = InputSize / 10 * 9;

    std::vector<double> checkTimes, rawTimes, cmpTimes, freshTimes, resumeTimes;
    std::vector<double> rawRatios, cmpRatios, resumeRatios;
    bool allSame = true;
    auto timed = [](auto&& Run) {
        const auto t0 = std::chrono::steady_clock::now();
        Run();
        return Seconds(t0);
    };
    for (int round = 0; round < Rounds; ++round) {
        // The check and its anchor take turns at going first.
        double checked = 0, raw = 0;
        for (int turn = 0; turn < 2; ++turn) {
            DropCache(output);
            DropCache(input);
            if ((turn + round) % 2 == 0)
                checked = timed([&] {
                    allSame = allSame && Cli({"-q", "--check", "-o", output, input, empty}) == 0;
                });
            else
                raw = timed([&] { allSame = allSame && RawRead(output, input) == 2 * InputSize; });
        }

        DropCache(output);
        DropCache(input);
        const double compared = timed([&] { allSame = allSame && RunProgram({"cmp", output, input}) == 0; });

        fs::remove(partial);
        DropCache(input);
        const double fresh = timed([&] {
            allSame = allSame && Cli({"-q", "-o", partial, input, empty}) == 0;
        });

        WritePrefix(input, partial, kept);
        DropCache(input);
        const double resumed = timed([&] {
            allSame = allSame && Cli({"-q", "--resume", "-o", partial, input, empty}) == 0;
        });
        allSame = allSame && RunProgram({"cmp", "-s", partial, input}) == 0;

        checkTimes.push_back(checked);
        rawTimes.push_back(raw);
        cmpTimes.push_back(compared);
        freshTimes.push_back(fresh);
        resumeTimes.push_back(resumed);
        rawRatios.push_back(raw / checked);
        cmpRatios.push_back(compared / checked);
        resumeRatios.push_back(resumed / fresh);
    }
    std::printf("verify_bench: %.0f MB joined, read back and compared with its input, %d paired rounds, "
                "caches dropped\n",
                InputSize / 1e6, Rounds);
    PrintTimes("check", checkTimes, 2.0 * InputSize);
    PrintTimes("raw", rawTimes, 2.0 * InputSize);
    PrintTimes("cmp", cmpTimes, 2.0 * InputSize);
    PrintTimes("fresh", freshTimes, InputSize);
    PrintTimes("resume", resumeTimes, InputSize);
    PrintRatio("paired ratio check/raw read speed", rawRatios, "goal >= 0.9");
    PrintRatio("paired ratio check/cmp speed     ", cmpRatios, "for reference");
    PrintRatio("paired ratio resume/fresh time, 90% on disk", resumeRatios,
               "goal <= 0.5 where reads are faster than writes");
    std::printf("every run found or made the same bytes: %s\n", allSame ? "yes" : "NO");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return allSame ? 0 : 1;
}
