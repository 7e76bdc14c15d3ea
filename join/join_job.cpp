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
    NextIndex = 0;
    DataWritten = false;
    ReadFailed = false;
    WriteFailed = false;
    BytesWritten = 0;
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
    if (Files.Write(OutputHandle, Buffer.get(), count) != count)
        WriteFailed = true;
    else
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
        CloseOutput();
        return TStepResult::Finished;
    }
    SourceHandle = Files.OpenInput(List.Item(NextIndex));
    ++NextIndex;
    if (SourceHandle == -1)
        return TStepResult::Continue;
    // The output itself, listed as an input, would feed on what it is given.
    if (Files.SameIdentity(SourceHandle, OutputHandle)) {
        CloseSource();
        return TStepResult::Continue;
    }
    if (DataWritten && Files.Seek(SourceHandle, SkipBytes) != SkipBytes) {
        CloseSource();
        ReadFailed = true;
        return TStepResult::Continue;
    }
    CopyBlock();
    return TStepResult::Continue;
}
