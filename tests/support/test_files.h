// Scratch files for the engine tests: a private folder, patterned contents
// that show misordered or misplaced bytes, and a plain input list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "file_io.h"
#include "join_job.h"
#include "pattern.h"

namespace fs = std::filesystem;

// Paths travel through these helpers as UTF-8 strings. u8path keeps names outside ASCII intact on
// Windows, where a plain narrow string would be read in the system code page.
inline fs::path PathOf(const std::string& Utf8) {
    return fs::u8path(Utf8);
}

// Replaces what the file held. A failed open or write is not reported, so it shows only when the
// file is read or measured later.
inline void WriteFile(const std::string& Path, const TBytes& Bytes) {
    std::ofstream out(PathOf(Path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

// A file that cannot be opened reads as empty, just like one of no bytes; SizeOf tells them apart,
// with -1 against 0.
inline TBytes ReadFile(const std::string& Path) {
    std::ifstream in(PathOf(Path), std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline int64_t SizeOf(const std::string& Path) {
    std::error_code ec;
    const auto size = fs::file_size(PathOf(Path), ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

// Adds From's bytes from Offset on: 10 bytes with Offset 4 add the last 6. An Offset at or past
// the end adds nothing. To and From must be different vectors, since insert may not take a range
// of its own vector.
inline void Append(TBytes& To, const TBytes& From, size_t Offset) {
    if (Offset < From.size())
        To.insert(To.end(), From.begin() + static_cast<std::ptrdiff_t>(Offset), From.end());
}

// The folder lives as long as the object, so files in it must be closed before it goes; Windows
// refuses to delete most open files.
class TTempDir {
public:
    TTempDir() {
        std::random_device rd;
        // The random number keeps test programs running at once out of each other's folders.
        Dir = fs::temp_directory_path() / ("recjoin-test-" + std::to_string(rd()));
        fs::create_directories(Dir);
    }
    ~TTempDir() {
        // With an error code remove_all reports failure instead of throwing, which in a destructor
        // would end the program.
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    std::string operator/(const std::string& Name) const { return (Dir / fs::u8path(Name)).u8string(); }
    fs::path Dir;
};

class TVectorList : public TInputList {
public:
    std::vector<std::string> Items;
    int Count() const override { return static_cast<int>(Items.size()); }
    // at() throws on an index out of range, so a bad one from the job fails the test.
    std::string Item(int Index) const override { return Items.at(static_cast<size_t>(Index)); }
};

// Steps until Finished; returns the number of calls, or -1 past Limit.
inline int RunToEnd(TJoinJob& Job, const TInputList& List, int Limit = 1000) {
    // The finishing call counts too: a job that finishes on its first Step gives 1.
    for (int calls = 1; calls <= Limit; ++calls)
        if (Job.Step(List) == TStepResult::Finished)
            return calls;
    return -1;
}

// The system's file layer for tests that look at no failure's cause: each
// call as the layer's, its Error, Kind and Final dropped.
namespace Sys {
inline THandle OpenInput(const std::string& Path) {
    TOpenError kind = TOpenError::None;
    int error = 0;
    return SystemFileLayer().OpenInput(Path, kind, error);
}
inline THandle CreateOutput(const std::string& Path) {
    TAccess final = 0;
    int error = 0;
    return SystemFileLayer().CreateOutput(Path, final, error);
}
inline int32_t Read(THandle Handle, void* Buffer, int32_t Count) {
    int error = 0;
    return SystemFileLayer().Read(Handle, Buffer, Count, error);
}
inline int32_t Write(THandle Handle, const void* Buffer, int32_t Count) {
    int error = 0;
    return SystemFileLayer().Write(Handle, Buffer, Count, error);
}
inline int64_t Seek(THandle Handle, int64_t Offset) {
    int error = 0;
    return SystemFileLayer().Seek(Handle, Offset, error);
}
inline bool Flush(THandle Handle) {
    int error = 0;
    return SystemFileLayer().Flush(Handle, error);
}
inline bool Close(THandle Handle) {
    int error = 0;
    return SystemFileLayer().Close(Handle, error);
}
inline TFileInfo Info(const std::string& Path, TInfoDepth Depth = TInfoDepth::Identity) {
    int error = 0;
    return SystemFileLayer().Info(Path, error, Depth);
}
} // namespace Sys
