#include "file_io.h"

#include <filesystem>
#include <system_error>

#include "os_files.h"

namespace fs = std::filesystem;

THandle TFileLayer::OpenInput(const std::string& Path, TOpenError& Error) {
    return FileOpenInput(Path, &Error);
}
THandle TFileLayer::CreateOutput(const std::string& Path, TAccess& Final) {
    return FileCreateOutput(Path, &Final);
}
int32_t TFileLayer::Read(THandle Handle, void* Buffer, int32_t Count) {
    return FileRead(Handle, Buffer, Count);
}
int32_t TFileLayer::Write(THandle Handle, const void* Buffer, int32_t Count) {
    return FileWrite(Handle, Buffer, Count);
}
int64_t TFileLayer::CopyRange(THandle In, THandle Out, int64_t Count, bool& Unsupported) {
    return FileCopyRange(In, Out, Count, Unsupported);
}
int64_t TFileLayer::Seek(THandle Handle, int64_t Offset) {
    return FileSeek(Handle, Offset);
}
bool TFileLayer::Close(THandle Handle) {
    return FileClose(Handle);
}
bool TFileLayer::SameIdentity(THandle A, THandle B) {
    return FileSameIdentity(A, B);
}
TIdentityResult TFileLayer::Identity(const std::string& Path, TFileIdentity& Id) {
    return FileIdentityOf(Path, Id);
}
void TFileLayer::Identities(const std::vector<std::string>& Paths, std::vector<TIdentityResult>& Results,
                            std::vector<TFileIdentity>& Ids) {
    FileIdentities(Paths, Results, Ids);
}
bool TFileLayer::NarrowAccess(TAccess& Access, THandle Input) {
    return FileNarrowAccess(Access, Input);
}
bool TFileLayer::SetAccess(THandle Handle, TAccess Access) {
    return FileSetAccess(Handle, Access);
}
void TFileLayer::StartWriteBack(THandle Handle, int64_t Offset, int64_t Count) {
    FileStartWriteBack(Handle, Offset, Count);
}
void TFileLayer::Reserve(THandle Handle, int64_t Bytes) {
    FileReserve(Handle, Bytes);
}
void TFileLayer::Unreserve(THandle Handle) {
    FileUnreserve(Handle);
}
bool TFileLayer::Flush(THandle Handle) {
    return FileFlush(Handle);
}
bool TFileLayer::IsAt(THandle Handle, const std::string& Path) {
    return FileIsAt(Handle, Path);
}
int64_t TFileLayer::InputSize(const std::string& Path) {
    return FileInputSize(Path);
}
bool TFileLayer::IsFolder(const std::string& Path) {
    return FileIsFolder(Path);
}
bool TFileLayer::SamePath(const std::string& A, const std::string& B) {
    return FileSamePath(A, B);
}

int TFileLayer::LastError() {
    return FileLastError();
}

TFailureCause FailureCauseOf(int Error) {
    return FileFailureCause(Error);
}
std::string SystemErrorText(int Error) {
    return FileErrorText(Error);
}

bool TFileLayer::IsOtherThanFile(const std::string& Path) {
    std::error_code ec;
    const fs::file_status status = fs::status(fs::u8path(Path), ec);
    return fs::exists(status) && !fs::is_regular_file(status);
}

bool TFileLayer::ListFiles(const std::string& Folder, std::vector<std::string>& Paths) {
    std::error_code ec;
    std::vector<std::string> found;
    fs::directory_iterator it(fs::u8path(Folder), ec);
    if (ec)
        return false;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        std::error_code statusError;
        if (it->is_regular_file(statusError))
            found.push_back(it->path().u8string());
    }
    if (ec)
        return false;
    Paths.insert(Paths.end(), found.begin(), found.end());
    return true;
}

TFileLayer& SystemFileLayer() {
    static TFileLayer layer;
    return layer;
}
