/*
 * Shows progress on a window's taskbar button through the shell's COM interface, and flashes the
 * button and holds off sleep through plain Win32 calls. Until TaskbarReady has stored that
 * interface, the progress calls return without effect; Flash and KeepAwake need no such
 * preparation.
 */
#include "desktop_signals.h"

#include "progress.h"

#include <shobjidl.h>

TSystemDesktop::~TSystemDesktop() {
    // Released before CoUninitialize, since the interface must not be used once COM is shut down.
    if (Taskbar != nullptr)
        Taskbar->Release();
    if (ComStarted)
        CoUninitialize();
}

// COM is started on the window's thread, the one that gets the shell's
// message; a thread that already has it in another model keeps it.
bool TSystemDesktop::TaskbarReady(HWND) {
    if (Taskbar != nullptr)
        return true;
    if (!ComStarted) {
        const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // S_FALSE counts as started too and needs its own CoUninitialize; RPC_E_CHANGED_MODE does
        // not, so the flag stays false.
        ComStarted = SUCCEEDED(started);
        if (!ComStarted && started != RPC_E_CHANGED_MODE)
            return false;
    }
    ITaskbarList3* taskbar = nullptr;
    LastResult = CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                  reinterpret_cast<void**>(&taskbar));
    if (FAILED(LastResult))
        return false;
    LastResult = taskbar->HrInit();
    if (FAILED(LastResult)) {
        taskbar->Release();
        return false;
    }
    // Stored only after HrInit succeeds, so a failed attempt leaves null and a later call tries
    // again.
    Taskbar = taskbar;
    return true;
}

void TSystemDesktop::ShowProgress(HWND Window, int PerMille) {
    if (Taskbar == nullptr)
        return;
    LastResult = Taskbar->SetProgressState(Window, TBPF_NORMAL);
    if (SUCCEEDED(LastResult))
        LastResult = Taskbar->SetProgressValue(Window, static_cast<ULONGLONG>(PerMille), PerMilleFull);
}

void TSystemDesktop::ShowError(HWND Window) {
    if (Taskbar != nullptr)
        LastResult = Taskbar->SetProgressState(Window, TBPF_ERROR);
}

void TSystemDesktop::ClearProgress(HWND Window) {
    if (Taskbar != nullptr)
        LastResult = Taskbar->SetProgressState(Window, TBPF_NOPROGRESS);
}

void TSystemDesktop::Flash(HWND Window) {
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = Window;
    flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
    FlashWindowEx(&flash);
}

void TSystemDesktop::KeepAwake(bool Awake) {
    // ES_CONTINUOUS keeps the state until the same thread's next such call; alone, it drops the
    // hold.
    SetThreadExecutionState(Awake ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}

TDesktopSignals& SystemDesktop() {
    static TSystemDesktop desktop;
    return desktop;
}
