// The calls newer than Windows 7 SP1 and their fallbacks. With
// RECJOIN_OPTIONAL_CALLS=absent every test of this program runs as on
// Windows 7: the table then holds none of those calls.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "optional_calls.h"

namespace {

const bool ForcedAbsent = [] {
    const char* value = std::getenv("RECJOIN_OPTIONAL_CALLS");
    const bool absent = value != nullptr && std::string(value) == "absent";
    ForceOptionalCallsAbsent(absent);
    return absent;
}();

int ScreenDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// The switch empties the whole table, and the fallbacks give what the newer
// calls give wherever both can answer: at the system's DPI, and the message
// font at 144 dpi.
TEST(OptionalCalls, FallbacksAnswerAsTheNewerCalls) {
    const auto empty = [] {
        const TOptionalCalls& calls = OptionalCalls();
        return calls.GetDpiForWindow == nullptr && calls.GetDpiForSystem == nullptr &&
               calls.AdjustWindowRectExForDpi == nullptr && calls.SystemParametersInfoForDpi == nullptr;
    };
    EXPECT_EQ(empty(), ForcedAbsent);
    const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME;
    struct TAnswers {
        UINT System, Window;
        RECT Frame;
        LONG FontHeight;
    };
    const auto answers = [&](bool Absent) {
        ForceOptionalCallsAbsent(Absent);
        TAnswers got{SystemDpi(), WindowDpi(window), {0, 0, 100, 50}, 0};
        EXPECT_TRUE(AdjustFrameForDpi(got.Frame, style, WS_EX_CONTROLPARENT, got.System));
        LOGFONTW font{};
        EXPECT_TRUE(MessageFontForDpi(font, 144));
        got.FontHeight = font.lfHeight;
        return got;
    };
    const TAnswers newer = answers(false);
    const TAnswers fallback = answers(true);
    ForceOptionalCallsAbsent(ForcedAbsent);
    DestroyWindow(window);

    EXPECT_EQ(fallback.System, static_cast<UINT>(ScreenDpi()));
    EXPECT_EQ(fallback.Window, fallback.System);
    EXPECT_EQ(newer.System, fallback.System);
    EXPECT_EQ(newer.Window, fallback.Window);
    EXPECT_TRUE(EqualRect(&newer.Frame, &fallback.Frame));
    EXPECT_LT(fallback.Frame.left, 0);
    EXPECT_EQ(newer.FontHeight, fallback.FontHeight);
    EXPECT_NE(fallback.FontHeight, 0);
}

} // namespace
