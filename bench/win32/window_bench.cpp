// The join through the real Win32 window and its paced timer: prints the
// rate against the best the segments allow at one Step per 50 ms, and the
// spread of the gaps between ticks. Runs on Windows and under Wine.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "UnitMain.h"
#include "win32_support.h"

namespace {

// The lead every later segment loses, as the bench counts it.
constexpr int64_t Lead = 40;

LONGLONG Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Stamps the job's file calls: the output's creation starts the join, and
// each read is one Step that opens or copies, so the gaps between reads are
// the gaps between ticks.
class TTimedFiles : public TForwardingFileLayer {
public:
    THandle CreateOutput(const std::string& Path, TAccess& Final, int& Error) override {
        Created = Now();
        return Inner.CreateOutput(Path, Final, Error);
    }
    int32_t Read(THandle Handle, void* Buffer, int32_t Count, int& Error) override {
        Stamps.push_back(Now());
        return Inner.Read(Handle, Buffer, Count, Error);
    }
    LONGLONG Created = 0;
    std::vector<LONGLONG> Stamps;
};

} // namespace

int main() {
    constexpr int64_t Block = TJoinJob::BlockSize;
    // Segments of uneven sizes, about 100 MB in all.
    const std::vector<int64_t> sizes{30 * Block + 17, 25 * Block, 20 * Block + 1000, 24 * Block + 40};
    TScratch scratch;
    std::vector<std::wstring> paths;
    std::string bytes;
    for (size_t i = 0; i < sizes.size(); ++i) {
        bytes.assign(static_cast<size_t>(sizes[i]), static_cast<char>('a' + i));
        paths.push_back(scratch.Write(L"seg" + std::to_wstring(i + 1) + L".mp4", bytes));
    }
    // Steps the join needs: per input one per full block and one more, then
    // the one that finishes. The best time for the copying steps is one tick
    // of 50 ms each, the first one tick after the start.
    int64_t steps = 1;
    int64_t total = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const int64_t copied = i == 0 ? sizes[i] : std::max<int64_t>(0, sizes[i] - Lead);
        steps += copied / Block + 1;
        total += copied;
    }

    TTimedFiles files;
    TFrmMain form(files);
    ShowWindow(form.Handle, SW_SHOWNORMAL);
    TDialogAnswerer dialogs;
    DropFiles(form.Handle, paths);
    dialogs.ChooseFile(scratch.Path(L"joined.mp4"));
    dialogs.Dismiss();
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    SendMessageW(form.Button2, BM_CLICK, 0, 0);
    if (!PumpUntil([&] { return !form.Timer1.Running() && dialogs.Done(); }) || dialogs.Seen.size() != 2) {
        std::printf("the join did not finish\n");
        return 1;
    }
    // Every Step but the last one reads; the last one ends the join.
    const auto since = [&](LONGLONG Stamp) {
        return static_cast<double>(Stamp - files.Created) / static_cast<double>(frequency.QuadPart);
    };
    const double seconds = since(files.Stamps.back());
    const double best = (steps - 1) * 0.050;
    const double complete = since(dialogs.Seen.back().Found);
    std::vector<double> gaps;
    for (size_t i = 1; i < files.Stamps.size(); ++i)
        gaps.push_back(1000.0 * (files.Stamps[i] - files.Stamps[i - 1]) / frequency.QuadPart);
    std::sort(gaps.begin(), gaps.end());
    double sum = 0;
    for (double gap : gaps)
        sum += gap;
    std::printf("timer: %s\n", form.Timer1.HighResolution() ? "high-resolution waitable timer"
                                                            : "waitable timer on a 1 ms system clock");
    std::printf(
        "copied %.1f MB in %lld steps: %.3f s, best possible %.3f s; completion message after %.3f s\n",
        total / 1e6, static_cast<long long>(steps - 1), seconds, best, complete);
    std::printf("rate %.2f MB/s, best possible %.2f MB/s: %.4f of the best\n", total / 1e6 / seconds,
                total / 1e6 / best, best / seconds);
    if (!gaps.empty())
        std::printf("gaps between ticks: min %.2f ms, median %.2f ms, mean %.2f ms, max %.2f ms\n",
                    gaps.front(), gaps[gaps.size() / 2], sum / gaps.size(), gaps.back());
    return 0;
}
