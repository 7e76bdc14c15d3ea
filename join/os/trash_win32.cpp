// Moving a file to the Recycle Bin on Windows, through the shell's
// IFileOperation. The shell deletes by path, so what it moved is looked at
// in the Recycle Bin afterwards and put back when it is not the file
// expected. Only the programs that trash link the shell and COM.
#include "os_files.h"
#include "utf16.h"

#include <string>

#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>

namespace {

// Lets through only a deletion that goes to the Recycle Bin. The shell
// removes a file outright where no Recycle Bin takes it (a volume without
// one, a file larger than it holds); that deletion is refused here instead.
// Learns too where the Recycle Bin put what it took.
class TRecycleOnly final : public IFileOperationProgressSink {
public:
    bool Refused = false;
    std::wstring Recycled; // the item's path in the Recycle Bin; empty where not told

    // Lives on the stack for one operation, which it outlives.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Id, void** Object) override {
        if (Id == IID_IUnknown || Id == IID_IFileOperationProgressSink) {
            *Object = static_cast<IFileOperationProgressSink*>(this);
            return S_OK;
        }
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD Flags, IShellItem*) override {
        if ((Flags & TSF_DELETE_RECYCLE_IF_POSSIBLE) != 0)
            return S_OK;
        Refused = true;
        return E_ABORT;
    }

    HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT,
                                           IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT,
                                           IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem*, HRESULT Result,
                                             IShellItem* Created) override {
        wchar_t* path = nullptr;
        if (SUCCEEDED(Result) && Created != nullptr &&
            SUCCEEDED(Created->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            Recycled = path;
            CoTaskMemFree(path);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT,
                                          IShellItem*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }
};

// The Win32 error an HRESULT carries, or the HRESULT itself, which the
// system's messages also name.
int ErrorOf(HRESULT Result) {
    return HRESULT_FACILITY(Result) == FACILITY_WIN32 ? static_cast<int>(HRESULT_CODE(Result))
                                                      : static_cast<int>(Result);
}

// Moves the file at Full (a full path) to the Recycle Bin, telling Sink
// what it does. Returns S_OK, or why not.
HRESULT Recycle(const std::wstring& Full, TRecycleOnly& Sink) {
    IShellItem* item = nullptr;
    HRESULT result = SHCreateItemFromParsingName(Full.c_str(), nullptr, IID_PPV_ARGS(&item));
    if (FAILED(result))
        return result;
    IFileOperation* operation = nullptr;
    result = CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&operation));
    if (SUCCEEDED(result)) {
        // No dialog of any kind: a command line has no one to answer it.
        result = operation->SetOperationFlags(FOF_ALLOWUNDO | FOFX_RECYCLEONDELETE | FOF_NOCONFIRMATION |
                                              FOF_SILENT | FOF_NOERRORUI | FOFX_EARLYFAILURE);
    }
    if (SUCCEEDED(result))
        result = operation->DeleteItem(item, &Sink);
    if (SUCCEEDED(result))
        result = operation->PerformOperations();
    BOOL aborted = FALSE;
    if (SUCCEEDED(result) && SUCCEEDED(operation->GetAnyOperationsAborted(&aborted)) && aborted)
        result = HRESULT_FROM_WIN32(ERROR_CANCELLED);
    if (Sink.Refused)
        result = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    if (operation != nullptr)
        operation->Release();
    item->Release();
    return result;
}

// Opens the entry at Path to be asked about, shared with every other
// program, its deletion included; Entry: a link itself, not what it names.
HANDLE OpenToAsk(const std::wstring& Path, bool Entry) {
    return CreateFileW(Path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (Entry ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
                       nullptr);
}

// The state of the file at Handle, as the file layer tells it, and whether
// it is a link (a reparse point) in Link where asked.
bool StateOf(HANDLE Handle, TFileState& State, bool* Link = nullptr) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(Handle, &info))
        return false;
    if (Link != nullptr)
        *Link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    State.Id = {info.dwVolumeSerialNumber,
                (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    State.Size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    State.Changed = static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                         info.ftLastWriteTime.dwLowDateTime);
    return true;
}

// The state of the entry at Path; false when it cannot be asked.
bool StateAt(const std::wstring& Path, bool Entry, TFileState& State) {
    HANDLE handle = OpenToAsk(Path, Entry);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = StateOf(handle, State);
    CloseHandle(handle);
    return known;
}

// Puts Recycled, which the Recycle Bin took in place of the file expected,
// back at Full, never over what stands there now, and drops the record the
// Recycle Bin keeps of it ($I beside $R). Returns false when it stays.
bool PutBack(const std::wstring& Recycled, const std::wstring& Full) {
    if (!MoveFileExW(Recycled.c_str(), Full.c_str(), 0))
        return false;
    const size_t slash = Recycled.find_last_of(L'\\');
    const size_t name = slash == std::wstring::npos ? 0 : slash + 1;
    if (Recycled.compare(name, 2, L"$R") == 0) {
        std::wstring record = Recycled;
        record[name + 1] = L'I';
        DeleteFileW(record.c_str());
    }
    return true;
}

// What the shell took for Full, told in Sink, proven the entry Seen, or put
// back. Where the shell does not tell what it took, nothing proves it.
TTrashResult Proven(const TRecycleOnly& Sink, const std::wstring& Full, const TFileState& Seen, int& Error) {
    TFileState took;
    if (Sink.Recycled.empty()) {
        Error = ERROR_NOT_SUPPORTED;
        return TTrashResult::Stranded;
    }
    if (StateAt(Sink.Recycled, true, took) && took == Seen)
        return TTrashResult::Trashed;
    if (PutBack(Sink.Recycled, Full))
        return TTrashResult::Changed;
    Error = static_cast<int>(GetLastError());
    return TTrashResult::Stranded;
}

} // namespace

// The entry at Full is held open from before its state is compared with
// Expected until the shell has moved what stood at Full, and what the
// Recycle Bin took is compared with it.
TTrashResult FileTrash(const std::string& Path, const TFileState& Expected, int& Error) {
    Error = 0;
    std::wstring wide;
    if (Path.empty() || !ToUtf16(Path, wide))
        return TTrashResult::Changed;
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    const DWORD written = length == 0 ? 0 : GetFullPathNameW(wide.c_str(), length, &full[0], nullptr);
    if (written == 0 || written >= length) {
        Error = static_cast<int>(GetLastError());
        return TTrashResult::Failed;
    }
    full.resize(written);
    // The entry, and the file it names: one and the same but for a link.
    HANDLE own = OpenToAsk(full, true);
    TFileState seen, named;
    bool link = false;
    if (own == INVALID_HANDLE_VALUE || !StateOf(own, seen, &link) || !StateAt(full, false, named) ||
        !(named == Expected) || (!link && !(seen == named))) {
        if (own != INVALID_HANDLE_VALUE)
            CloseHandle(own);
        return TTrashResult::Changed;
    }
    // The shell's objects want a single-threaded apartment of their own.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    TRecycleOnly sink;
    HRESULT result = Recycle(full, sink);
    if (SUCCEEDED(com))
        CoUninitialize();
    // Whatever the shell said, the file must have left its place.
    if (SUCCEEDED(result) && GetFileAttributesW(full.c_str()) != INVALID_FILE_ATTRIBUTES)
        result = HRESULT_FROM_WIN32(ERROR_CANCELLED);
    CloseHandle(own);
    if (FAILED(result)) {
        Error = ErrorOf(result);
        return TTrashResult::Failed;
    }
    return Proven(sink, full, seen, Error);
}
