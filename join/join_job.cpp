#include "join_job.h"

#include <algorithm>
#include <new>

namespace {

// Blocks start on a page, which the system copies from and to a little faster.
constexpr std::align_val_t PageAlign{4096};

// The owner's permission bits alone.
constexpr TAccess OwnerAccess = 0700;

} // namespace

void TJoinJob::TPageFree::operator()(uint8_t* Block) const {
    ::operator delete[](Block, PageAlign);
}

TJoinJob::TJoinJob(TFileLayer& Files) : Buffer(new (PageAlign) uint8_t[BlockSize + 1]()), Files(Files) {}

TJoinJob::~TJoinJob() {
    CloseSource();
    CloseOutput();
}

bool TJoinJob::Start(const std::string& Path, TMissingEntry Missing) {
    // A second start abandons the running join; its output keeps what it has.
    CloseSource();
    CloseOutput();
    int error = 0;
    OutputHandle = Files.CreateOutput(Path, FinalAccess, error);
    if (OutputHandle == -1) {
        CreateError = error;
        return false;
    }
    Begin(Path, Missing);
    return true;
}

bool TJoinJob::Resume(const std::string& Path, const TFileState& Proven, int64_t Keep,
                      TMissingEntry Missing) {
    CloseSource();
    CloseOutput();
    int error = 0;
    OutputHandle = Files.ResumeOutput(Path, Proven, Keep, FinalAccess, error);
    if (OutputHandle == -1) {
        CreateError = error;
        return false;
    }
    Begin(Path, Missing);
    BytesKept = Keep;
    KeepLeft = Keep;
    return true;
}

void TJoinJob::Begin(const std::string& Path, TMissingEntry Missing) {
    CreateError = 0;
    ReadError = 0;
    WriteError = 0;
    OutputPath = Path;
    MissingEntry = Missing;
    NextIndex = 0;
    DataWritten = false;
    ReadFailed = false;
    WriteFailed = false;
    BytesWritten = 0;
    OutputLost = false;
    Reserved = 0;
    BytesKept = 0;
    KeepLeft = 0;
}

void TJoinJob::Reserve(int64_t Bytes) {
    if (OutputHandle == -1 || Bytes <= 0)
        return;
    Files.Reserve(OutputHandle, Bytes);
    Reserved = Bytes;
}

void TJoinJob::GiveBackRoom() {
    if (Reserved > BytesWritten)
        Files.Unreserve(OutputHandle);
    Reserved = 0;
}

// Each keeps the cause of its first failure since Start.
void TJoinJob::FailRead(int Error) {
    if (!ReadFailed)
        ReadError = Error;
    ReadFailed = true;
}

void TJoinJob::FailWrite(int Error) {
    if (!WriteFailed)
        WriteError = Error;
    WriteFailed = true;
}

// An input is only read, and an abandoned output's close has no one to
// tell: their close errors go unheeded.
void TJoinJob::CloseSource() {
    if (SourceHandle != -1) {
        int unheeded = 0;
        Files.Close(SourceHandle, unheeded);
        SourceHandle = -1;
    }
}

void TJoinJob::CloseOutput() {
    if (OutputHandle != -1) {
        GiveBackRoom();
        int unheeded = 0;
        Files.Close(OutputHandle, unheeded);
        OutputHandle = -1;
    }
}

// The end of a join: "complete" must mean on the disk, under the chosen name.
// Only now may others read it, as far as every input joined lets them; an
// abandoned join leaves its output as private as it was while written.
void TJoinJob::FinishOutput() {
    GiveBackRoom();
    Files.SetAccess(OutputHandle, FinalAccess);
    int error = 0;
    if (!Files.Flush(OutputHandle, error))
        FailWrite(error);
    if (!Files.IsAt(OutputHandle, OutputPath))
        OutputLost = true;
    if (!Files.Close(OutputHandle, error))
        FailWrite(error);
    OutputHandle = -1;
}

// Reads one block of the open input and appends it to the output. Anything
// short of a full block ends the input: end of file, or a failed read.
// Returns the count read, -1 for a failed read.
int32_t TJoinJob::CopyBlock() {
    int error = 0;
    const int32_t count = Files.Read(SourceHandle, Buffer.get(), BlockSize, error);
    if (count != BlockSize)
        CloseSource();
    if (count < 0) {
        FailRead(error);
        return count;
    }
    if (count == 0)
        return count;
    DataWritten = true;
    if (Files.Write(OutputHandle, Buffer.get(), count, error) != count) {
        FailWrite(error);
        return count;
    }
    // Writing the block out now, in the background, keeps the final flush short.
    Files.StartWriteBack(OutputHandle, BytesKept + BytesWritten, count);
    BytesWritten += count;
    LastStep.Written = count;
    return count;
}

