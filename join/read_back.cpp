#include "read_back.h"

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

// One reading back of a join: the output from the disk against its inputs,
// one open at a time. Each step returns false with Report filled when it
// finds a fault, and the reading ends there.
class TReadBack {
public:
    TReadBack(TFileLayer& Files, std::vector<TJoinedInput>& Joined)
        : Files(Files), Joined(Joined), Count(static_cast<int>(Joined.size())), Out(Files), In(Files) {}

    TCheckReport Report;

    // Sizes first: an input cut short or grown since is told at once, not
    // once the output has been read up to it.
    bool SizesHold() {
        for (int i = 0; i < Count; ++i) {
            const TJoinedInput& input = Joined[static_cast<size_t>(i)];
            int asked = 0;
            const int64_t size = Files.Info(input.Path, asked, TInfoDepth::Kind).InputSize();
            if (size >= 0 && TJoinJob::Contribution(size, input.Whole) != input.Bytes)
                return Fault(TCheckResult::InputChanged, i, 0);
        }
        return true;
    }

    // Opens the output at Output past the cache, while it is still the file
    // Written names (when known).
    bool OpenOutput(const std::string& Output, const TFileIdentity* Written) {
        TFileIdentity now;
        int asked = 0;
        const TIdentityResult found = IdentityResultOf(Files.Info(Output, asked, TInfoDepth::Identity), now);
        if (found == TIdentityResult::Missing ||
            (found == TIdentityResult::Known && Written != nullptr && !(now == *Written)))
            return Fault(TCheckResult::OutputChanged, -1, 0);
        TOpenError kind = TOpenError::None;
        int error = 0;
        Out.Reset(Files.OpenUncached(Output, kind, error));
        if (Out.Get() != NoHandle)
            return true;
        return kind == TOpenError::Missing ? Fault(TCheckResult::OutputChanged, -1, 0)
                                           : Fault(TCheckResult::OutputUnreadable, -1, error);
    }

    // Reads the output piece by piece and sets each against what the inputs
    // give, telling Going the bytes checked after each.
    bool Compare(int64_t Total, const std::function<bool(int64_t Done)>& Going) {
        const TBlock outBlock = NewBlock();
        const TBlock inBlock = NewBlock();
        int64_t done = 0;
        for (;;) {
            int error = 0;
            const int32_t got = Files.Read(Out.Get(), outBlock.get(), TJoinCheck::Piece, error);
            if (got < 0)
                return Fault(TCheckResult::OutputUnreadable, -1, error);
            if (got != std::min<int64_t>(TJoinCheck::Piece, Total - done))
                return Fault(TCheckResult::OutputChanged, -1, 0);
            if (got == 0)
                return true;
            if (!Fill(inBlock.get(), got))
                return false;
            if (std::memcmp(outBlock.get(), inBlock.get(), static_cast<size_t>(got)) != 0) {
                const auto* at = std::mismatch(outBlock.get(), outBlock.get() + got, inBlock.get()).first;
                Report.Offset = done + (at - outBlock.get());
                return Fault(TCheckResult::Differs, OwnerOf(Report.Offset), 0);
            }
            done += got;
            if (!Going(done))
                return Fault(TCheckResult::Stopped, -1, 0);
            // A short read is the end of the file; an unbuffered handle takes
            // no read past it, off the sector bounds.
            if (got < TJoinCheck::Piece)
                return true;
        }
    }

    // The last input read holds nothing more, nor do those after it, which
    // added nothing.
    bool RestHoldsNothing() {
        if (!AtEnd())
            return false;
        while (Current + 1 < Count)
            if (!OpenNext() || !AtEnd())
                return false;
        return true;
    }

private:
    TFileLayer& Files;
    std::vector<TJoinedInput>& Joined;
    const int Count;
    THeld Out;
    // The inputs' side: the one open, and what is left of it to read.
    THeld In;
    int Current = -1;
    int64_t Left = 0;

    bool Fault(TCheckResult Result, int Input, int Error) {
        Report.Result = Result;
        Report.Input = Input;
        Report.Error = Error;
        return false;
    }

    // Opens the next input at the first byte it gave.
    bool OpenNext() {
        ++Current;
        TJoinedInput& input = Joined[static_cast<size_t>(Current)];
        TOpenError kind = TOpenError::None;
        int error = 0;
        In.Reset(Files.OpenInput(input.Path, kind, error));
        // Asked before the first read: a change made while it is read moves
        // the change time past what is kept here.
        input.CheckedKnown = In.Get() != NoHandle && Files.StateOf(In.Get(), input.Checked);
        if (In.Get() == NoHandle)
            return kind == TOpenError::Missing ? Fault(TCheckResult::InputGone, Current, 0)
                                               : Fault(TCheckResult::InputUnreadable, Current, error);
        const int64_t lead = TJoinJob::LeadOf(input.Whole);
        if (lead > 0 && Files.Seek(In.Get(), lead, error) != lead)
            return Fault(TCheckResult::InputUnreadable, Current, error);
        Left = input.Bytes;
        return true;
    }

    // Checks that the open input ends where it should: it holds no more
    // than it gave.
    bool AtEnd() {
        if (Current < 0)
            return true;
        uint8_t byte;
        int error = 0;
        const int32_t got = Files.Read(In.Get(), &byte, 1, error);
        if (got < 0)
            return Fault(TCheckResult::InputUnreadable, Current, error);
        if (got > 0)
            return Fault(TCheckResult::InputChanged, Current, 0);
        return true;
    }

    // Fills Block with the next Count bytes the inputs give.
    bool Fill(uint8_t* Block, int32_t Wanted) {
        int32_t filled = 0;
        while (filled < Wanted) {
            // The bytes asked for are no more than the inputs added, so one
            // that added some is still to come.
            if (Left == 0) {
                if (!AtEnd() || !OpenNext())
                    return false;
                continue;
            }
            const auto want = static_cast<int32_t>(std::min<int64_t>(Left, Wanted - filled));
            int error = 0;
            const int32_t got = Files.Read(In.Get(), Block + filled, want, error);
            if (got < 0)
                return Fault(TCheckResult::InputUnreadable, Current, error);
            if (got < want)
                return Fault(TCheckResult::InputChanged, Current, 0);
            filled += got;
            Left -= got;
        }
        return true;
    }

    // The input that gave the output's byte at Offset.
    int OwnerOf(int64_t Offset) const {
        int64_t start = 0;
        for (int i = 0; i < Count; ++i) {
            start += Joined[static_cast<size_t>(i)].Bytes;
            if (Offset < start)
                return i;
        }
        return Count - 1;
    }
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
    TReadBack reader(Files, Joined);
    if (reader.SizesHold() && reader.OpenOutput(Output, Written) && reader.Compare(Total(), Going))
        reader.RestHoldsNothing();
    return reader.Report;
}
