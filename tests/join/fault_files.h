// A file layer for the engine tests: forwards to the system's, counts what is
// open, and fails what a test arms: the open of chosen paths by error kind, a
// chosen read, the output's flush and the output's close.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "file_io.h"

class TFaultFiles : public TFileLayer {
public:
    int Open = 0;
    std::map<std::string, TOpenError> OpenFailures; // path -> the kind its open fails with
    int ReadsUntilFailure = -1;                     // the read that fails, counted from 1; -1 for none
    bool FailFlush = false;
    bool FailOutputClose = false; // the output is closed, but the close reports a failure
    int Flushes = 0;
    struct TRange {
        int64_t Offset, Count;
    };
    std::vector<TRange> WriteBacks;

    THandle OpenInput(const std::string& Path, TOpenError& Error) override {
        const auto failure = OpenFailures.find(Path);
        if (failure != OpenFailures.end()) {
            Error = failure->second;
            return NoHandle;
        }
        return Opened(TFileLayer::OpenInput(Path, Error));
    }
    THandle CreateOutput(const std::string& Path) override {
        Output = Opened(TFileLayer::CreateOutput(Path));
        return Output;
    }
    int32_t Read(THandle Handle, void* Buffer, int32_t Count) override {
        if (ReadsUntilFailure > 0 && --ReadsUntilFailure == 0)
            return -1;
        return TFileLayer::Read(Handle, Buffer, Count);
    }
    bool Close(THandle Handle) override {
        --Open;
        const bool closed = TFileLayer::Close(Handle);
        return closed && !(FailOutputClose && Handle == Output);
    }
    void StartWriteBack(THandle Handle, int64_t Offset, int64_t Count) override {
        WriteBacks.push_back({Offset, Count});
        TFileLayer::StartWriteBack(Handle, Offset, Count);
    }
    bool Flush(THandle Handle) override {
        ++Flushes;
        return TFileLayer::Flush(Handle) && !FailFlush;
    }

private:
    THandle Output = NoHandle;
    THandle Opened(THandle Handle) {
        Open += Handle != NoHandle;
        return Handle;
    }
};
