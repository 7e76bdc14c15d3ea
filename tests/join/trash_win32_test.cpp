// The Recycle Bin on Windows, through a stand-in for the shell's file
// operation registered in this process: the call, its flags, the deletion
// the shell would make outright where no Recycle Bin takes the file, which
// must be refused, and a file put at the path in the moment before the
// shell moves it, which must be put back. (Wine's own shell cannot recycle
// through it.)
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "file_trash.h"
#include "test_files.h"
#include "utf16.h"

#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>

namespace {

// What the stand-in saw, and how it answers.
struct TSeen {
    DWORD Flags = 0;
    std::wstring Deleted;   // the path given to DeleteItem
    bool SinkGiven = false; // DeleteItem came with a sink to ask
    bool RecycleBin = true; // the file's volume has a Recycle Bin
    bool Tells = true;      // the sink is told the item made in the Recycle Bin
    std::wstring Bin;       // where a recycled file goes, as $R and its record $I
    // Done right before the move, as another program would.
    std::function<void()> BeforeMove;
};
TSeen Seen;

// The shell's file operation as far as a deletion goes: asks the sink as
// the shell does (recycling or, where it cannot, deleting outright), and
// recycles by moving the file into Seen.Bin; never deletes.
class TStandIn final : public IFileOperation {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Id, void** Object) override {
        if (Id == IID_IUnknown || Id == IID_IFileOperation) {
            *Object = static_cast<IFileOperation*>(this);
            AddRef();
            return S_OK;
        }
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++Count; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --Count;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE SetOperationFlags(DWORD Flags) override {
        Seen.Flags = Flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DeleteItem(IShellItem* Item, IFileOperationProgressSink* ItemSink) override {
        wchar_t* path = nullptr;
        if (FAILED(Item->GetDisplayName(SIGDN_FILESYSPATH, &path)))
            return E_INVALIDARG;
        Seen.Deleted = path;
        CoTaskMemFree(path);
        Seen.SinkGiven = ItemSink != nullptr;
        Sink = ItemSink;
        Target = Item;
        Target->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PerformOperations() override {
        if (Target == nullptr)
            return E_UNEXPECTED;
        const DWORD flags = Seen.RecycleBin ? TSF_DELETE_RECYCLE_IF_POSSIBLE : 0;
        const HRESULT asked = Sink != nullptr ? Sink->PreDeleteItem(flags, Target) : S_OK;
        if (FAILED(asked)) {
            Aborted = TRUE;
        } else if (Seen.RecycleBin) {
            if (Seen.BeforeMove)
                Seen.BeforeMove();
            const std::wstring name = Seen.Deleted.substr(Seen.Deleted.find_last_of(L'\\') + 1);
            const std::wstring to = Seen.Bin + L"\\$R" + name;
            if (!MoveFileW(Seen.Deleted.c_str(), to.c_str()))
                return HRESULT_FROM_WIN32(GetLastError());
            CloseHandle(CreateFileW((Seen.Bin + L"\\$I" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            IShellItem* created = nullptr;
            if (Seen.Tells &&
                SUCCEEDED(SHCreateItemFromParsingName(to.c_str(), nullptr, IID_PPV_ARGS(&created)))) {
                Sink->PostDeleteItem(flags, Target, S_OK, created);
                created->Release();
            }
        } else {
            // The shell would delete it outright here; the test only
            // counts that it got this far.
            Aborted = FALSE;
            Nuked = true;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAnyOperationsAborted(BOOL* Any) override {
        *Any = Aborted;
        return S_OK;
    }
    ~TStandIn() {
        if (Target != nullptr)
            Target->Release();
    }
    static bool Nuked;

    HRESULT STDMETHODCALLTYPE Advise(IFileOperationProgressSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProgressMessage(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProgressDialog(IOperationsProgressDialog*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProperties(IPropertyChangeArray*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOwnerWindow(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ApplyPropertiesToItem(IShellItem*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ApplyPropertiesToItems(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RenameItem(IShellItem*, LPCWSTR, IFileOperationProgressSink*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RenameItems(IUnknown*, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveItem(IShellItem*, IShellItem*, LPCWSTR,
                                       IFileOperationProgressSink*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE MoveItems(IUnknown*, IShellItem*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyItem(IShellItem*, IShellItem*, LPCWSTR,
                                       IFileOperationProgressSink*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CopyItems(IUnknown*, IShellItem*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteItems(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NewItem(IShellItem*, DWORD, LPCWSTR, LPCWSTR,
                                      IFileOperationProgressSink*) override {
        return E_NOTIMPL;
    }

private:
    ULONG Count = 1;
    IFileOperationProgressSink* Sink = nullptr;
    IShellItem* Target = nullptr;
    BOOL Aborted = FALSE;
};
bool TStandIn::Nuked = false;

class TFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Id, void** Object) override {
        if (Id == IID_IUnknown || Id == IID_IClassFactory) {
            *Object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* Outer, REFIID Id, void** Object) override {
        if (Outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* operation = new TStandIn();
        const HRESULT result = operation->QueryInterface(Id, Object);
        operation->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// The stand-in registered for the shell's file operation while a test runs.
class RecycleBin : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(CoRegisterClassObject(CLSID_FileOperation, &Factory, CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &Cookie),
                  S_OK);
        Seen = TSeen();
        TStandIn::Nuked = false;
        CreateDirectoryW(Utf16Of(Dir / "bin").c_str(), nullptr);
        Seen.Bin = Utf16Of(Dir / "bin");
        WriteFile(Dir / "seg.mp4", Pattern(100, 1));
    }
    void TearDown() override {
        CoRevokeClassObject(Cookie);
        CoUninitialize();
    }
    // Trashes Dir/seg.mp4, expected as it is now.
    TTrashResult Trash(int& Error) {
        TFileState expected;
        bool link = false;
        if (!SystemFileLayer().StateAt(Dir / "seg.mp4", expected, link))
            return TTrashResult::Failed;
        return SystemTrash().Trash(Dir / "seg.mp4", expected, Error);
    }
    TTempDir Dir;
    TFactory Factory;
    DWORD Cookie = 0;
};

TEST_F(RecycleBin, RecyclesSilentlyThroughTheShell) {
    int error = 0;
    EXPECT_EQ(Trash(error), TTrashResult::Trashed) << error;
    EXPECT_EQ(SizeOf(Dir / "seg.mp4"), -1);
    EXPECT_EQ(SizeOf(Dir / "bin/$Rseg.mp4"), 100);
    const DWORD wanted =
        FOF_ALLOWUNDO | FOFX_RECYCLEONDELETE | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    EXPECT_EQ(Seen.Flags & wanted, wanted);
    EXPECT_TRUE(Seen.SinkGiven);
    EXPECT_NE(Seen.Deleted.find(L"seg.mp4"), std::wstring::npos);
}

// Where the shell would delete the file outright, the deletion is refused:
// the file stays, and the call fails.
TEST_F(RecycleBin, NoRecycleBinLeavesTheFile) {
    Seen.RecycleBin = false;
    int error = 0;
    EXPECT_EQ(Trash(error), TTrashResult::Failed);
    EXPECT_EQ(error, ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(TStandIn::Nuked);
    EXPECT_EQ(SizeOf(Dir / "seg.mp4"), 100);
}

// Only the file expected goes: one changed since it was seen is not given
// to the shell; a stranger put at the path in the moment before the move is
// found in the Recycle Bin and put back, its record there dropped; where the
// shell does not tell what it took, nothing is taken as proven.
TEST_F(RecycleBin, OnlyTheFileExpectedGoes) {
    int error = 0;
    TFileState expected;
    bool link = false;
    ASSERT_TRUE(SystemFileLayer().StateAt(Dir / "seg.mp4", expected, link));
    WriteFile(Dir / "seg.mp4", Pattern(101, 1));
    EXPECT_EQ(SystemTrash().Trash(Dir / "seg.mp4", expected, error), TTrashResult::Changed);
    EXPECT_TRUE(Seen.Deleted.empty());

    WriteFile(Dir / "seg.mp4", Pattern(100, 1));
    Seen.BeforeMove = [this] {
        ASSERT_TRUE(MoveFileW(Utf16Of(Dir / "seg.mp4").c_str(), Utf16Of(Dir / "kept.mp4").c_str()));
        WriteFile(Dir / "seg.mp4", Pattern(20, 2));
    };
    EXPECT_EQ(Trash(error), TTrashResult::Changed);
    EXPECT_EQ(ReadFile(Dir / "seg.mp4"), Pattern(20, 2));
    EXPECT_EQ(ReadFile(Dir / "kept.mp4"), Pattern(100, 1));
    EXPECT_EQ(SizeOf(Dir / "bin/$Rseg.mp4"), -1);
    EXPECT_EQ(SizeOf(Dir / "bin/$Iseg.mp4"), -1);

    DeleteFileW(Utf16Of(Dir / "kept.mp4").c_str());
    WriteFile(Dir / "seg.mp4", Pattern(100, 1));
    Seen.Tells = false;
    EXPECT_EQ(Trash(error), TTrashResult::Stranded);
    EXPECT_EQ(ReadFile(Dir / "kept.mp4"), Pattern(100, 1));
    EXPECT_EQ(ReadFile(Dir / "bin/$Rseg.mp4"), Pattern(20, 2));
}

} // namespace
