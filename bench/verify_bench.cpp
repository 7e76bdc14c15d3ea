// The check of recjoin-cli --verify against cmp: one input of about 1 GB
// joined (with an empty second input, which adds nothing) into an output
// that is then the same bytes, so that `cmp OUTPUT INPUT` reads just what
// the check reads. Before every run, timed or not, the pages of the output
// and of the input are dropped from the cache alike, so both read from the
// disk. Paired rounds; prints the min/median/max rates and the paired ratio
// of speeds (cmp's time over the check's; goal >= 0.95).
//
// The files go in the folder given as the first argument, else in the
// current one: the temporary folder may be a tmpfs, where nothing is read
// from a disk at all.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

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
// on the disk.
void DropCache(const std::string& Path) {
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

class TInputs : public TInputList {
public:
    std::vector<std::string> Paths;
    int Count() const override { return static_cast<int>(Paths.size()); }
    std::string Item(int Index) const override { return Paths[static_cast<size_t>(Index)]; }
};

void PrintRates(const char* Name, std::vector<double> Times) {
    std::sort(Times.begin(), Times.end());
    std::printf("%-6s min %7.1f  median %7.1f  max %7.1f MB/s\n", Name, InputSize / Times.back() / 1e6,
                InputSize / Times[Times.size() / 2] / 1e6, InputSize / Times.front() / 1e6);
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
    {
        const TBytes block = Pattern(TJoinJob::BlockSize, 7);
        FILE* file = std::fopen(input.c_str(), "wb");
        for (int64_t left = InputSize; left > 0; left -= TJoinJob::BlockSize)
            std::fwrite(block.data(), 1, static_cast<size_t>(std::min<int64_t>(left, TJoinJob::BlockSize)),
                        file);
        std::fclose(file);
        std::fclose(std::fopen(empty.c_str(), "wb"));
    }

    // The join once, followed as recjoin-cli follows it.
    TFileLayer& files = SystemFileLayer();
    TJoinCheck check(files);
    TInputs list;
    list.Paths = {input, empty};
    {
        TJoinJob job(files);
        if (!job.Start(output, TMissingEntry::Skipped)) {
            std::fprintf(stderr, "verify_bench: cannot create %s\n", output.c_str());
            return 1;
        }
        while (job.StepPiece(list, 64 << 20) != TStepResult::Finished)
            check.Follow(job.LastStep, job.LastStep.Kind == TStepKind::EntryTaken
                                           ? list.Item(job.LastStep.Index)
                                           : std::string());
        if (job.Outcome() != TJoinOutcome::Complete) {
            std::fprintf(stderr, "verify_bench: the join failed\n");
            return 1;
        }
    }

    std::vector<double> checkTimes, cmpTimes, ratios;
    bool allSame = true;
    for (int round = 0; round < Rounds; ++round) {
        DropCache(output);
        DropCache(input);
        auto t0 = std::chrono::steady_clock::now();
        const TCheckReport report = check.Check(output, nullptr, [](int64_t) { return true; });
        const double checked = Seconds(t0);
        allSame = allSame && report.Result == TCheckResult::Same;

        DropCache(output);
        DropCache(input);
        t0 = std::chrono::steady_clock::now();
        const int status = RunProgram({"cmp", output, input});
        const double compared = Seconds(t0);
        allSame = allSame && status == 0;

        checkTimes.push_back(checked);
        cmpTimes.push_back(compared);
        ratios.push_back(compared / checked);
    }
    std::printf(
        "verify_bench: %.0f MB read back and compared with its input, %d paired rounds, caches dropped\n",
        InputSize / 1e6, Rounds);
    PrintRates("check", checkTimes);
    PrintRates("cmp", cmpTimes);
    std::sort(ratios.begin(), ratios.end());
    std::printf("paired ratio check/cmp speed  min %.3f  median %.3f  max %.3f (goal >= 0.95)\n",
                ratios.front(), ratios[ratios.size() / 2], ratios.back());
    std::printf("every check and cmp found the same bytes: %s\n", allSame ? "yes" : "NO");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return allSame ? 0 : 1;
}
