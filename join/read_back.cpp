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
    // Written names (when known) and, for a join just written, as long as
    // the Total it wrote.
    bool OpenOutput(const std::string& Output, const TFileIdentity* Written, int64_t Total) {
        TFileIdentity now;
        int asked = 0;
        const TIdentityResult found = IdentityResultOf(Files.Info(Output, asked, TInfoDepth::Identity), now);
        if (found == TIdentityResult::Missing ||
            (found == TIdentityResult::Known && Written != nullptr && !(now == *Written)))
            return Fault(TCheckResult::OutputChanged, -1, 0);
        TOpenError kind = TOpenError::None;
        int error = 0;
        Out.Reset(Files.OpenUncached(Output, kind, error));
        Report.OutputKnown = Out.Get() != NoHandle && Files.StateOf(Out.Get(), Report.Output);
        if (Out.Get() != NoHandle)
            return Written == nullptr || !Report.OutputKnown || Report.Output.Size == Total ||
                   Fault(TCheckResult::OutputChanged, -1, 0);
        return kind == TOpenError::Missing ? Fault(TCheckResult::OutputChanged, -1, 0)
                                           : Fault(TCheckResult::OutputUnreadable, -1, error);
    }

    // Reads the output piece by piece and sets each against what the inputs
    // give, telling Going the bytes checked after each. An output that ends
    // early is Shorter, one that goes on past the join Longer; in Scope
    // Prefix the output past a difference is read on for zeros.
    bool Compare(int64_t Total, const std::function<bool(int64_t Done)>& Going, TCheckScope Scope) {
        const TBlock outBlock = NewBlock();
        const TBlock inBlock = NewBlock();
        int64_t done = 0;
        for (;;) {
            int error = 0;
            const int32_t got = Files.Read(Out.Get(), outBlock.get(), TJoinCheck::Piece, error);
            if (got < 0)
                return Fault(TCheckResult::OutputUnreadable, -1, error);
            // What of this piece the join has; the rest lies past its end.
            const auto joined = static_cast<int32_t>(std::min<int64_t>(got, Total - done));
            if (joined > 0 && !Fill(inBlock.get(), joined))
                return false;
            if (joined > 0 && std::memcmp(outBlock.get(), inBlock.get(), static_cast<size_t>(joined)) != 0) {
                const auto* at = std::mismatch(outBlock.get(), outBlock.get() + joined, inBlock.get()).first;
                const auto from = static_cast<int32_t>(at - outBlock.get());
                Report.ZerosPast = Scope == TCheckScope::Prefix &&
                                   AllZeros(outBlock.get() + from, got - from) &&
                                   (got < TJoinCheck::Piece || ZerosToEnd(outBlock.get()));
                return Located(TCheckResult::Differs, done + from);
            }
            if (got > joined)
                return Located(TCheckResult::Longer, Total);
            done += got;
            if (!Going(done))
                return Fault(TCheckResult::Stopped, -1, 0);
            // A short read is the end of the file; an unbuffered handle takes
            // no read past it, off the sector bounds.
            if (got < TJoinCheck::Piece)
                break;
        }
        return done == Total || Located(TCheckResult::Shorter, done);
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

    // A fault at the output's byte Offset, with the input it lies in (the
    // last that gives data, for the join's end) and where in that input.
    bool Located(TCheckResult Result, int64_t Offset) {
        Report.Offset = Offset;
        int64_t start = 0;
        int owner = -1;
        for (int i = 0; i < Count; ++i) {
            const TJoinedInput& input = Joined[static_cast<size_t>(i)];
            if (input.Bytes == 0)
                continue;
            owner = i;
            if (Offset < start + input.Bytes)
                break;
            start += input.Bytes;
        }
        if (owner >= 0) {
            const TJoinedInput& input = Joined[static_cast<size_t>(owner)];
            Report.InputOffset = TJoinJob::LeadOf(input.Whole) + std::min(Offset - start, input.Bytes);
        }
        return Fault(Result, owner, 0);
    }

    static bool AllZeros(const uint8_t* Bytes, int32_t Count) {
        return std::all_of(Bytes, Bytes + Count, [](uint8_t Byte) { return Byte == 0; });
    }

    // Reads the output on to its end through Block: true when all it holds
    // there is zeros; false also when a read fails.
    bool ZerosToEnd(uint8_t* Block) {
        for (;;) {
            int error = 0;
            const int32_t got = Files.Read(Out.Get(), Block, TJoinCheck::Piece, error);
            if (got < 0 || !AllZeros(Block, got))
                return false;
            if (got < TJoinCheck::Piece)
                return true;
        }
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
};

} // namespace

