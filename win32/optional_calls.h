// The calls newer than Windows 7 SP1 that the window uses where the system
// has them. They are looked up at run time in user32.dll, never imported,
// so the program loads on Windows 7 SP1 to 11; each has its Windows 7
// fallback here, and a missing call is a normal case.
#pragma once

#include <windows.h>

// One table of the optional calls; a member is null where the system lacks
// the call (or while tests force it absent). All four came with Windows 10
// 1607.
struct TOptionalCalls {
    UINT(WINAPI* GetDpiForWindow)(HWND) = nullptr;
    UINT(WINAPI* GetDpiForSystem)() = nullptr;
    BOOL(WINAPI* AdjustWindowRectExForDpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
    BOOL(WINAPI* SystemParametersInfoForDpi)(UINT, UINT, void*, UINT, UINT) = nullptr;
};

// The calls this system has, looked up once.
const TOptionalCalls& OptionalCalls();

// For tests: with Absent true every call counts as missing, as on Windows 7,
// until this is called again with false. The fallbacks below are then the
// ones that run.
void ForceOptionalCallsAbsent(bool Absent);

// The system's DPI: the screen's pixels per inch where GetDpiForSystem is
// missing.
UINT SystemDpi();

// The DPI Window is shown at; the system's where GetDpiForWindow is missing
// (Windows 7 and 8.1 then say a new one by WM_DPICHANGED only).
UINT WindowDpi(HWND Window);

// Rect grown by the frame the system draws at Dpi around a client area of
// that style; without AdjustWindowRectExForDpi the frame the system draws
// at its own DPI, which is what Windows 7 and 8.1 draw on every screen.
// Returns false when the system refuses.
bool AdjustFrameForDpi(RECT& Rect, DWORD Style, DWORD ExStyle, UINT Dpi);

// The system's message-box font at Dpi: without SystemParametersInfoForDpi,
// the font at the system's DPI scaled to Dpi. Returns false when the system
// gives no font.
bool MessageFontForDpi(LOGFONTW& Font, UINT Dpi);
