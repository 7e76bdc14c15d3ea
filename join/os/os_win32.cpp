// The file layer on Windows: the wide-character Win32 calls, reached from
// UTF-8 paths so that names outside any one ANSI code page work.
#include "os_files.h"
#include "utf16.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

// Kernel handles carry 32 significant bits on 64-bit Windows too, so the
// job's 32-bit fields hold them; these are the documented conversions.
// INVALID_HANDLE_VALUE and NoHandle map onto each other.
HANDLE ToNative(THandle Handle) {
    return LongToHandle(Handle);
}
THandle FromNative(HANDLE Handle) {
    return Handle == INVALID_HANDLE_VALUE ? NoHandle : HandleToLong(Handle);
}

// Converts a UTF-8 path to UTF-16. Returns false for an empty path, a path
// that is not valid UTF-8, or one holding a NUL.
bool WidePath(const std::string& Path, std::wstring& Wide) {
    return !Path.empty() && Path.find('\0') == std::string::npos && ToUtf16(Path, Wide);
}

// The outputs this process holds open. They are held unshared, so listed as
// an input one fails to open by sharing; this tells that apart from a file
// that some other program holds.
std::mutex HeldLock;
std::vector<THandle> HeldOutputs;
// The handles opened unbuffered, whose reads must stay on sector bounds:
// past a short read at the end of the file, no further read is made.
std::vector<THandle> UncachedHandles;

bool IsUncached(THandle Handle) {
    const std::lock_guard<std::mutex> lock(HeldLock);
    return std::find(UncachedHandles.begin(), UncachedHandles.end(), Handle) != UncachedHandles.end();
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
    bool held = false;
    {
        const std::lock_guard<std::mutex> lock(HeldLock);
        for (THandle output : HeldOutputs) {
            held = held || SameFile(query, ToNative(output));
        }
    }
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

// Puts Code where the caller asked for the cause, if it did.
void Report(int* Error, DWORD Code) {
    if (Error != nullptr) {
        *Error = static_cast<int>(Code);
    }
}

// True for a plain file on a disk: not a directory, pipe, console or device.
bool IsDiskFile(HANDLE Handle) {
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileType(Handle) == FILE_TYPE_DISK && GetFileInformationByHandle(Handle, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Opens Path for reading with Flags, as FileOpenInput says.
THandle OpenReading(const std::string& Path, DWORD Flags, TOpenError* Kind, int* Error) {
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
            result = FromNative(handle);
        }
    }
    if (Kind != nullptr) {
        *Kind = kind;
    }
    Report(Error, error);
    return result;
}

} // namespace

// Returns -1 when the file cannot be opened or is not a regular disk file:
// directories, pipes, consoles and devices such as NUL or COM1 are refused.
THandle FileOpenInput(const std::string& Path, TOpenError* Kind, int* Error) {
    return OpenReading(Path, FILE_ATTRIBUTE_NORMAL, Kind, Error);
}

// Returns -1 when the file cannot be created or is not a disk file; a file
// that another holder has open fails with a sharing violation. Either way
// nothing is emptied: the file is opened as it is, checked, then emptied.
THandle FileCreateOutput(const std::string& Path, TAccess* Final, int* Error) {
    if (Final != nullptr) {
        *Final = 0;
    }
    std::wstring wide;
    if (!WidePath(Path, wide)) {
        Report(Error, ERROR_INVALID_NAME);
        return NoHandle;
    }
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        Report(Error, GetLastError());
        return NoHandle;
    }
    LARGE_INTEGER size;
    LARGE_INTEGER zero{};
    // Not a disk file has no system cause: ERROR_SUCCESS, shown as none.
    const bool disk = IsDiskFile(handle);
    if (!disk || !GetFileSizeEx(handle, &size) ||
        (size.QuadPart > 0 &&
         (!SetFilePointerEx(handle, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)))) {
        const DWORD error = disk ? GetLastError() : ERROR_SUCCESS;
        CloseHandle(handle);
        Report(Error, error);
        return NoHandle;
    }
    Report(Error, ERROR_SUCCESS);
    const THandle output = FromNative(handle);
    const std::lock_guard<std::mutex> lock(HeldLock);
    HeldOutputs.push_back(output);
    return output;
}

