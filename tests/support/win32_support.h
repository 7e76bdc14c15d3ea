// What every program that drives the real Win32 window shares, tests and
// benches alike: a message pump that waits for state, the answerer of the
// real common dialogs and message boxes, scratch files, and files dropped as
// Explorer drops them.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "utf16.h"

inline constexpr DWORD HangLimitMs = 60000;

// Dispatches this thread's messages until Done() holds. Returns false when
// it still does not after HangLimitMs.
inline bool PumpUntil(const std::function<bool()>& Done) {
    const ULONGLONG end = GetTickCount64() + HangLimitMs;
    while (!Done()) {
        if (GetTickCount64() > end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

inline std::wstring Text(HWND Window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(Window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(Window, &text[0], static_cast<int>(text.size()))));
    return text;
}

// A dialog or message box as the answerer found it.
struct TSeen {
    enum TKind { FileDialog, MessageBox } Kind = MessageBox;
    std::wstring Title;
    std::wstring Text;                 // message text, or the file-name box's text on opening
    std::wstring Folder;               // file dialog: the folder it opened in
    std::wstring Button;               // the message box's one button
    std::vector<std::wstring> Filters; // file dialog: the file-type choices
    int Filter = -1;                   // the choice selected on opening
    int Buttons = 0;
    bool Icon = false;
    bool Centred = false;
    bool OverLeftUp = false; // a box left up (see LeftUp) was still up beneath it
    LONGLONG Found = 0;      // when the answerer found it, in performance-counter ticks
};

// Answers the dialogs this thread opens, in order, each with the next
// queued answer, from a thread timer that runs inside their nested loops. A
// dialog with no answer left is cancelled, so a wrong dialog fails the test
// instead of hanging it.
class TDialogAnswerer {
public:
    TDialogAnswerer() {
        Current = this;
        Timer = SetTimer(nullptr, 0, 10, Poll);
    }
    ~TDialogAnswerer() {
        KillTimer(nullptr, Timer);
        Current = nullptr;
    }
    // Fill the file-name box with Path and press Open or Save.
    void ChooseFile(const std::wstring& Path) { Answers.push_back({Path, false, nullptr}); }
    // Press Open or Save with the file-name box as the dialog opened with it.
    void Accept() { Answers.push_back({L"", false, nullptr, true}); }
    void Cancel() { Answers.push_back({L"", true, nullptr}); }
    // Press OK, once When() holds.
    void Dismiss(std::function<bool()> When = nullptr) { Answers.push_back({L"", false, std::move(When)}); }

    std::vector<TSeen> Seen;
    bool Done() const { return Answers.empty(); }
    // Runs as each message box is found, before it is answered.
    std::function<void()> OnMessage;
    // A message box with this text is recorded and left up, for the window
    // to close by itself. Should another box come while it is still up, it
    // is closed after that one, so a test cannot hang on it.
    std::wstring LeftUp;

private:
    struct TAnswer {
        std::wstring Path;
        bool Cancel;
        std::function<bool()> When;
        bool AsShown = false;
    };
    static inline TDialogAnswerer* Current = nullptr;
    UINT_PTR Timer = 0;
    std::deque<TAnswer> Answers;
    HWND Answered = nullptr;
    HWND Left = nullptr; // the box left up

    static BOOL CALLBACK FindDialog(HWND Window, LPARAM Self) {
        auto* self = reinterpret_cast<TDialogAnswerer*>(Self);
        wchar_t className[16] = {};
        GetClassNameW(Window, className, 16);
        if (wcscmp(className, L"#32770") == 0 && IsWindowVisible(Window) && IsWindowEnabled(Window) &&
            Window != self->Left) {
            self->Found = Window;
            return FALSE;
        }
        return TRUE;
    }
    HWND Found = nullptr;

    static void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD) {
        if (Current != nullptr)
            Current->Answer();
    }

    static BOOL CALLBACK CountChild(HWND Child, LPARAM Seen) {
        auto* seen = reinterpret_cast<TSeen*>(Seen);
        wchar_t className[16] = {};
        GetClassNameW(Child, className, 16);
        if (!IsWindowVisible(Child))
            return TRUE;
        const LONG style = GetWindowLongW(Child, GWL_STYLE);
        if (_wcsicmp(className, L"Button") == 0)
            ++seen->Buttons;
        if (_wcsicmp(className, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON &&
            SendMessageW(Child, STM_GETICON, 0, 0) != 0)
            seen->Icon = true;
        return TRUE;
    }

    void Answer() {
        Found = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(this));
        const HWND dialog = Found;
        if (dialog == nullptr || dialog == Answered)
            return;
        // The file-name box: a combo box on newer systems, an edit box on others.
        HWND name = GetDlgItem(dialog, 0x47c);
        if (name == nullptr)
            name = GetDlgItem(dialog, 0x480);
        const bool fileDialog = name != nullptr;
        if (!fileDialog && GetDlgItem(dialog, 0xFFFF) == nullptr)
            return; // not ready yet
        TSeen seen;
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        seen.Found = now.QuadPart;
        seen.Kind = fileDialog ? TSeen::FileDialog : TSeen::MessageBox;
        if (!Answers.empty() && Answers.front().When && !Answers.front().When())
            return;
        seen.Title = Text(dialog);
        if (fileDialog) {
            seen.Text = Text(name);
            const HWND types = GetDlgItem(dialog, 0x470);
            const int count = static_cast<int>(SendMessageW(types, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                std::wstring item(static_cast<size_t>(SendMessageW(types, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
                item.resize(static_cast<size_t>(
                    SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&item[0]))));
                seen.Filters.push_back(item);
            }
            seen.Filter = static_cast<int>(SendMessageW(types, CB_GETCURSEL, 0, 0));
            std::vector<wchar_t> folder(32768, L'\0');
            if (SendMessageW(dialog, CDM_GETFOLDERPATH, folder.size(),
                             reinterpret_cast<LPARAM>(folder.data())) > 0)
                seen.Folder = folder.data();
        } else {
            seen.Text = Text(GetDlgItem(dialog, 0xFFFF));
            seen.Button = Text(GetDlgItem(dialog, IDOK));
            EnumChildWindows(dialog, CountChild, reinterpret_cast<LPARAM>(&seen));
            MONITORINFO monitor{};
            monitor.cbSize = sizeof monitor;
            GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
            RECT frame;
            GetWindowRect(dialog, &frame);
            const RECT& area = monitor.rcWork;
            seen.Centred = std::abs((frame.left - area.left) - (area.right - frame.right)) <= 1 &&
                           std::abs((frame.top - area.top) - (area.bottom - frame.bottom)) <= 1;
        }
        if (!fileDialog && OnMessage)
            OnMessage();
        const bool leftUp = Left != nullptr && IsWindow(Left) && IsWindowVisible(Left);
        seen.OverLeftUp = leftUp;
        Seen.push_back(seen);
        Answered = dialog;
        if (!fileDialog && !LeftUp.empty() && seen.Text == LeftUp) {
            Left = dialog;
            return;
        }
        if (leftUp)
            PostMessageW(Left, WM_COMMAND, IDOK, 0);
        if (Answers.empty() || Answers.front().Cancel) {
            if (!Answers.empty())
                Answers.pop_front();
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        const TAnswer answer = Answers.front();
        Answers.pop_front();
        if (fileDialog && !answer.AsShown)
            SetWindowTextW(name, answer.Path.c_str());
        SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    }
};

// A scratch folder, with a name outside ASCII, removed with its files.
class TScratch {
public:
    TScratch() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        Folder = std::wstring(temp) + L"recjoin 窗口测试 " + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(Count++);
        CreateDirectoryW(Folder.c_str(), nullptr);
    }
    ~TScratch() {
        for (const std::wstring& file : Files)
            DeleteFileW(file.c_str());
        RemoveDirectoryW(Folder.c_str());
    }
    std::wstring Path(const std::wstring& Name) {
        Files.push_back(Folder + L"\\" + Name);
        return Files.back();
    }
    std::wstring Write(const std::wstring& Name, const std::string& Bytes) {
        const std::wstring path = Path(Name);
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, Bytes.data(), static_cast<DWORD>(Bytes.size()), &written, nullptr);
        CloseHandle(file);
        return path;
    }
    std::wstring Folder;

private:
    std::vector<std::wstring> Files;
    static inline int Count = 0;
};

// Files dropped on the window as Explorer drops them.
inline void DropFiles(HWND Window, const std::vector<std::wstring>& Paths) {
    size_t chars = 1;
    for (const std::wstring& path : Paths)
        chars += path.size() + 1;
    const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(drop + 1);
    for (const std::wstring& path : Paths) {
        std::copy(path.begin(), path.end(), names);
        names += path.size() + 1;
    }
    GlobalUnlock(memory);
    SendMessageW(Window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}
