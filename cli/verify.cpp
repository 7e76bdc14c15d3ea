#include "verify.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

static_assert(TJoinCheck::Piece % UncachedAlign == 0, "unbuffered reads need whole sectors");
static_assert(UncachedAlign == 4096, "blocks are freed as the job frees its page-aligned buffer");

using TBlock = std::unique_ptr<uint8_t[], TJoinJob::TPageFree>;

TBlock NewBlock() {
    return TBlock(new (std::align_val_t{UncachedAlign}) uint8_t[TJoinCheck::Piece]);
}

// Where an input's bytes in the output start in the input: the join's rule.
int64_t LeadOf(const TJoinedInput& Input) {
    return Input.Whole ? 0 : TJoinJob::SkipBytes;
}

// A handle closed when it goes.
class THeld {
public:
    explicit THeld(TFileLayer& Files) : Files(Files) {}
    ~THeld() { Reset(NoHandle); }
    THeld(const THeld&) = delete;
    THeld& operator=(const THeld&) = delete;
    void Reset(THandle Handle) {
        int error = 0;
        if (Held != NoHandle)
            Files.Close(Held, error);
        Held = Handle;
    }
    THandle Get() const { return Held; }

private:
    TFileLayer& Files;
    THandle Held = NoHandle;
};

} // namespace

TJoinCheck::TJoinCheck(TFileLayer& Files) : Files(Files) {}

void TJoinCheck::Follow(const TStepReport& Step, const std::string& Path) {
    if (Step.Kind == TStepKind::EntryTaken) {
        if (Step.Entry == TEntryResult::Joined || Step.Entry == TEntryResult::Empty)
            Joined.push_back({Path, Step.Whole, Step.Written, TFileState(), false});
    } else if (Step.Kind == TStepKind::BlockCopied && !Joined.empty()) {
        Joined.back().Bytes += Step.Written;
    }
}

int64_t TJoinCheck::Total() const {
    int64_t total = 0;
    for (const TJoinedInput& input : Joined)
        total += input.Bytes;
    return total;
}

