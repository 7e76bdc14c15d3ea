// The file layer on Windows: the wide-character Win32 calls, reached from
// UTF-8 paths so that names outside any one ANSI code page work.
#include "os_files.h"
#include "path_names.h"
#include "utf16.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

// Converts a UTF-8 path to UTF-16. Returns false for an empty path, a path
// that is not valid UTF-8, or one holding a NUL.
bool WidePath(const std::string& Path, std::wstring& Wide) {
    return !Path.empty() && Path.find('\0') == std::string::npos && ToUtf16(Path, Wide);
}

// A file open through the layer: the system's handle and what the layer
// keeps of it, from its open to its close.
struct TOpenFile {
    HANDLE Native = INVALID_HANDLE_VALUE;
    // Opened unbuffered, so reads stay on sector bounds: past a short read
    // at the end of the file, no further read is made.
    bool Uncached = false;
    // An output of this process. Held unshared, listed as an input it fails
    // to open by sharing; this tells that apart from a file that some other
    // program holds.
    bool Output = false;
};

// The open files by handle, as a descriptor table: handle N is entry N.
// Its blocks are made as they are needed and kept to the end, so that a
// read or a write finds its file without a lock; only opens and closes,
// which hand out and take back the numbers, take one.
class TOpenFiles {
public:
    // The handle File is open under, or NoHandle when every number is taken.
    THandle Add(const TOpenFile& File) {
        const std::lock_guard<std::mutex> held(Lock);
        THandle handle = NoHandle;
        if (!Free.empty()) {
            handle = Free.back();
            Free.pop_back();
        } else if (Next < BlockSize * BlockCount) {
            if (Blocks[Next / BlockSize].load(std::memory_order_relaxed) == nullptr)
                Blocks[Next / BlockSize].store(new TOpenFile[BlockSize], std::memory_order_release);
            handle = Next++;
        }
        if (handle != NoHandle)
            *Entry(handle) = File;
        return handle;
    }

    // The file open under Handle, or nullptr for none.
    TOpenFile* At(THandle Handle) const {
        if (Handle < 0 || Handle >= BlockSize * BlockCount)
            return nullptr;
        TOpenFile* file = Entry(Handle);
        return file != nullptr && file->Native != INVALID_HANDLE_VALUE ? file : nullptr;
    }

    // Gives Handle's number back, its file closed.
    void Remove(THandle Handle) {
        const std::lock_guard<std::mutex> held(Lock);
        *Entry(Handle) = TOpenFile();
        Free.push_back(Handle);
    }

    // True when Found holds for the handle of an output open here.
    bool AnyOutput(const std::function<bool(HANDLE)>& Found) {
        const std::lock_guard<std::mutex> held(Lock);
        for (THandle handle = 0; handle < Next; ++handle) {
            const TOpenFile* file = Entry(handle);
            if (file->Output && Found(file->Native))
                return true;
        }
        return false;
    }

private:
    static constexpr THandle BlockSize = 1024;
    static constexpr THandle BlockCount = 4096;

    TOpenFile* Entry(THandle Handle) const {
        TOpenFile* block = Blocks[Handle / BlockSize].load(std::memory_order_acquire);
        return block != nullptr ? block + Handle % BlockSize : nullptr;
    }

    std::mutex Lock;
    std::atomic<TOpenFile*> Blocks[BlockCount] = {};
    std::vector<THandle> Free;
    THandle Next = 0;
};

TOpenFiles& OpenFiles() {
    static TOpenFiles* files = new TOpenFiles; // used to the very end: never freed
    return *files;
}

// The system's handle of the file open under Handle, or
// INVALID_HANDLE_VALUE for none.
HANDLE NativeOf(THandle Handle) {
    const TOpenFile* file = OpenFiles().At(Handle);
    return file != nullptr ? file->Native : INVALID_HANDLE_VALUE;
}

