// Moving a file to the Recycle Bin on Windows, through the shell's
// IFileOperation. Only the programs that trash link the shell and COM.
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
class TRecycleOnly final : public IFileOperationProgressSink {
public:
    bool Refused = false;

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
    HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem*, HRESULT, IShellItem*) override {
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

// Moves the file at Full (a full path) to the Recycle Bin. Returns S_OK, or
// why not.
HRESULT Recycle(const std::wstring& Full) {
    IShellItem* item = nullptr;
    HRESULT result = SHCreateItemFromParsingName(Full.c_str(), nullptr, IID_PPV_ARGS(&item));
    if (FAILED(result))
        return result;
    IFileOperation* operation = nullptr;
    result = CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&operation));
    TRecycleOnly sink;
    if (SUCCEEDED(result)) {
        // No dialog of any kind: a command line has no one to answer it.
        result = operation->SetOperationFlags(FOF_ALLOWUNDO | FOFX_RECYCLEONDELETE | FOF_NOCONFIRMATION |
                                              FOF_SILENT | FOF_NOERRORUI | FOFX_EARLYFAILURE);
    }
    if (SUCCEEDED(result))
        result = operation->DeleteItem(item, &sink);
    if (SUCCEEDED(result))
        result = operation->PerformOperations();
    BOOL aborted = FALSE;
    if (SUCCEEDED(result) && SUCCEEDED(operation->GetAnyOperationsAborted(&aborted)) && aborted)
        result = HRESULT_FROM_WIN32(ERROR_CANCELLED);
    if (sink.Refused)
        result = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    if (operation != nullptr)
        operation->Release();
    item->Release();
    return result;
}

} // namespace

bool FileTrash(const std::string& Path, int& Error) {
    Error = 0;
    std::wstring wide;
    if (Path.empty() || !ToUtf16(Path, wide)) {
        Error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    const DWORD written = length == 0 ? 0 : GetFullPathNameW(wide.c_str(), length, &full[0], nullptr);
    if (written == 0 || written >= length) {
        Error = static_cast<int>(GetLastError());
        return false;
    }
    full.resize(written);
    // The shell's objects want a single-threaded apartment of their own.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    HRESULT result = Recycle(full);
    if (SUCCEEDED(com))
        CoUninitialize();
    // Whatever the shell said, the file must have left its place.
    if (SUCCEEDED(result) && GetFileAttributesW(full.c_str()) != INVALID_FILE_ATTRIBUTES)
        result = HRESULT_FROM_WIN32(ERROR_CANCELLED);
    if (FAILED(result)) {
        Error = ErrorOf(result);
        return false;
    }
    return true;
}