// A piece of the open input, copied inside the system. Where that cannot be
// done, or gives nothing (the end of the input, or a system that copies
// nothing), the input goes on through Buffer, which finds out which.
int64_t TJoinJob::CopyPiece() {
    bool unsupported = false;
    int unheeded = 0; // the read that follows tells
    const int64_t count = Files.CopyRange(SourceHandle, OutputHandle, PieceSize, unsupported, unheeded);
    if (count <= 0) {
        InSystem = false;
        return CopyBlock();
    }
    DataWritten = true;
    Files.StartWriteBack(OutputHandle, BytesKept + BytesWritten, count);
    BytesWritten += count;
    LastStep.Written = count;
    return count;
}

int64_t TJoinJob::CopyNext() {
    return PieceSize > 0 && InSystem ? CopyPiece() : CopyBlock();
}

TStepResult TJoinJob::Step(const TInputList& List) {
    PieceSize = 0;
    return Advance(List);
}

TStepResult TJoinJob::StepPiece(const TInputList& List, int64_t Piece) {
    PieceSize = Piece;
    return Advance(List);
}

TStepResult TJoinJob::Advance(const TInputList& List) {
    LastStep = TStepReport();
    if (OutputHandle == -1) {
        LastStep.Kind = TStepKind::Finished;
        return TStepResult::Finished;
    }
    if (SourceHandle != -1) {
        LastStep.Kind = TStepKind::BlockCopied;
        CopyNext();
        return TStepResult::Continue;
    }
    // A resumed join that lost an entry within what it keeps, or whose
    // entries give less than it keeps, has nowhere right to write: it
    // ends, its output as private as it was.
    const bool misplaced = KeepLeft > 0 && (ReadFailed || NextIndex >= List.Count());
    if (misplaced) {
        FailRead(0);
        FinalAccess &= OwnerAccess;
    }
    if (NextIndex >= List.Count() || misplaced) {
        LastStep.Kind = TStepKind::Finished;
        FinishOutput();
        return TStepResult::Finished;
    }
    LastStep.Kind = TStepKind::EntryTaken;
    LastStep.Index = NextIndex;
    LastStep.Entry = TakeEntry(List.Item(NextIndex));
    return TStepResult::Continue;
}

// Opens the entry at NextIndex, moves past it, and copies its first block.
TEntryResult TJoinJob::TakeEntry(const std::string& Path) {
    LastStep.Whole = !DataWritten;
    TOpenError kind = TOpenError::None;
    int error = 0;
    SourceHandle = Files.OpenInput(Path, kind, error);
    ++NextIndex;
    if (SourceHandle == -1) {
        switch (kind) {
        case TOpenError::Missing:
            if (MissingEntry == TMissingEntry::Skipped)
                return TEntryResult::Missing;
            // It was there at the start: "no such file" would read as a
            // missing folder, so no cause is told.
            FailRead(0);
            return TEntryResult::Gone;
        // Passed over on purpose: there is nothing to join.
        case TOpenError::NotRegular:
            return TEntryResult::NotRegular;
        case TOpenError::OwnOutput:
            return TEntryResult::Output;
        // A file that is there but refused leaves the join incomplete.
        case TOpenError::None:
        case TOpenError::Unreadable:
            break;
        }
        FailRead(error);
        return TEntryResult::Unreadable;
    }
    // The output itself, listed as an input, would feed on what it is given.
    if (Files.SameIdentity(SourceHandle, OutputHandle)) {
        CloseSource();
        return TEntryResult::Output;
    }
    // What a private recording is joined into stays private; an input
    // whose access cannot be told may be as private as can be.
    if (!Files.NarrowAccess(FinalAccess, SourceHandle, OutputHandle))
        FinalAccess &= OwnerAccess;
    const int64_t lead = LeadOf(!DataWritten);
    // What a resumed output holds of this entry is passed over.
    TFileState state;
    if (KeepLeft > 0 && !Files.StateOf(SourceHandle, state)) {
        CloseSource();
        FailRead(0);
        return TEntryResult::ReadFailed;
    }
    const int64_t kept = KeepLeft > 0 ? std::min(KeepLeft, Contribution(state.Size, !DataWritten)) : 0;
    if (lead + kept > 0 && Files.Seek(SourceHandle, lead + kept, error) != lead + kept) {
        CloseSource();
        FailRead(error);
        return TEntryResult::ReadFailed;
    }
    KeepLeft -= kept;
    LastStep.Kept = kept;
    DataWritten = DataWritten || kept > 0;
    InSystem = true;
    const int64_t count = CopyNext();
    return count < 0                 ? TEntryResult::ReadFailed
           : count == 0 && kept == 0 ? TEntryResult::Empty
                                     : TEntryResult::Joined;
}

bool TJoinJob::WouldFinish(const TInputList& List) const {
    return OutputHandle != -1 && SourceHandle == -1 && NextIndex >= List.Count();
}

TJoinOutcome TJoinJob::Outcome() const {
    if (OutputLost)
        return TJoinOutcome::OutputLost;
    if (WriteFailed)
        return TJoinOutcome::WriteFailed;
    if (ReadFailed)
        return TJoinOutcome::ReadFailed;
    if (BytesKept + BytesWritten == 0)
        return TJoinOutcome::NothingJoined;
    return TJoinOutcome::Complete;
}