bool SameFile(HANDLE A, HANDLE B) {
    BY_HANDLE_FILE_INFORMATION a;
    BY_HANDLE_FILE_INFORMATION b;
    return GetFileInformationByHandle(A, &a) && GetFileInformationByHandle(B, &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// A handle that only asks about Path: no access to the data, so no sharing
// mode stands in its way, and directories open too.
HANDLE OpenForQuery(const std::wstring& Path) {
    return CreateFileW(Path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IsHeldOutput(const std::wstring& Path) {
    HANDLE query = OpenForQuery(Path);
    if (query == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool held = OpenFiles().AnyOutput([&](HANDLE Output) { return SameFile(query, Output); });
    CloseHandle(query);
    return held;
}

// Errors of a path that names nothing. A name past the length limit is not
// among them: the file may well be there.
bool IsMissingError(DWORD Error) {
    switch (Error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME:
        return true;
    default:
        return false;
    }
}

// Sorts a failed CreateFileW of Path by its last error.
TOpenError OpenErrorOf(const std::wstring& Path, DWORD Error) {
    if (IsMissingError(Error)) {
        return TOpenError::Missing;
    }
    switch (Error) {
    case ERROR_PIPE_BUSY:
        return TOpenError::NotRegular;
    case ERROR_ACCESS_DENIED: {
        // What a directory opened without backup semantics reports.
        const DWORD attributes = GetFileAttributesW(Path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return TOpenError::NotRegular;
        }
        return TOpenError::Unreadable;
    }
    case ERROR_SHARING_VIOLATION:
        return IsHeldOutput(Path) ? TOpenError::OwnOutput : TOpenError::Unreadable;
    default:
        return TOpenError::Unreadable;
    }
}

// Puts Code in Error, as the layer gives causes.
void Report(int& Error, DWORD Code) {
    Error = static_cast<int>(Code);
}

// Takes Native into the table of open files. Closes it and fails with
// ERROR_TOO_MANY_OPEN_FILES when no number is left.
THandle Opened(HANDLE Native, const TOpenFile& File, int& Error) {
    TOpenFile file = File;
    file.Native = Native;
    const THandle handle = OpenFiles().Add(file);
    if (handle == NoHandle) {
        CloseHandle(Native);
        Report(Error, ERROR_TOO_MANY_OPEN_FILES);
    }
    return handle;
}

// True for a plain file on a disk: not a directory, pipe, console or device.
// Asked through the standard information, which needs no query of the
// volume as the identity does.
bool IsDiskFile(HANDLE Handle) {
    FILE_STANDARD_INFO info;
    return GetFileType(Handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandleEx(Handle, FileStandardInfo, &info, sizeof info) && !info.Directory;
}

// Opens Path for reading with Flags, as OpenInput says; File tells what the
// layer keeps of it.
THandle OpenReading(const std::string& Path, DWORD Flags, const TOpenFile& File, TOpenError& Kind,
                    int& Error) {
    TOpenError kind = TOpenError::None;
    DWORD error = ERROR_SUCCESS;
    THandle result = NoHandle;
    std::wstring wide;
    if (!WidePath(Path, wide)) {
        kind = TOpenError::Missing; // no file can have this name
        error = ERROR_INVALID_NAME;
    } else {
        HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, Flags, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            // Read before OpenErrorOf asks the system more: a sharing
            // violation would otherwise lose its cause to that question.
            error = GetLastError();
            kind = OpenErrorOf(wide, error);
        } else if (!IsDiskFile(handle)) {
            CloseHandle(handle);
            kind = TOpenError::NotRegular;
        } else {
            int opened = 0;
            result = Opened(handle, File, opened);
            error = static_cast<DWORD>(opened);
            kind = result == NoHandle ? TOpenError::Unreadable : TOpenError::None;
        }
    }
    Kind = kind;
    Report(Error, error);
    return result;
}

// Path opened to read and write with no sharing, as an output is held
// (OPEN_ALWAYS makes a file that is not there, OPEN_EXISTING does not).
// Returns INVALID_HANDLE_VALUE, with the system's cause in Error, when it
// cannot be.
HANDLE OpenUnshared(const std::string& Path, DWORD Disposition, int& Error) {
    std::wstring wide;
    if (!WidePath(Path, wide)) {
        Report(Error, ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, Disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        Report(Error, GetLastError());
    return handle;
}

// Handle's position put at At, and its file, which holds Size bytes, cut
// there when it holds more. False, with the cause in GetLastError, when
// either fails.
bool CutAt(HANDLE Handle, int64_t At, int64_t Size) {
    LARGE_INTEGER at;
    at.QuadPart = At;
    return SetFilePointerEx(Handle, at, nullptr, FILE_BEGIN) && (Size <= At || SetEndOfFile(Handle));
}

// An output held by Handle, taken into the open files; no cause in Error.
THandle OpenedOutput(HANDLE Handle, int& Error) {
    Report(Error, ERROR_SUCCESS);
    TOpenFile output;
    output.Output = true;
    return Opened(Handle, output, Error);
}

} // namespace

TFileLayer& SystemFileLayer() {
    static TSystemFileLayer layer;
    return layer;
}

THandle FileAdopt(void* Native) {
    int error = 0;
    return Opened(static_cast<HANDLE>(Native), TOpenFile(), error);
}

// Returns -1 when the file cannot be opened or is not a regular disk file:
// directories, pipes, consoles and devices such as NUL or COM1 are refused.
THandle TSystemFileLayer::OpenInput(const std::string& Path, TOpenError& Kind, int& Error) {
    return OpenReading(Path, FILE_ATTRIBUTE_NORMAL, TOpenFile(), Kind, Error);
}

// Returns -1 when the file cannot be created or is not a disk file; a file
// that another holder has open fails with a sharing violation. Either way
// nothing is emptied: the file is opened as it is, checked, then emptied.
THandle TSystemFileLayer::CreateOutput(const std::string& Path, TAccess& Final, int& Error) {
    Final = 0;
    HANDLE handle = OpenUnshared(Path, OPEN_ALWAYS, Error);
    if (handle == INVALID_HANDLE_VALUE)
        return NoHandle;
    LARGE_INTEGER size;
    // Not a disk file has no system cause: ERROR_SUCCESS, shown as none.
    const bool disk = IsDiskFile(handle);
    if (!disk || !GetFileSizeEx(handle, &size) || !CutAt(handle, 0, size.QuadPart)) {
        const DWORD error = disk ? GetLastError() : ERROR_SUCCESS;
        CloseHandle(handle);
        Report(Error, error);
        return NoHandle;
    }
    return OpenedOutput(handle, Error);
}

// Returns the count read, 0 at end of file, or -1 when a read failed. The
// writing end of a pipe closing is its end of file.
int32_t TSystemFileLayer::Read(THandle Handle, void* Buffer, int32_t Count, int& Error) {
    const TOpenFile* file = OpenFiles().At(Handle);
    if (file == nullptr || Count < 0) {
        Report(Error, ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto* bytes = static_cast<uint8_t*>(Buffer);
    int32_t total = 0;
    while (total < Count) {
        DWORD got = 0;
        if (!ReadFile(file->Native, bytes + total, static_cast<DWORD>(Count - total), &got, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE) {
                break;
            }
            Report(Error, error);
            return -1;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<int32_t>(got);
        if (total < Count && file->Uncached) {
            break;
        }
    }
    Report(Error, ERROR_SUCCESS);
    return total;
}

// Returns Count, or -1 when a write failed or wrote nothing.
int32_t TSystemFileLayer::Write(THandle Handle, const void* Buffer, int32_t Count, int& Error) {
    HANDLE native = NativeOf(Handle);
    if (native == INVALID_HANDLE_VALUE || Count < 0) {
        Report(Error, ERROR_INVALID_PARAMETER);
        return -1;
    }
    const auto* bytes = static_cast<const uint8_t*>(Buffer);
    int32_t total = 0;
    while (total < Count) {
        DWORD put = 0;
        if (!WriteFile(native, bytes + total, static_cast<DWORD>(Count - total), &put, nullptr)) {
            Report(Error, GetLastError());
            return -1;
        }
        if (put == 0) { // no progress, and no cause given
            Report(Error, ERROR_SUCCESS);
            return -1;
        }
        total += static_cast<int32_t>(put);
    }
    Report(Error, ERROR_SUCCESS);
    return Count;
}

// Windows offers no copy between two open handles: the caller reads and writes.
int64_t TSystemFileLayer::CopyRange(THandle, THandle, int64_t, bool& Unsupported, int& Error) {
    Unsupported = true;
    Report(Error, ERROR_NOT_SUPPORTED);
    return -1;
}

// Returns the new position, or -1 (also for a negative Offset).
int64_t TSystemFileLayer::Seek(THandle Handle, int64_t Offset, int& Error) {
    HANDLE native = NativeOf(Handle);
    if (native == INVALID_HANDLE_VALUE) {
        Report(Error, ERROR_INVALID_HANDLE);
        return -1;
    }
    LARGE_INTEGER distance;
    distance.QuadPart = Offset;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(native, distance, &position, FILE_BEGIN)) {
        Report(Error, GetLastError());
        return -1;
    }
    Report(Error, ERROR_SUCCESS);
    return position.QuadPart;
}

bool TSystemFileLayer::Close(THandle Handle, int& Error) {
    HANDLE native = NativeOf(Handle);
    if (native == INVALID_HANDLE_VALUE) {
        Report(Error, ERROR_INVALID_HANDLE);
        return false;
    }
    OpenFiles().Remove(Handle);
    const bool closed = CloseHandle(native) != 0;
    Report(Error, closed ? ERROR_SUCCESS : GetLastError());
    return closed;
}

// The cache manager already writes behind on its own; there is nothing to ask.
void TSystemFileLayer::StartWriteBack(THandle, int64_t, int64_t) {}

void TSystemFileLayer::Reserve(THandle, int64_t) {}

void TSystemFileLayer::Unreserve(THandle) {}

bool TSystemFileLayer::Flush(THandle Handle, int& Error) {
    HANDLE native = NativeOf(Handle);
    if (native == INVALID_HANDLE_VALUE) {
        Report(Error, ERROR_INVALID_HANDLE);
        return false;
    }
    const bool flushed = FlushFileBuffers(native) != 0;
    Report(Error, flushed ? ERROR_SUCCESS : GetLastError());
    return flushed;
}

bool TSystemFileLayer::IsAt(THandle Handle, const std::string& Path) {
    std::wstring wide;
    HANDLE native = NativeOf(Handle);
    if (native == INVALID_HANDLE_VALUE || !WidePath(Path, wide)) {
        return true;
    }
    HANDLE named = OpenForQuery(wide);
    if (named == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    }
    const bool same = SameFile(native, named);
    CloseHandle(named);
    return same;
}

void FileIgnoreSizeLimitSignal() {}

// The volume serial number and the file index name one file on one volume,
// whichever link or spelling of the path opened it. False when either handle
// is none or cannot be queried.
bool TSystemFileLayer::SameIdentity(THandle A, THandle B) {
    HANDLE a = NativeOf(A);
    HANDLE b = NativeOf(B);
    return a != INVALID_HANDLE_VALUE && b != INVALID_HANDLE_VALUE && SameFile(a, b);
}

namespace {

// The volume serial and file index, which name one file on Windows.
TFileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& Info) {
    return {Info.dwVolumeSerialNumber,
            (static_cast<uint64_t>(Info.nFileIndexHigh) << 32) | Info.nFileIndexLow};
}

// What the file at Path holds on the disk: less than its size when sparse
// or compressed; -1 when the system cannot tell.
int64_t HeldBy(const std::wstring& Path) {
    DWORD high = 0;
    const DWORD low = GetCompressedFileSizeW(Path.c_str(), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        return -1;
    }
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

// True when a listing's entry is a symbolic link, not a junction or another
// kind of reparse point.
bool IsSymbolicLinkEntry(const WIN32_FIND_DATAW& Found) {
    return (Found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           Found.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
}

} // namespace

// Queries through a handle that opens no data, so neither a sharing mode
// nor the file's security stands in the way: whether its security lets it
// be read is not looked at. The kind and size come from the handle's
// standard information; the identity, asked only at its depth, needs the
// volume's serial number, which costs far more.
TFileInfo TSystemFileLayer::Info(const std::string& Path, int& Error, TInfoDepth Depth) {
    TFileInfo info;
    std::wstring wide;
    if (!WidePath(Path, wide)) {
        Report(Error, ERROR_INVALID_NAME);
        info.Kind = TFileKind::Missing; // no file can have this name
        return info;
    }
    HANDLE query = OpenForQuery(wide);
    if (query == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        Report(Error, error);
        info.Kind = IsMissingError(error) ? TFileKind::Missing : TFileKind::Unknown;
        return info;
    }
    // A device (NUL, COM1) or pipe has no file information to give.
    const bool disk = GetFileType(query) == FILE_TYPE_DISK;
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    BY_HANDLE_FILE_INFORMATION data;
    const bool known = disk && GetFileInformationByHandleEx(query, FileBasicInfo, &basic, sizeof basic) &&
                       GetFileInformationByHandleEx(query, FileStandardInfo, &standard, sizeof standard) &&
                       (Depth != TInfoDepth::Identity || GetFileInformationByHandle(query, &data));
    const DWORD error = disk && !known ? GetLastError() : ERROR_SUCCESS;
    CloseHandle(query);
    Report(Error, error);
    if (!disk) {
        info.Kind = TFileKind::Other;
        return info;
    }
    if (!known) {
        return info;
    }
    if (Depth == TInfoDepth::Identity) {
        info.Id = IdentityFrom(data);
    }
    info.Kind = standard.Directory                                    ? TFileKind::Folder
                : (basic.FileAttributes & FILE_ATTRIBUTE_DEVICE) != 0 ? TFileKind::Other
                                                                      : TFileKind::File;
    if (info.Kind != TFileKind::File) {
        return info;
    }
    info.Size = standard.EndOfFile.QuadPart;
    if (Depth == TInfoDepth::Identity) {
        info.Held = HeldBy(wide);
    }
    info.Readable = true;
    return info;
}

// Windows lists no file numbers in a folder's listing: each path is asked.
void TSystemFileLayer::Identities(const std::vector<std::string>& Paths,
                                  std::vector<TIdentityResult>& Results, std::vector<TFileIdentity>& Ids) {
    Results.assign(Paths.size(), TIdentityResult::Unknown);
    Ids.assign(Paths.size(), TFileIdentity());
    int error = 0;
    for (size_t i = 0; i < Paths.size(); ++i)
        Results[i] = IdentityResultOf(Info(Paths[i], error, TInfoDepth::Identity), Ids[i]);
}

namespace {

// The volume serial and file index name the file, as for its identity; its
// last write time stands for the change time, which Windows moves on every
// write through any handle.
bool StateFromHandle(HANDLE Handle, TFileState& State) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(Handle, &info)) {
        return false;
    }
    State.Id = IdentityFrom(info);
    State.Size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    State.Changed = static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                         info.ftLastWriteTime.dwLowDateTime);
    return true;
}

// True when Path itself is a symbolic link, not a junction or another kind
// of reparse point.
bool IsSymbolicLink(const std::wstring& Path) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(search);
    return IsSymbolicLinkEntry(found);
}

} // namespace

bool TSystemFileLayer::StateOf(THandle Handle, TFileState& State) {
    HANDLE native = NativeOf(Handle);
    return native != INVALID_HANDLE_VALUE && StateFromHandle(native, State);
}

// Opened unshared, as an output is, and only then asked: no other program
// can change it between the question and the cut.
THandle TSystemFileLayer::ResumeOutput(const std::string& Path, const TFileState& Expected, int64_t Keep,
                                       TAccess& Final, int& Error) {
    Final = 0;
    HANDLE handle = OpenUnshared(Path, OPEN_EXISTING, Error);
    if (handle == INVALID_HANDLE_VALUE)
        return NoHandle;
    TFileState now;
    if (!IsDiskFile(handle) || !StateFromHandle(handle, now) || !(now == Expected) || now.Size < Keep) {
        CloseHandle(handle);
        Report(Error, ERROR_SUCCESS);
        return NoHandle;
    }
    if (!CutAt(handle, Keep, now.Size)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        Report(Error, error);
        return NoHandle;
    }
    return OpenedOutput(handle, Error);
}

bool TSystemFileLayer::StateAt(const std::string& Path, TFileState& State, bool& Link) {
    std::wstring wide;
    if (!WidePath(Path, wide)) {
        return false;
    }
    HANDLE query = OpenForQuery(wide);
    if (query == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool known = StateFromHandle(query, State);
    CloseHandle(query);
    Link = known && IsSymbolicLink(wide);
    return known;
}

bool TSystemFileLayer::NarrowAccess(TAccess&, THandle, THandle) {
    return true;
}

bool TSystemFileLayer::SetAccess(THandle, TAccess) {
    return true;
}

bool FileKeepStandardDescriptors() {
    return true;
}

namespace {

// Walks the entries Pattern matches, "." and ".." left out, handing each to
// Take, which keeps those it wants. Returns ERROR_SUCCESS once every entry
// was handed over, else the system's error that cut the listing short or
// kept it from starting (ERROR_FILE_NOT_FOUND: nothing matches).
DWORD WalkListing(const std::wstring& Pattern, const std::function<void(const WIN32_FIND_DATAW&)>& Take) {
    // Basic information: the short 8.3 names are not needed, and a large
    // fetch lists a big folder in fewer calls.
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW(Pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            Take(found);
        }
    } while (FindNextFileW(find, &found));
    const DWORD error = GetLastError(); // why the listing ended
    FindClose(find);
    return error == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : error;
}

// Whether the entry Found, at Path, is a regular file: neither a folder nor
// a device, where a symbolic link leads (a broken one leads nowhere).
bool IsListedFile(const WIN32_FIND_DATAW& Found, const std::wstring& Path, bool& Link) {
    Link = IsSymbolicLinkEntry(Found);
    DWORD attributes = Found.dwFileAttributes;
    if (Link) {
        HANDLE query = OpenForQuery(Path);
        BY_HANDLE_FILE_INFORMATION info;
        const bool known = query != INVALID_HANDLE_VALUE && GetFileInformationByHandle(query, &info);
        if (query != INVALID_HANDLE_VALUE) {
            CloseHandle(query);
        }
        if (!known) {
            return false;
        }
        attributes = info.dwFileAttributes;
    }
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Whether the entry Found is one of the user's files: a hidden one is kept
// from their sight, a system one is the system's or a device's own.
bool IsShownEntry(const WIN32_FIND_DATAW& Found) {
    return (Found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

// Whether A and B are one character, its case ignored as the file system
// ignores it.
bool SameLetter(wchar_t A, wchar_t B) {
    return A == B || CompareStringOrdinal(&A, 1, &B, 1, TRUE) == CSTR_EQUAL;
}

// Whether the long name Name matches Pattern, a last part in which '*'
// stands for any run of characters and '?' for exactly one. The system's
// own matching also takes an entry whose 8.3 short name matches, so that
// "seg*.mp4" takes "seg3.mp4x" (SEG3~1.MP4), and by its DOS rules lets
// "seg?.mp4" take "seg.mp4": neither is what the user typed.
bool MatchesLongName(const wchar_t* Name, const std::wstring& Pattern) {
    size_t at = 0;
    // The last '*' met, and where in Name its run ends so far: on a
    // mismatch the run takes one more character and matching goes on.
    size_t star = std::wstring::npos;
    const wchar_t* resume = nullptr;
    for (const wchar_t* c = Name; *c != L'\0';) {
        if (at < Pattern.size() &&
            (Pattern[at] == L'?' || (Pattern[at] != L'*' && SameLetter(Pattern[at], *c)))) {
            ++at;
            ++c;
        } else if (at < Pattern.size() && Pattern[at] == L'*') {
            star = at++;
            resume = c;
        } else if (star != std::wstring::npos) {
            at = star + 1;
            c = ++resume;
        } else {
            return false;
        }
    }
    while (at < Pattern.size() && Pattern[at] == L'*')
        ++at;
    return at == Pattern.size();
}

// The last part of the wide path Path: what follows its last separator, or
// the drive of "C:seg*.mp4".
std::wstring LastPartOf(const std::wstring& Path) {
    const size_t separator = Path.find_last_of(L"\\/");
    if (separator != std::wstring::npos)
        return Path.substr(separator + 1);
    return Path.size() > 1 && Path[1] == L':' ? Path.substr(2) : Path;
}

} // namespace

bool TSystemFileLayer::ListMatches(const std::string& Pattern, std::vector<std::string>& Names, int& Error) {
    std::wstring wide;
    Error = 0;
    if (!WidePath(Pattern, wide)) {
        return true; // no name matches what cannot be one
    }
    const std::wstring pattern = LastPartOf(wide);
    std::vector<std::string> names;
    const DWORD error = WalkListing(wide, [&](const WIN32_FIND_DATAW& Found) {
        if (IsShownEntry(Found) && MatchesLongName(Found.cFileName, pattern)) {
            names.push_back(Utf8Of(Found.cFileName));
        }
    });
    // Nothing matches, or the folder is not there: no match either way.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
        error == ERROR_NO_MORE_FILES) {
        return true;
    }
    Report(Error, error);
    if (error != ERROR_SUCCESS) {
        return false;
    }
    Names.insert(Names.end(), names.begin(), names.end());
    return true;
}

bool TSystemFileLayer::ListFiles(const std::string& Folder, std::vector<TListedFile>& Files, int& Error) {
    std::wstring wide;
    if (!WidePath(Folder, wide)) {
        Report(Error, ERROR_INVALID_NAME);
        return false;
    }
    // "C:" names the current folder of drive C, to which no separator is added.
    const wchar_t last = wide.back();
    const bool ended = last == L'\\' || last == L'/' || (wide.size() == 2 && last == L':');
    const std::string prefix = ended ? Folder : Folder + "\\";
    const std::wstring widePrefix = ended ? wide : wide + L"\\";
    std::vector<TListedFile> files;
    const DWORD error = WalkListing(widePrefix + L"*", [&](const WIN32_FIND_DATAW& Found) {
        bool link = false;
        if (IsShownEntry(Found) && IsListedFile(Found, widePrefix + Found.cFileName, link)) {
            files.push_back({prefix + Utf8Of(Found.cFileName), link});
        }
    });
    // A drive's empty root lists nothing, not even "." and "..".
    if (error == ERROR_FILE_NOT_FOUND) {
        Report(Error, ERROR_SUCCESS);
        return true;
    }
    Report(Error, error);
    if (error != ERROR_SUCCESS) {
        return false;
    }
    Files.insert(Files.end(), files.begin(), files.end());
    return true;
}

namespace {

// The full path the system makes of Path: from the current folder and drive,
// separators as backslashes, "." and ".." resolved. Empty when it fails.
std::wstring FullPath(const std::string& Path) {
    std::wstring wide;
    if (!WidePath(Path, wide)) {
        return std::wstring();
    }
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return std::wstring();
    }
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), length, &full[0], nullptr);
    if (written == 0 || written >= length) {
        return std::wstring();
    }
    full.resize(written);
    return full;
}

} // namespace

// Case is compared as the file system does by default: ordinal, ignoring case.
bool TSystemFileLayer::SamePath(const std::string& A, const std::string& B) {
    const std::wstring a = FullPath(A);
    const std::wstring b = FullPath(B);
    if (a.empty() || b.empty() || a.size() > INT_MAX || b.size() > INT_MAX) {
        return false;
    }
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

TVolumeRoom TSystemFileLayer::RoomAt(const std::string& Path) {
    TVolumeRoom room;
    const std::wstring full = FullPath(Path);
    std::wstring folder;
    if (full.empty() || !ToUtf16(FolderOf(Utf8Of(full)), folder)) {
        return room;
    }
    // What a file there holds on the disk.
    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        room.Held = HeldBy(full);
    }
    ULARGE_INTEGER free;
    if (GetDiskFreeSpaceExW(folder.c_str(), &free, nullptr, nullptr)) {
        room.Free = free.QuadPart > static_cast<ULONGLONG>(INT64_MAX) ? INT64_MAX
                                                                      : static_cast<int64_t>(free.QuadPart);
    }
    // Asked through a handle on the folder: the file system's name, without
    // reading the volume's label off the device.
    HANDLE query = OpenForQuery(folder);
    wchar_t system[MAX_PATH + 1];
    if (query != INVALID_HANDLE_VALUE) {
        // "FAT" for FAT12 and FAT16, "FAT32"; exFAT has no such limit.
        if (GetVolumeInformationByHandleW(query, nullptr, 0, nullptr, nullptr, nullptr, system,
                                          MAX_PATH + 1)) {
            const std::wstring name = system;
            if (name == L"FAT" || name == L"FAT32") {
                room.LargestFile = FatLargestFile;
            }
        }
        CloseHandle(query);
    }
    return room;
}

// Unbuffered: every read goes to the disk, into the caller's aligned buffer.
THandle TSystemFileLayer::OpenUncached(const std::string& Path, TOpenError& Kind, int& Error) {
    TOpenFile uncached;
    uncached.Uncached = true;
    return OpenReading(Path, FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN, uncached, Kind, Error);
}

#ifndef ERROR_DISK_QUOTA_EXCEEDED // not in every SDK's headers
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

TFailureCause FailureCauseOf(int Error) {
    switch (static_cast<DWORD>(Error)) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return TFailureCause::NoSpace;
    case ERROR_DISK_QUOTA_EXCEEDED:
        return TFailureCause::Quota;
    case ERROR_ACCESS_DENIED:
        return TFailureCause::Permission;
    case ERROR_WRITE_PROTECT:
        return TFailureCause::ReadOnly;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
        return TFailureCause::IoError;
    case ERROR_TOO_MANY_OPEN_FILES:
        return TFailureCause::TooManyOpen;
    case ERROR_FILE_TOO_LARGE:
        return TFailureCause::TooLarge;
    case ERROR_FILENAME_EXCED_RANGE:
        return TFailureCause::NameTooLong;
    case ERROR_PATH_NOT_FOUND:
        return TFailureCause::MissingFolder;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return TFailureCause::InUse;
    default:
        return TFailureCause::Other;
    }
}

// The system's message for Error in the user's language, its line break
// taken off.
std::string SystemErrorText(int Error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(Error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' '))
        wide.pop_back();
    return wide.empty() ? "error " + std::to_string(Error) : Utf8Of(wide);
}