TCheckReport TJoinCheck::Check(const std::string& Output, const TFileIdentity* Written,
                               const std::function<bool(int64_t Done)>& Going) {
    TCheckReport report;
    auto fault = [&](TCheckResult Result, int Input, int Error) {
        report.Result = Result;
        report.Input = Input;
        report.Error = Error;
        return report;
    };
    const int count = static_cast<int>(Joined.size());
    // Sizes first: an input cut short or grown since is told at once, not
    // once the output has been read up to it.
    for (int i = 0; i < count; ++i) {
        const TJoinedInput& input = Joined[static_cast<size_t>(i)];
        int asked = 0;
        const int64_t size = Files.Info(input.Path, asked).InputSize();
        if (size >= 0 && std::max<int64_t>(0, size - LeadOf(input)) != input.Bytes)
            return fault(TCheckResult::InputChanged, i, 0);
    }
    TFileIdentity now;
    int asked = 0;
    const TIdentityResult found = IdentityResultOf(Files.Info(Output, asked), now);
    if (found == TIdentityResult::Missing ||
        (found == TIdentityResult::Known && Written != nullptr && !(now == *Written)))
        return fault(TCheckResult::OutputChanged, -1, 0);
    TOpenError kind = TOpenError::None;
    int error = 0;
    THeld out(Files);
    out.Reset(Files.OpenUncached(Output, kind, error));
    if (out.Get() == NoHandle) {
        return kind == TOpenError::Missing ? fault(TCheckResult::OutputChanged, -1, 0)
                                           : fault(TCheckResult::OutputUnreadable, -1, error);
    }

    // The inputs' side: the one open, and what is left of it to read.
    THeld in(Files);
    int current = -1;
    int64_t left = 0;
    // Opens the next input at the first byte it gave. False with the
    // report filled when it cannot.
    auto openNext = [&]() {
        ++current;
        TJoinedInput& input = Joined[static_cast<size_t>(current)];
        TOpenError openKind = TOpenError::None;
        in.Reset(Files.OpenInput(input.Path, openKind, error));
        // Asked before the first read: a change made while it is read moves
        // the change time past what is kept here.
        input.CheckedKnown = in.Get() != NoHandle && Files.StateOf(in.Get(), input.Checked);
        if (in.Get() == NoHandle) {
            fault(openKind == TOpenError::Missing ? TCheckResult::InputGone : TCheckResult::InputUnreadable,
                  current, openKind == TOpenError::Missing ? 0 : error);
            return false;
        }
        if (LeadOf(input) > 0 && Files.Seek(in.Get(), LeadOf(input), error) != LeadOf(input)) {
            fault(TCheckResult::InputUnreadable, current, error);
            return false;
        }
        left = input.Bytes;
        return true;
    };
    // Checks that the open input ends where it should. False with the
    // report filled when it holds more, or cannot be read.
    auto atEnd = [&]() {
        if (current < 0)
            return true;
        uint8_t byte;
        const int32_t got = Files.Read(in.Get(), &byte, 1, error);
        if (got < 0) {
            fault(TCheckResult::InputUnreadable, current, error);
            return false;
        }
        if (got > 0) {
            fault(TCheckResult::InputChanged, current, 0);
            return false;
        }
        return true;
    };
    // Fills Block with the next Count bytes the inputs give.
    auto fill = [&](uint8_t* Block, int32_t Count) {
        int32_t filled = 0;
        while (filled < Count) {
            // The bytes asked for are no more than the inputs added, so
            // one that added some is still to come.
            if (left == 0) {
                if (!atEnd() || !openNext())
                    return false;
                continue;
            }
            const auto want = static_cast<int32_t>(std::min<int64_t>(left, Count - filled));
            const int32_t got = Files.Read(in.Get(), Block + filled, want, error);
            if (got < 0) {
                fault(TCheckResult::InputUnreadable, current, error);
                return false;
            }
            if (got < want) {
                fault(TCheckResult::InputChanged, current, 0);
                return false;
            }
            filled += got;
            left -= got;
        }
        return true;
    };
    // The input that gave the output's byte at Offset.
    auto ownerOf = [&](int64_t Offset) {
        int64_t start = 0;
        for (int i = 0; i < count; ++i) {
            start += Joined[static_cast<size_t>(i)].Bytes;
            if (Offset < start)
                return i;
        }
        return count - 1;
    };

    const TBlock outBlock = NewBlock();
    const TBlock inBlock = NewBlock();
    const int64_t total = Total();
    int64_t done = 0;
    for (;;) {
        const int32_t got = Files.Read(out.Get(), outBlock.get(), Piece, error);
        if (got < 0)
            return fault(TCheckResult::OutputUnreadable, -1, error);
        if (got != std::min<int64_t>(Piece, total - done))
            return fault(TCheckResult::OutputChanged, -1, 0);
        if (got == 0)
            break;
        if (!fill(inBlock.get(), got))
            return report;
        if (std::memcmp(outBlock.get(), inBlock.get(), static_cast<size_t>(got)) != 0) {
            const auto* at = std::mismatch(outBlock.get(), outBlock.get() + got, inBlock.get()).first;
            report.Offset = done + (at - outBlock.get());
            return fault(TCheckResult::Differs, ownerOf(report.Offset), 0);
        }
        done += got;
        if (!Going(done))
            return fault(TCheckResult::Stopped, -1, 0);
        // A short read is the end of the file; an unbuffered handle takes
        // no read past it, off the sector bounds.
        if (got < Piece)
            break;
    }
    // The last input read holds nothing more, nor do those after it, which
    // added nothing.
    if (!atEnd())
        return report;
    while (current + 1 < count)
        if (!openNext() || !atEnd())
            break;
    return report;
}
