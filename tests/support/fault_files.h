// The one fault-injecting file layer of every test program and bench: passes
// each call to the system's layer, counts the handles it has open, and fails
// the calls a test names.
#pragma once

#include <set>
#include <string>

#include "file_io.h"

class TFaultFiles : public TFileLayer {
public:
    int Open = 0;      // handles opened through this layer and not yet closed
    int FailRead = 0;  // the read that fails, counted from 1; 0 for none
    int FailWrite = 0; // the write that fails, counted from 1; 0 for none
    int Reads = 0;
    int Writes = 0;
    // Files that exist but will not open for reading, as without permission.
    std::set<std::string> Unreadable;

    THandle OpenInput(const std::string& Path) override {
        return Unreadable.count(Path) != 0 ? NoHandle : Opened(TFileLayer::OpenInput(Path));
    }
    THandle CreateOutput(const std::string& Path) override { return Opened(TFileLayer::CreateOutput(Path)); }
    int32_t Read(THandle Handle, void* Buffer, int32_t Count) override {
        return ++Reads == FailRead ? -1 : TFileLayer::Read(Handle, Buffer, Count);
    }
    int32_t Write(THandle Handle, const void* Buffer, int32_t Count) override {
        return ++Writes == FailWrite ? -1 : TFileLayer::Write(Handle, Buffer, Count);
    }
    void Close(THandle Handle) override {
        if (Handle != NoHandle)
            --Open;
        TFileLayer::Close(Handle);
    }
    int64_t InputSize(const std::string& Path) override {
        return Unreadable.count(Path) != 0 ? -1 : TFileLayer::InputSize(Path);
    }

private:
    THandle Opened(THandle Handle) {
        Open += Handle != NoHandle;
        return Handle;
    }
};
