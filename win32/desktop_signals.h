// What the window tells the desktop about a join beyond its own controls:
// progress on its taskbar button, a flash when it ends out of sight, and
// that the system is not to sleep while it runs. A seam, so tests can record
// what the window asks for; the system's own is SystemDesktop().
#pragma once

#include <windows.h>

class TDesktopSignals {
public:
    virtual ~TDesktopSignals() = default;

    // The shell made the window's taskbar button; progress may show there
    // from now on. False when the system offers no taskbar progress.
    virtual bool TaskbarReady(HWND Window) = 0;
    // Progress in thousandths, in the normal state; the error state, keeping
    // the share shown; no progress at all.
    virtual void ShowProgress(HWND Window, int PerMille) = 0;
    virtual void ShowError(HWND Window) = 0;
    virtual void ClearProgress(HWND Window) = 0;
    // Flashes the taskbar button until the window comes to the front.
    virtual void Flash(HWND Window) = 0;
    // Holds the system awake (the display may still sleep), or lets it go.
    virtual void KeepAwake(bool Awake) = 0;
};

// ITaskbarList3, FlashWindowEx and SetThreadExecutionState. Without the
// taskbar interface (before the button exists, or where the system lacks
// it) the taskbar calls do nothing.
class TSystemDesktop : public TDesktopSignals {
public:
    TSystemDesktop() = default;
    ~TSystemDesktop() override;
    TSystemDesktop(const TSystemDesktop&) = delete;
    TSystemDesktop& operator=(const TSystemDesktop&) = delete;

    bool TaskbarReady(HWND Window) override;
    void ShowProgress(HWND Window, int PerMille) override;
    void ShowError(HWND Window) override;
    void ClearProgress(HWND Window) override;
    void Flash(HWND Window) override;
    void KeepAwake(bool Awake) override;

    // The result of the last taskbar call, for checking against a real shell.
    HRESULT LastResult = S_OK;

private:
    struct ITaskbarList3* Taskbar = nullptr;
    bool ComStarted = false;
};

// The one for programs: shared, lives as long as the program.
TDesktopSignals& SystemDesktop();
