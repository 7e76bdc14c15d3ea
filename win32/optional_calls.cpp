/*
 * Picks between per-DPI user32 calls and their older equivalents. The first use of the table fills
 * it from user32.dll, and later uses read that same result. The DPI, frame and font functions each
 * fetch their pointer from the table on every call, so forcing the calls absent takes effect from
 * the next call on.
 */
#include "optional_calls.h"

#include <atomic>

namespace {

std::atomic<bool> ForcedAbsent{false};

// GetProcAddress hands back a FARPROC; each member has its own type.
template <typename TCall> void Find(HMODULE Module, const char* Name, TCall& Call) {
    // A name the DLL does not export gives null, which is what callers test for.
    Call = reinterpret_cast<TCall>(reinterpret_cast<void*>(GetProcAddress(Module, Name)));
}

TOptionalCalls LookUp() {
    TOptionalCalls calls;
    // Every window program has user32.dll loaded already; by its handle no
    // DLL is ever searched for, in the program's folder or anywhere else.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr)
        return calls;
    Find(user32, "GetDpiForWindow", calls.GetDpiForWindow);
    Find(user32, "GetDpiForSystem", calls.GetDpiForSystem);
    Find(user32, "AdjustWindowRectExForDpi", calls.AdjustWindowRectExForDpi);
    Find(user32, "SystemParametersInfoForDpi", calls.SystemParametersInfoForDpi);
    return calls;
}

} // namespace

const TOptionalCalls& OptionalCalls() {
    // Runs on the first call even while absence is forced, so switching back needs no new lookup.
    static const TOptionalCalls found = LookUp();
    static const TOptionalCalls none;
    return ForcedAbsent ? none : found;
}

void ForceOptionalCallsAbsent(bool Absent) {
    ForcedAbsent = Absent;
}

UINT SystemDpi() {
    if (const auto call = OptionalCalls().GetDpiForSystem)
        return call();
    const HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

UINT WindowDpi(HWND Window) {
    if (const auto call = OptionalCalls().GetDpiForWindow) {
        // GetDpiForWindow returns 0 for an invalid window, which then gets the system's DPI.
        if (const UINT dpi = call(Window))
            return dpi;
    }
    return SystemDpi();
}

bool AdjustFrameForDpi(RECT& Rect, DWORD Style, DWORD ExStyle, UINT Dpi) {
    if (const auto call = OptionalCalls().AdjustWindowRectExForDpi)
        return call(&Rect, Style, FALSE, ExStyle, Dpi) != FALSE;
    return AdjustWindowRectEx(&Rect, Style, FALSE, ExStyle) != FALSE;
}

bool MessageFontForDpi(LOGFONTW& Font, UINT Dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    const auto call = OptionalCalls().SystemParametersInfoForDpi;
    // A call that is present but fails also falls through to the older one below.
    if (call != nullptr && call(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, Dpi)) {
        Font = metrics.lfMessageFont;
        return true;
    }
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return false;
    Font = metrics.lfMessageFont;
    // The sign survives scaling: a height of -12 at a system DPI of 96 becomes -18 for 144.
    Font.lfHeight = MulDiv(Font.lfHeight, static_cast<int>(Dpi), static_cast<int>(SystemDpi()));
    return true;
}