// Returns the count read, 0 at end of file, or -1 when a read failed. The
// writing end of a pipe closing is its end of file.
int32_t FileRead(THandle Handle, void* Buffer, int32_t Count, int* Error) {
    if (Handle == NoHandle || Count < 0) {
        Report(Error, ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto* bytes = static_cast<uint8_t*>(Buffer);
    int32_t total = 0;
    while (total < Count) {
        DWORD got = 0;
        if (!ReadFile(ToNative(Handle), bytes + total, static_cast<DWORD>(Count - total), &got, nullptr)) {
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
        if (total < Count && IsUncached(Handle)) {
            break;
        }
    }
    Report(Error, ERROR_SUCCESS);
    return total;
}

// Returns Count, or -1 when a write failed or wrote nothing.
int32_t FileWrite(THandle Handle, const void* Buffer, int32_t Count, int* Error) {
    if (Handle == NoHandle || Count < 0) {
        Report(Error, ERROR_INVALID_PARAMETER);
        return -1;
    }
    const auto* bytes = static_cast<const uint8_t*>(Buffer);
    int32_t total = 0;
    while (total < Count) {
        DWORD put = 0;
        if (!WriteFile(ToNative(Handle), bytes + total, static_cast<DWORD>(Count - total), &put, nullptr)) {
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
int64_t FileCopyRange(THandle, THandle, int64_t, bool& Unsupported, int* Error) {
    Unsupported = true;
    Report(Error, ERROR_NOT_SUPPORTED);
    return -1;
}

// Returns the new position, or -1 (also for a negative Offset).
int64_t FileSeek(THandle Handle, int64_t Offset, int* Error) {
    if (Handle == NoHandle) {
        Report(Error, ERROR_INVALID_HANDLE);
        return -1;
    }
    LARGE_INTEGER distance;
    distance.QuadPart = Offset;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(ToNative(Handle), distance, &position, FILE_BEGIN)) {
        Report(Error, GetLastError());
        return -1;
    }
    Report(Error, ERROR_SUCCESS);
    return position.QuadPart;
}

bool FileClose(THandle Handle, int* Error) {
    // -1 converts to the current-process pseudo-handle: never pass it on.
    if (Handle == NoHandle) {
        Report(Error, ERROR_INVALID_HANDLE);
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(HeldLock);
        HeldOutputs.erase(std::remove(HeldOutputs.begin(), HeldOutputs.end(), Handle), HeldOutputs.end());
        UncachedHandles.erase(std::remove(UncachedHandles.begin(), UncachedHandles.end(), Handle),
                              UncachedHandles.end());
    }
    const bool closed = CloseHandle(ToNative(Handle)) != 0;
    Report(Error, closed ? ERROR_SUCCESS : GetLastError());
    return closed;
}

// The cache manager already writes behind on its own; there is nothing to ask.
void FileStartWriteBack(THandle, int64_t, int64_t) {}

void FileReserve(THandle, int64_t) {}

void FileUnreserve(THandle) {}

bool FileFlush(THandle Handle, int* Error) {
    if (Handle == NoHandle) {
        Report(Error, ERROR_INVALID_HANDLE);
        return false;
    }
    const bool flushed = FlushFileBuffers(ToNative(Handle)) != 0;
    Report(Error, flushed ? ERROR_SUCCESS : GetLastError());
    return flushed;
}

bool FileIsAt(THandle Handle, const std::string& Path) {
    std::wstring wide;
    if (Handle == NoHandle || !WidePath(Path, wide)) {
        return true;
    }
    HANDLE named = OpenForQuery(wide);
    if (named == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    }
    const bool same = SameFile(ToNative(Handle), named);
    CloseHandle(named);
    return same;
}

void FileIgnoreSizeLimitSignal() {}

// The volume serial number and the file index name one file on one volume,
// whichever link or spelling of the path opened it. False when either handle
// is none or cannot be queried.
bool FileSameIdentity(THandle A, THandle B) {
    return A != NoHandle && B != NoHandle && SameFile(ToNative(A), ToNative(B));
}

namespace {

// The volume serial and file index, which name one file on Windows.
TFileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& Info) {
    return {Info.dwVolumeSerialNumber,
            (static_cast<uint64_t>(Info.nFileIndexHigh) << 32) | Info.nFileIndexLow};
}

// True when a listing's entry is a symbolic link, not a junction or another
// kind of reparse point.
bool IsSymbolicLinkEntry(const WIN32_FIND_DATAW& Found) {
    return (Found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           Found.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
}

} // namespace

TIdentityResult FileIdentityOf(const std::string& Path, TFileIdentity& Identity) {
    std::wstring wide;
    if (!WidePath(Path, wide)) {
        return TIdentityResult::Missing; // no file can have this name
    }
    HANDLE query = OpenForQuery(wide);
    if (query == INVALID_HANDLE_VALUE) {
        return IsMissingError(GetLastError()) ? TIdentityResult::Missing : TIdentityResult::Unknown;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(query, &info) != 0;
    CloseHandle(query);
    if (!known) {
        return TIdentityResult::Unknown;
    }
    Identity = IdentityFrom(info);
    return TIdentityResult::Known;
}

// Windows lists no file numbers in a folder's listing: each path is asked.
void FileIdentities(const std::vector<std::string>& Paths, std::vector<TIdentityResult>& Results,
                    std::vector<TFileIdentity>& Ids) {
    Results.assign(Paths.size(), TIdentityResult::Unknown);
    Ids.assign(Paths.size(), TFileIdentity());
    for (size_t i = 0; i < Paths.size(); ++i)
        Results[i] = FileIdentityOf(Paths[i], Ids[i]);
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

bool FileStateOf(THandle Handle, TFileState& State) {
    return Handle != NoHandle && StateFromHandle(ToNative(Handle), State);
}

bool FileStateAt(const std::string& Path, TFileState& State, bool& Link) {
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

bool FileNarrowAccess(TAccess&, THandle, THandle) {
    return true;
}

bool FileSetAccess(THandle, TAccess) {
    return true;
}

bool FileKeepStandardDescriptors() {
    return true;
}

// One query and no open, so that thousands of names can be asked about at
// once; whether the file's security lets it be read is not looked at.
int64_t FileInputSize(const std::string& Path) {
    std::wstring wide;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!WidePath(Path, wide) || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return -1;
    }
    return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

bool FileIsFolder(const std::string& Path) {
    std::wstring wide;
    if (!WidePath(Path, wide)) {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileListMatches(const std::string& Pattern, std::vector<std::string>& Names, int& Error) {
    std::wstring wide;
    Error = 0;
    if (!WidePath(Pattern, wide)) {
        return true; // no name matches what cannot be one
    }
    // Basic information: the short 8.3 names are not needed, and a large
    // fetch lists a big folder in fewer calls.
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Nothing matches, or the folder is not there: no match either way.
        const bool none = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                          error == ERROR_INVALID_NAME || error == ERROR_NO_MORE_FILES;
        Error = none ? 0 : static_cast<int>(error);
        return none;
    }
    std::vector<std::string> names;
    do {
        const std::wstring name = found.cFileName;
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0 && name != L"." &&
            name != L"..") {
            names.push_back(Utf8Of(name));
        }
    } while (FindNextFileW(find, &found));
    const DWORD error = GetLastError(); // why the listing ended
    FindClose(find);
    Error = error == ERROR_NO_MORE_FILES ? 0 : static_cast<int>(error);
    if (Error != 0) {
        return false;
    }
    Names.insert(Names.end(), names.begin(), names.end());
    return true;
}

namespace {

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

} // namespace

bool FileListFiles(const std::string& Folder, std::vector<TListedFile>& Files, int* Error) {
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
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW((widePrefix + L"*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        // A drive's empty root lists nothing, not even "." and "..".
        const DWORD error = GetLastError();
        Report(Error, error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error);
        return error == ERROR_FILE_NOT_FOUND;
    }
    std::vector<TListedFile> files;
    do {
        const std::wstring name = found.cFileName;
        bool link = false;
        if (name != L"." && name != L".." && IsListedFile(found, widePrefix + name, link)) {
            files.push_back({prefix + Utf8Of(name), link});
        }
    } while (FindNextFileW(find, &found));
    const DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES) {
        Report(Error, error);
        return false;
    }
    Report(Error, ERROR_SUCCESS);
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
bool FileSamePath(const std::string& A, const std::string& B) {
    const std::wstring a = FullPath(A);
    const std::wstring b = FullPath(B);
    if (a.empty() || b.empty() || a.size() > INT_MAX || b.size() > INT_MAX) {
        return false;
    }
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

namespace {

// The folder Full (a full path) is in; Full itself when it has no last name.
std::wstring FolderOf(const std::wstring& Full) {
    const size_t slash = Full.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return Full;
    return Full.substr(0, slash + 1);
}

} // namespace

TVolumeRoom FileRoomAt(const std::string& Path) {
    TVolumeRoom room;
    const std::wstring full = FullPath(Path);
    if (full.empty()) {
        return room;
    }
    const std::wstring folder = FolderOf(full);
    // What a file there holds on the disk: less than its size when sparse
    // or compressed.
    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        DWORD high = 0;
        const DWORD low = GetCompressedFileSizeW(full.c_str(), &high);
        room.Held = low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR
                        ? -1
                        : static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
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
THandle FileOpenUncached(const std::string& Path, TOpenError* Kind, int* Error) {
    const THandle handle = OpenReading(Path, FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN, Kind, Error);
    if (handle != NoHandle) {
        const std::lock_guard<std::mutex> lock(HeldLock);
        UncachedHandles.push_back(handle);
    }
    return handle;
}

int FileUnsupportedError() {
    return ERROR_NOT_SUPPORTED;
}

#ifndef ERROR_DISK_QUOTA_EXCEEDED // not in every SDK's headers
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

TFailureCause FileFailureCause(int Error) {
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
std::string FileErrorText(int Error) {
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
