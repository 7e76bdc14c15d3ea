/*
 * Implements the platform's file layer as a thin adapter: each virtual call goes to a File...
 * function of the platform and hands its result back unchanged. The class has no fields, so what a
 * call works on is held by the caller's handles and reference parameters. Error and Kind travel on
 * by address or by reference, so the platform code writes straight into the caller's variables.
 * Callers get the one shared object from SystemFileLayer, and turn the codes it reports into
 * causes or text with the two functions beside it.
 */
#include "file_io.h"

#include <filesystem>
#include <system_error>

#include "os_files.h"

namespace fs = std::filesystem;

namespace {

// Each call passes to the platform's (os_files.h); the one that needs no
// platform call of its own uses the standard library's.
class TSystemFileLayer final : public TFileLayer {
public:
    THandle OpenInput(const std::string& Path, TOpenError& Kind, int& Error) override {
        return FileOpenInput(Path, &Kind, &Error);
    }
    THandle CreateOutput(const std::string& Path, TAccess& Final, int& Error) override {
        return FileCreateOutput(Path, &Final, &Error);
    }
    // Count is 32 bits, so one call moves at most 2147483647 bytes; a longer file takes several,
    // each going on from the position the last one left.
    int32_t Read(THandle Handle, void* Buffer, int32_t Count, int& Error) override {
        return FileRead(Handle, Buffer, Count, &Error);
    }
    int32_t Write(THandle Handle, const void* Buffer, int32_t Count, int& Error) override {
        return FileWrite(Handle, Buffer, Count, &Error);
    }
    int64_t CopyRange(THandle In, THandle Out, int64_t Count, bool& Unsupported, int& Error) override {
        return FileCopyRange(In, Out, Count, Unsupported, &Error);
    }
    int64_t Seek(THandle Handle, int64_t Offset, int& Error) override {
        return FileSeek(Handle, Offset, &Error);
    }
    // Handle comes by value, so the caller's copy keeps its number after the close and must not be
    // used again: POSIX may give that number to the next file opened.
    bool Close(THandle Handle, int& Error) override { return FileClose(Handle, &Error); }
    bool SameIdentity(THandle A, THandle B) override { return FileSameIdentity(A, B); }
    TIdentityResult Identity(const std::string& Path, TFileIdentity& Id) override {
        return FileIdentityOf(Path, Id);
    }
    void Identities(const std::vector<std::string>& Paths, std::vector<TIdentityResult>& Results,
                    std::vector<TFileIdentity>& Ids) override {
        FileIdentities(Paths, Results, Ids);
    }
    // Access is both input and result: passing the same variable for one input after another
    // narrows it further each time.
    bool NarrowAccess(TAccess& Access, THandle Input, THandle Output) override {
        return FileNarrowAccess(Access, Input, Output);
    }
    bool SetAccess(THandle Handle, TAccess Access) override { return FileSetAccess(Handle, Access); }
    void StartWriteBack(THandle Handle, int64_t Offset, int64_t Count) override {
        FileStartWriteBack(Handle, Offset, Count);
    }
    void Reserve(THandle Handle, int64_t Bytes) override { FileReserve(Handle, Bytes); }
    void Unreserve(THandle Handle) override { FileUnreserve(Handle); }
    bool Flush(THandle Handle, int& Error) override { return FileFlush(Handle, &Error); }
    bool IsAt(THandle Handle, const std::string& Path) override { return FileIsAt(Handle, Path); }
    int64_t InputSize(const std::string& Path) override { return FileInputSize(Path); }
    bool IsFolder(const std::string& Path) override { return FileIsFolder(Path); }
    bool SamePath(const std::string& A, const std::string& B) override { return FileSamePath(A, B); }
    TVolumeRoom RoomAt(const std::string& Path) override { return FileRoomAt(Path); }
    THandle OpenUncached(const std::string& Path, TOpenError& Kind, int& Error) override {
        return FileOpenUncached(Path, &Kind, &Error);
    }
    // The trash is in a layer of its own (file_trash.h).
    bool StateOf(THandle Handle, TFileState& State) override { return FileStateOf(Handle, State); }
    bool StateAt(const std::string& Path, TFileState& State, bool& Link) override {
        return FileStateAt(Path, State, Link);
    }
    // Fails for every path and touches nothing, so a caller must be ready for false with the
    // unsupported code.
    bool Trash(const std::string&, int& Error) override {
        Error = FileUnsupportedError();
        return false;
    }

    bool ListMatches(const std::string& Pattern, std::vector<std::string>& Names, int& Error) override {
        return FileListMatches(Pattern, Names, Error);
    }

    // Links are followed, so a link to a folder gives true, while a link to a regular file or to
    // nothing gives false. The ec overload reports failure through the status instead of throwing,
    // and a path that is not found counts as false.
    bool IsOtherThanFile(const std::string& Path) override {
        std::error_code ec;
        const fs::file_status status = fs::status(fs::u8path(Path), ec);
        return fs::exists(status) && !fs::is_regular_file(status);
    }
    bool ListFiles(const std::string& Folder, std::vector<TListedFile>& Files, int& Error) override {
        return FileListFiles(Folder, Files, &Error);
    }
};

} // namespace

TFailureCause FailureCauseOf(int Error) {
    return FileFailureCause(Error);
}
std::string SystemErrorText(int Error) {
    return FileErrorText(Error);
}

// Built on the first call, which C++ makes safe even from several threads at once; callers share
// the object and must not delete it.
TFileLayer& SystemFileLayer() {
    static TSystemFileLayer layer;
    return layer;
}