TJoinCheck::TJoinCheck(TFileLayer& Files) : Files(Files) {}

void TJoinCheck::Follow(const TStepReport& Step, const std::string& Path) {
    if (Step.Kind == TStepKind::EntryTaken) {
        if (Step.Entry == TEntryResult::Joined || Step.Entry == TEntryResult::Empty)
            Joined.push_back({Path, Step.Whole, Step.Kept + Step.Written, TFileState(), false});
    } else if (Step.Kind == TStepKind::BlockCopied && !Joined.empty()) {
        Joined.back().Bytes += Step.Written;
    }
}

namespace {

// The size of the file at Path as an open of it tells, for a file the
// question without an open could not size; -1 when it will not open, with
// what became of it in Result and why in Error.
int64_t SizeByOpening(TFileLayer& Files, const std::string& Path, TEntryResult& Result, int& Error) {
    TOpenError kind = TOpenError::None;
    const THandle handle = Files.OpenInput(Path, kind, Error);
    if (handle == NoHandle) {
        Result = kind == TOpenError::Missing      ? TEntryResult::Missing
                 : kind == TOpenError::NotRegular ? TEntryResult::NotRegular
                                                  : TEntryResult::Unreadable;
        return -1;
    }
    TFileState state;
    const bool known = Files.StateOf(handle, state);
    int unheeded = 0;
    Files.Close(handle, unheeded);
    Result = TEntryResult::Unreadable;
    return known ? state.Size : -1;
}

} // namespace

std::vector<TEntryResult> TJoinCheck::Plan(const std::vector<std::string>& Paths, int& Error) {
    Error = 0;
    std::vector<TEntryResult> results;
    bool dataSeen = false;
    for (const std::string& path : Paths) {
        int asked = 0;
        const TFileInfo info = Files.Info(path, asked, TInfoDepth::Kind);
        TEntryResult result = info.Kind == TFileKind::Missing ? TEntryResult::Missing
                              : info.Kind == TFileKind::Folder || info.Kind == TFileKind::Other
                                  ? TEntryResult::NotRegular
                                  : TEntryResult::Joined;
        int64_t size = info.InputSize();
        int error = 0;
        if (result == TEntryResult::Joined && size < 0)
            size = SizeByOpening(Files, path, result, error);
        if (size >= 0) {
            const bool whole = !dataSeen;
            const int64_t bytes = TJoinJob::Contribution(size, whole);
            dataSeen = dataSeen || bytes > 0;
            Joined.push_back({path, whole, bytes, TFileState(), false});
            result = bytes > 0 ? TEntryResult::Joined : TEntryResult::Empty;
        } else if (result == TEntryResult::Unreadable && Error == 0) {
            Error = error;
        }
        results.push_back(result);
    }
    return results;
}

int64_t TJoinCheck::Total() const {
    int64_t total = 0;
    for (const TJoinedInput& input : Joined)
        total += input.Bytes;
    return total;
}

TCheckReport TJoinCheck::Check(const std::string& Output, const TFileIdentity* Written,
                               const std::function<bool(int64_t Done)>& Going, TCheckScope Scope) {
    TReadBack reader(Files, Joined);
    if (reader.SizesHold() && reader.OpenOutput(Output, Written, Total()) &&
        reader.Compare(Total(), Going, Scope))
        reader.RestHoldsNothing();
    return reader.Report;
}
