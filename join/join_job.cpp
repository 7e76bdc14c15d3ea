#include "join_job.h"

TJoinJob::TJoinJob(TFileLayer& Files) : Buffer(new uint8_t[BlockSize + 1]()), Files(Files) {}

TJoinJob::~TJoinJob() {
    CloseSource();
    CloseOutput();
}

bool TJoinJob::Start(const std::string& Path) {
    // A second start abandons the running join; its output keeps what it has.
    CloseSource();
    CloseOutput();
    OutputHandle = Files.CreateOutput(Path);
    if (OutputHandle == -1)
        return false;
    OutputPath = Path;
    NextIndex = 0;
    DataWritten = false;
    ReadFailed = false;
    WriteFailed = false;
    BytesWritten = 0;
    OutputLost = false;
    return true;
}

void TJoinJob::CloseSource() {
    if (SourceHandle != -1) {
        Files.Close(SourceHandle);
        SourceHandle = -1;
    }
}

void TJoinJob::CloseOutput() {
    if (OutputHandle != -1) {
        Files.Close(OutputHandle);
        OutputHandle = -1;
    }
}

// The end of a join: "complete" must mean on the disk, under the chosen name.
void TJoinJob::FinishOutput() {
    if (!Files.Flush(OutputHandle))
        WriteFailed = true;
    if (!Files.IsAt(OutputHandle, OutputPath))
        OutputLost = true;
    if (!Files.Close(OutputHandle))
        WriteFailed = true;
    OutputHandle = -1;
}

// Reads one block of the open input and appends it to the output. Anything
// short of a full block ends the input: end of file, or a failed read.
void TJoinJob::CopyBlock() {
    const int32_t count = Files.Read(SourceHandle, Buffer.get(), BlockSize);
    if (count != BlockSize)
        CloseSource();
    if (count < 0) {
        ReadFailed = true;
        return;
    }
    if (count == 0)
        return;
    DataWritten = true;
    if (Files.Write(OutputHandle, Buffer.get(), count) != count) {
        WriteFailed = true;
        return;
    }
    // Writing the block out now, in the background, keeps the final flush short.
    Files.StartWriteBack(OutputHandle, BytesWritten, count);
    BytesWritten += count;
}

TStepResult TJoinJob::Step(const TInputList& List) {
    if (OutputHandle == -1)
        return TStepResult::Finished;
    if (SourceHandle != -1) {
        CopyBlock();
        return TStepResult::Continue;
    }
    if (NextIndex >= List.Count()) {
        FinishOutput();
        return TStepResult::Finished;
    }
    TOpenError error = TOpenError::None;
    SourceHandle = Files.OpenInput(List.Item(NextIndex), error);
    ++NextIndex;
    if (SourceHandle == -1) {
        // Missing entries are passed over on purpose; a file that is there
        // but refused leaves the join incomplete.
        if (error != TOpenError::Missing && error != TOpenError::NotRegular && error != TOpenError::OwnOutput)
            ReadFailed = true;
        return TStepResult::Continue;
    }
    // The output itself, listed as an input, would feed on what it is given.
    if (Files.SameIdentity(SourceHandle, OutputHandle)) {
        CloseSource();
        return TStepResult::Continue;
    }
    // What a private recording is joined into stays private.
    Files.NarrowAccess(OutputHandle, SourceHandle);
    if (DataWritten && Files.Seek(SourceHandle, SkipBytes) != SkipBytes) {
        CloseSource();
        ReadFailed = true;
        return TStepResult::Continue;
    }
    CopyBlock();
    return TStepResult::Continue;
}

TJoinOutcome TJoinJob::Outcome() const {
    if (OutputLost)
        return TJoinOutcome::OutputLost;
    if (WriteFailed)
        return TJoinOutcome::WriteFailed;
    if (ReadFailed)
        return TJoinOutcome::ReadFailed;
    if (BytesWritten == 0)
        return TJoinOutcome::NothingJoined;
    return TJoinOutcome::Complete;
}
