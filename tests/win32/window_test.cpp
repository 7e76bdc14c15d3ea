// Drives the real Win32 TFrmMain by messages, in process: clicks, keys and
// dropped files go to the real controls; the real common dialogs and message
// boxes are answered from a thread timer. Runs on Windows and under Wine's
// null display driver. Waits are for state; their limits only stop a hang.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UnitMain.h"
#include "desktop_signals.h"
#include "expected_texts.h"
#include "fault_files.h"
#include "layout.h"
#include "pattern.h"
#include "recorded_desktop.h"
#include "win32_support.h"

namespace {

// The shared patterned contents, as the bytes of a file.
std::string PatternText(int64_t Size, uint32_t Seed) {
    const TBytes bytes = Pattern(Size, Seed);
    return std::string(bytes.begin(), bytes.end());
}

std::string ReadAll(const std::wstring& Path) {
    const HANDLE file = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    std::string bytes;
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char block[65536];
    DWORD got = 0;
    while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0)
        bytes.append(block, got);
    CloseHandle(file);
    return bytes;
}

void Click(HWND Button) {
    SendMessageW(Button, BM_CLICK, 0, 0);
}

void PressKey(HWND Window, WORD Key, bool Control = false) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = Control ? 0x80 : 0;
    SetKeyboardState(keys);
    SendMessageW(Window, WM_KEYDOWN, Key, 1);
    SendMessageW(Window, WM_KEYUP, Key, 0xC0000001);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
}

// Drags entry From of the list onto entry To, or for To past the last entry
// into the room below it, as the drag-list control reports it. Returns
// false when the window refuses to begin the drag.
bool DragEntry(const TFrmMain& Form, int From, int To) {
    static const UINT message = RegisterWindowMessageW(DRAGLISTMSGSTRING);
    const int count = static_cast<int>(SendMessageW(Form.ListBox1, LB_GETCOUNT, 0, 0));
    const auto centre = [&](int Index) {
        RECT item{};
        SendMessageW(Form.ListBox1, LB_GETITEMRECT, static_cast<WPARAM>(std::min(Index, count - 1)),
                     reinterpret_cast<LPARAM>(&item));
        const LONG below = Index >= count ? 2 * (item.bottom - item.top) : 0;
        POINT point{(item.left + item.right) / 2, (item.top + item.bottom) / 2 + below};
        ClientToScreen(Form.ListBox1, &point);
        return point;
    };
    const auto send = [&](UINT Notification, POINT Cursor) {
        DRAGLISTINFO drag{Notification, Form.ListBox1, Cursor};
        return SendMessageW(Form.Handle, message, static_cast<WPARAM>(GetDlgCtrlID(Form.ListBox1)),
                            reinterpret_cast<LPARAM>(&drag));
    };
    if (!send(DL_BEGINDRAG, centre(From))) {
        send(DL_CANCELDRAG, centre(From));
        return false;
    }
    send(DL_DRAGGING, centre(To));
    send(DL_DROPPED, centre(To));
    return true;
}

std::vector<std::wstring> Items(HWND ListBox) {
    std::vector<std::wstring> items;
    const int count = static_cast<int>(SendMessageW(ListBox, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::wstring item(static_cast<size_t>(SendMessageW(ListBox, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        item.resize(
            static_cast<size_t>(SendMessageW(ListBox, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&item[0]))));
        items.push_back(item);
    }
    return items;
}

RECT PlaceInParent(HWND Control) {
    RECT rect;
    GetWindowRect(Control, &rect);
    MapWindowPoints(nullptr, GetParent(Control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

int Scaled(int Value, int Dpi) {
    return MulDiv(Value, Dpi, 96);
}

// A key pressed on the control that has focus, taken through the program's
// message loop (and so through the dialog manager's keys).
void PressInLoop(TFrmMain& Form, WORD Key, bool Shift = false) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = Shift ? 0x80 : 0;
    SetKeyboardState(keys);
    const HWND focus = GetFocus();
    PostMessageW(focus, WM_KEYDOWN, Key, 1);
    PostMessageW(focus, WM_KEYUP, Key, 0xC0000001);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (Form.DialogKey(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Form.Handle, nullptr);
        ShowWindow(Form.Handle, SW_SHOWNORMAL);
    }
    TFrmMain Form;
    TDialogAnswerer Dialogs;
    TScratch Scratch;
};

const wchar_t Label1Text[] = L"请注意打开要合并文件的顺序, \r\n要合并的文件只能是连续录像的文件, \r\n"
                             L"否则合并后的文件播放时时间长度不对";

// The layout at 96 pixels per inch and scaled to 144 (a 150 % screen).
TEST_F(WindowTest, StartStateTextsAndGeometry) {
    EXPECT_EQ(Text(Form.Handle), L"FrmMain");
    const LONG style = GetWindowLongW(Form.Handle, GWL_STYLE);
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
    EXPECT_NE(style & WS_MINIMIZEBOX, 0);
    EXPECT_NE(style & WS_SYSMENU, 0);
    EXPECT_NE(style & WS_THICKFRAME, 0);

    EXPECT_TRUE(Items(Form.ListBox1).empty());
    EXPECT_EQ(Text(Form.Button1), L"打开要合并的文件");
    EXPECT_EQ(Text(Form.Button2), L"开始合并");
    EXPECT_EQ(Text(Form.Button3), L"清空文件列表");
    EXPECT_EQ(Text(Form.Label1), Label1Text);
    EXPECT_EQ(Text(Form.Label2), L"保存文件名");
    EXPECT_EQ(Text(Form.Label3), L"");
    EXPECT_EQ(Text(Form.Edit1), L"");
    EXPECT_FALSE(Form.Timer1.Running());
    EXPECT_FALSE(IsWindowVisible(Form.ProgressBar1));
    EXPECT_EQ(SendMessageW(Form.ListBox1, LB_GETITEMHEIGHT, 0, 0), 13);
    EXPECT_EQ(GetWindowLongW(Form.ListBox1, GWL_STYLE) & (LBS_SORT | LBS_MULTIPLESEL | LBS_EXTENDEDSEL), 0);

    // Tab order: ListBox1, Button1, Button2, Edit1, Button3, and round.
    const std::vector<HWND> order{Form.ListBox1, Form.Button1, Form.Button2, Form.Edit1, Form.Button3};
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(GetNextDlgTabItem(Form.Handle, order[i], FALSE), order[(i + 1) % order.size()]) << i;

    struct TRow {
        HWND Control;
        TPlace Place;
    };
    const TRow rows[] = {
        {Form.ListBox1, Layout::ListBox1},
        {Form.Button1, Layout::Button1},
        {Form.Button2, Layout::Button2},
        {Form.Edit1, Layout::Edit1},
        {Form.Button3, Layout::Button3},
        {Form.Label1, Layout::Label1},
        {Form.Label2, Layout::Label2},
        {Form.Label3, Layout::Label3},
        {Form.ProgressBar1, Layout::ProgressBar1},
    };
    const TPlace& outer = Layout::Form;
    for (const int dpi : {96, 144}) {
        if (dpi != 96) {
            RECT suggested{outer.Left, outer.Top, outer.Left + Scaled(outer.Width, dpi),
                           outer.Top + Scaled(outer.Height, dpi)};
            SendMessageW(Form.Handle, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                         reinterpret_cast<LPARAM>(&suggested));
        }
        RECT frame;
        GetWindowRect(Form.Handle, &frame);
        EXPECT_EQ(frame.left, outer.Left);
        EXPECT_EQ(frame.top, outer.Top);
        EXPECT_EQ(frame.right - frame.left, Scaled(outer.Width, dpi)) << dpi;
        EXPECT_EQ(frame.bottom - frame.top, Scaled(outer.Height, dpi)) << dpi;
        for (const TRow& row : rows) {
            const RECT place = PlaceInParent(row.Control);
            EXPECT_EQ(place.left, Scaled(row.Place.Left, dpi)) << dpi << " " << GetDlgCtrlID(row.Control);
            EXPECT_EQ(place.top, Scaled(row.Place.Top, dpi)) << dpi << " " << GetDlgCtrlID(row.Control);
            EXPECT_EQ(place.right - place.left, Scaled(row.Place.Width, dpi))
                << dpi << " " << GetDlgCtrlID(row.Control);
            EXPECT_EQ(place.bottom - place.top, Scaled(row.Place.Height, dpi))
                << dpi << " " << GetDlgCtrlID(row.Control);
        }
        EXPECT_EQ(SendMessageW(Form.ListBox1, LB_GETITEMHEIGHT, 0, 0), Scaled(13, dpi));
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Form.Button1, WM_GETFONT, 0, 0)), sizeof font, &font);
        if (wcscmp(font.lfFaceName, L"MS Sans Serif") == 0)
            EXPECT_EQ(font.lfHeight, Scaled(-11, dpi));
        else
            EXPECT_NE(font.lfHeight, 0);
    }

    // Resizing moves no control.
    const RECT before = PlaceInParent(Form.Button2);
    SetWindowPos(Form.Handle, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
    const RECT after = PlaceInParent(Form.Button2);
    EXPECT_EQ(before.left, after.left);
    EXPECT_EQ(before.bottom, after.bottom);
}

// On a work area too small for the layout's place the window is moved onto
// it, and it cannot be made smaller than what shows every control.
TEST(WindowScreen, FittedToASmallWorkArea) {
    RECT saved;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &saved, 0));
    RECT small{0, 0, 700, 500};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &small, 0));
    MONITORINFO monitor{sizeof monitor, {}, {}, 0};
    GetMonitorInfoW(MonitorFromPoint({192, 107}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const bool taken = monitor.rcWork.right == 700 && monitor.rcWork.bottom == 500;
    TFrmMain form;
    SystemParametersInfoW(SPI_SETWORKAREA, 0, &saved, 0);
    ASSERT_NE(form.Handle, nullptr);

    MINMAXINFO limits{};
    SendMessageW(form.Handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    // The frame at the test screen's 96 dpi.
    RECT client{0, 0, 593, 379};
    AdjustWindowRectEx(&client, static_cast<DWORD>(GetWindowLongPtrW(form.Handle, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(form.Handle, GWL_EXSTYLE)));
    EXPECT_EQ(limits.ptMinTrackSize.x, std::min<LONG>(client.right - client.left, 611));
    EXPECT_EQ(limits.ptMinTrackSize.y, std::min<LONG>(client.bottom - client.top, 414));

    if (!taken)
        GTEST_SKIP() << "the system keeps its own work area";
    RECT frame;
    GetWindowRect(form.Handle, &frame);
    EXPECT_EQ(frame.left, 89);
    EXPECT_EQ(frame.top, 86);
    EXPECT_EQ(frame.right - frame.left, 611);
    EXPECT_EQ(frame.bottom - frame.top, 414);
}

// Button1 through the real Open dialog: its filters, a name outside ASCII,
// the last path remembered, and a cancel that changes nothing.
TEST_F(WindowTest, AddsThroughTheOpenDialog) {
    const std::wstring first = Scratch.Write(L"第一段.mp4", "a");
    const std::wstring second = Scratch.Write(L"segment 2.MP4", "b");
    Dialogs.ChooseFile(first);
    Dialogs.ChooseFile(second);
    Dialogs.Cancel();
    Click(Form.Button1);
    Click(Form.Button1);
    Click(Form.Button1);
    ASSERT_TRUE(Dialogs.Done());
    EXPECT_EQ(Items(Form.ListBox1), (std::vector<std::wstring>{first, second}));
    // Long paths scroll sideways.
    EXPECT_GT(SendMessageW(Form.ListBox1, LB_GETHORIZONTALEXTENT, 0, 0), 0);
    ASSERT_EQ(Dialogs.Seen.size(), 3U);
    EXPECT_EQ(Dialogs.Seen[0].Kind, TSeen::FileDialog);
    EXPECT_EQ(Dialogs.Seen[0].Filters, (std::vector<std::wstring>{L"Mp4 Files (*.mp4)", L"All Files (*.*)"}));
    EXPECT_EQ(Dialogs.Seen[0].Filter, 0);
    // The next use opens on the path chosen last.
    EXPECT_NE(Dialogs.Seen[1].Text.find(L"第一段.mp4"), std::wstring::npos) << Dialogs.Seen[1].Text.size();
    EXPECT_NE(Dialogs.Seen[2].Text.find(L"segment 2.MP4"), std::wstring::npos);
    EXPECT_EQ(Text(Form.Edit1), L"");
}

// The save dialog first opens beside the first entry, later on the path
// chosen last.
TEST_F(WindowTest, SaveDialogOpensBesideTheSegments) {
    const std::wstring other = Scratch.Folder + L"\\其他";
    CreateDirectoryW(other.c_str(), nullptr);
    const std::wstring output = other + L"\\joined.mp4";
    for (int join = 0; join < 2; ++join) {
        DropFiles(Form.Handle, {Scratch.Write(L"seg1.mp4", "1111"), Scratch.Write(L"seg2.mp4", "2222")});
        Dialogs.ChooseFile(output);
        Dialogs.Dismiss();
        Click(Form.Button2);
        ASSERT_TRUE(PumpUntil([&] { return Dialogs.Done() && !Form.Timer1.Running(); }));
    }
    ASSERT_EQ(Dialogs.Seen.size(), 4U);
    EXPECT_EQ(Dialogs.Seen[0].Folder, Scratch.Folder);
    EXPECT_EQ(Dialogs.Seen[0].Text, L"");
    EXPECT_EQ(Dialogs.Seen[2].Folder, other);
    EXPECT_NE(Dialogs.Seen[2].Text.find(L"joined.mp4"), std::wstring::npos);
    DeleteFileW(output.c_str());
    RemoveDirectoryW(other.c_str());
}

// A path typed into Edit1 comes up in the real save dialog, its folder open
// and its name filled in, so that Save as it opens keeps it and the join
// writes there. A relative one is taken from the folder the dialog would
// open in otherwise: that of the path chosen last.
TEST_F(WindowTest, TypedOutputPathKept) {
    const std::wstring other = Scratch.Folder + L"\\其他";
    CreateDirectoryW(other.c_str(), nullptr);
    const struct {
        std::wstring Typed, Folder, Name;
    } cases[] = {{other + L"\\我的.mp4", other, L"我的.mp4"}, {L"相对.mp4", other, L"相对.mp4"}};
    for (const auto& c : cases) {
        Dialogs.Seen.clear();
        DropFiles(Form.Handle, {Scratch.Write(L"seg1.mp4", PatternText(100, 1)),
                                Scratch.Write(L"seg2.mp4", PatternText(100, 2))});
        SetWindowTextW(Form.Edit1, c.Typed.c_str());
        Dialogs.Accept();
        Dialogs.Dismiss();
        Click(Form.Button2);
        ASSERT_TRUE(PumpUntil([&] { return Dialogs.Done() && !Form.Timer1.Running(); }));
        ASSERT_EQ(Dialogs.Seen.size(), 2U);
        EXPECT_EQ(Dialogs.Seen[0].Folder, c.Folder);
        EXPECT_NE(Dialogs.Seen[0].Text.find(c.Name), std::wstring::npos) << Utf8Of(Dialogs.Seen[0].Text);
        const std::wstring output = c.Folder + L"\\" + c.Name;
        EXPECT_EQ(Text(Form.Edit1), output);
        EXPECT_EQ(ReadAll(output), PatternText(100, 1) + PatternText(100, 2).substr(40));
        DeleteFileW(output.c_str());
    }
    RemoveDirectoryW(other.c_str());
}

// A list of one entry: the message, and no save dialog.
TEST_F(WindowTest, OneEntryIsRefusedWithAMessage) {
    DropFiles(Form.Handle, {Scratch.Write(L"only.mp4", "x")});
    Dialogs.Dismiss();
    Click(Form.Button2);
    ASSERT_TRUE(Dialogs.Done());
    ASSERT_EQ(Dialogs.Seen.size(), 1U);
    const TSeen& box = Dialogs.Seen[0];
    EXPECT_EQ(box.Kind, TSeen::MessageBox);
    EXPECT_EQ(box.Text, Utf16Of(Expected::NoFiles));
    EXPECT_EQ(box.Title, L"window_tests");
    EXPECT_EQ(box.Button, L"OK");
    EXPECT_EQ(box.Buttons, 1);
    EXPECT_FALSE(box.Icon);
    EXPECT_TRUE(box.Centred);
    EXPECT_EQ(Items(Form.ListBox1).size(), 1U);
    EXPECT_FALSE(Form.Timer1.Running());
}

// What only this window has of a join (the joins themselves are in the
// scenario table): the save dialog's one file type, and a list that holds
// still mid-join, by key and by drag, while the join is held.
TEST_F(WindowTest, SaveDialogTypeAndAListHeldStill) {
    DropFiles(Form.Handle, {Scratch.Write(L"seg1.mp4", PatternText(2 * 1024000 + 452, 1)),
                            Scratch.Write(L"seg2.mp4", PatternText(100, 2)),
                            Scratch.Write(L"seg3.mp4", PatternText(1024000 + 41, 3))});
    Dialogs.ChooseFile(Scratch.Path(L"out.mp4"));
    Click(Form.Button2);
    ASSERT_TRUE(Dialogs.Done());
    EXPECT_EQ(Dialogs.Seen.back().Filters, (std::vector<std::wstring>{L"*.mp4"}));
    ASSERT_TRUE(Form.Timer1.Running());
    Form.SetTimerRunning(false);
    const std::vector<std::wstring> listed = Items(Form.ListBox1);
    SendMessageW(Form.ListBox1, LB_SETCURSEL, 2, 0);
    PressKey(Form.ListBox1, VK_DELETE);
    PressKey(Form.ListBox1, VK_UP, true);
    EXPECT_FALSE(DragEntry(Form, 0, 2));
    EXPECT_EQ(Items(Form.ListBox1), listed);
    Form.SetTimerRunning(true);
    Dialogs.Dismiss();
    ASSERT_TRUE(PumpUntil([&] { return Dialogs.Done() && !Form.Timer1.Running(); }));
    EXPECT_EQ(Dialogs.Seen.back().Text, Utf16Of(Expected::Complete));
}

// An input another program holds without sharing is passed over, and the
// end message says why on its second line.
TEST_F(WindowTest, HeldInputSaysWhy) {
    const std::string a = PatternText(500, 8);
    const std::string c = PatternText(300, 9);
    const std::wstring held = Scratch.Write(L"seg2.mp4", PatternText(200, 10));
    const HANDLE holder =
        CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    DropFiles(Form.Handle, {Scratch.Write(L"seg1.mp4", a), held, Scratch.Write(L"seg3.mp4", c)});
    const std::wstring output = Scratch.Path(L"out.mp4");
    Dialogs.ChooseFile(output);
    Dialogs.Dismiss();
    Click(Form.Button2);
    ASSERT_TRUE(PumpUntil([&] { return Dialogs.Done() && !Form.Timer1.Running(); }));
    CloseHandle(holder);
    ASSERT_EQ(Dialogs.Seen.size(), 2U);
    EXPECT_EQ(Dialogs.Seen[1].Text, Utf16Of(std::string(Expected::ReadFailed) + "\n" + Expected::InUse));
    EXPECT_TRUE(ReadAll(output) == a + c.substr(40));
}

// A refusal left up until the join ends is closed by the window before the
// end message shows, not left behind it. The join is held until the
// refusal has been seen, so that it ends under the box on any machine.
TEST_F(WindowTest, StaleRefusalClosesBeforeTheEnd) {
    DropFiles(Form.Handle, {Scratch.Write(L"a.mp4", PatternText(3 * 1024000, 1)),
                            Scratch.Write(L"b.mp4", PatternText(100, 2))});
    Dialogs.ChooseFile(Scratch.Path(L"out.mp4"));
    Click(Form.Button2);
    ASSERT_TRUE(Form.Timer1.Running());
    Form.SetTimerRunning(false);
    bool held = true;
    Dialogs.OnMessage = [&] {
        if (std::exchange(held, false))
            Form.SetTimerRunning(true);
    };
    Dialogs.LeftUp = Utf16Of(Expected::Joining);
    Dialogs.Dismiss();
    Click(Form.Button2); // returns once the refusal's loop has ended
    ASSERT_TRUE(PumpUntil([&] { return Dialogs.Done() && !Form.Timer1.Running(); }));
    ASSERT_EQ(Dialogs.Seen.size(), 3U);
    EXPECT_EQ(Dialogs.Seen[1].Text, Utf16Of(Expected::Joining));
    EXPECT_EQ(Dialogs.Seen[2].Text, Utf16Of(Expected::Complete));
    EXPECT_FALSE(Dialogs.Seen[2].OverLeftUp);
    EXPECT_TRUE(Items(Form.ListBox1).empty());
}

// Inputs whose paths are longer than the old 260-character limit are
// listed and joined.
TEST_F(WindowTest, JoinsPathsOfAnyLength) {
    std::wstring folder = Scratch.Folder;
    std::vector<std::wstring> folders;
    while (folder.size() < 300) {
        folder += L"\\长路径 long path segment folder";
        CreateDirectoryW(folder.c_str(), nullptr);
        folders.push_back(folder);
    }
    const std::string a = PatternText(1000, 6);
    const std::string b = PatternText(1000, 7);
    const std::vector<std::wstring> inputs{folder + L"\\seg1.mp4", folder + L"\\seg2.mp4"};
    const std::wstring output = Scratch.Path(L"joined.mp4");
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string& bytes = i == 0 ? a : b;
        const HANDLE file =
            CreateFileW(inputs[i].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    DropFiles(Form.Handle, inputs);
    EXPECT_EQ(Items(Form.ListBox1), inputs);
    Dialogs.ChooseFile(output);
    Dialogs.Dismiss();
    Click(Form.Button2);
    ASSERT_TRUE(PumpUntil([&] { return Dialogs.Done() && !Form.Timer1.Running(); }));
    EXPECT_EQ(Text(Form.Edit1), output);
    EXPECT_EQ(Dialogs.Seen.back().Text, Utf16Of(Expected::Complete));
    EXPECT_TRUE(ReadAll(output) == a + b.substr(40));
    for (const std::wstring& file : inputs)
        DeleteFileW(file.c_str());
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        RemoveDirectoryW(it->c_str());
}

// Closing the window mid-join ends it at once; the output keeps what was
// written. The join is held after one tick, so that it is mid-way on any
// machine.
TEST_F(WindowTest, ClosingMidJoin) {
    const std::string a = PatternText(3 * 1024000, 5);
    const std::wstring output = Scratch.Path(L"closed.mp4");
    auto form = std::make_unique<TFrmMain>();
    ShowWindow(form->Handle, SW_SHOWNORMAL);
    DropFiles(form->Handle, {Scratch.Write(L"a.mp4", a), Scratch.Write(L"b.mp4", "bb")});
    Dialogs.ChooseFile(output);
    Click(form->Button2);
    form->SetTimerRunning(false);
    form->Timer1Timer();
    const auto written = static_cast<size_t>(form->Job->BytesWritten);
    ASSERT_GT(written, 0U);
    ASSERT_LT(written, a.size());
    SendMessageW(form->Handle, WM_CLOSE, 0, 0);
    EXPECT_EQ(form->Handle, nullptr);
    EXPECT_FALSE(form->Timer1.Running());
    form.reset();
    EXPECT_EQ(Dialogs.Seen.size(), 1U);
    EXPECT_TRUE(ReadAll(output) == a.substr(0, written));
}

// Starting with an output that names a listed input, however spelled, is
// refused before anything is emptied.
TEST_F(WindowTest, OutputNamingAnInputIsRefused) {
    const std::string a = PatternText(500, 4);
    const std::wstring first = Scratch.Write(L"one.mp4", a);
    DropFiles(Form.Handle, {first, Scratch.Write(L"two.mp4", "22")});
    std::wstring upper = first;
    std::transform(upper.begin(), upper.end(), upper.begin(), towupper);
    Dialogs.ChooseFile(upper);
    Dialogs.Dismiss();
    Click(Form.Button2);
    ASSERT_TRUE(Dialogs.Done());
    ASSERT_EQ(Dialogs.Seen.size(), 2U);
    EXPECT_EQ(Dialogs.Seen[1].Text, Utf16Of(Expected::OutputIsInput));
    EXPECT_FALSE(Form.Timer1.Running());
    EXPECT_EQ(Text(Form.Label3), L"");
    EXPECT_TRUE(ReadAll(first) == a);
}

// Several files dropped at once join in natural order, an empty folder adds
// nothing; Ctrl+arrows, dragging and Delete edit the list while idle.
TEST_F(WindowTest, DroppedFilesAndIdleEditing) {
    const std::wstring seg10 = Scratch.Write(L"seg10.mp4", "x");
    const std::wstring seg2 = Scratch.Write(L"seg2.mp4", "x");
    const std::wstring seg1 = Scratch.Write(L"Seg1.mp4", "x");
    const TScratch empty;
    DropFiles(Form.Handle, {seg10, empty.Folder, seg2, seg1});
    EXPECT_EQ(Items(Form.ListBox1), (std::vector<std::wstring>{seg1, seg2, seg10}));

    SendMessageW(Form.ListBox1, LB_SETCURSEL, 0, 0);
    PressKey(Form.ListBox1, VK_DOWN, true);
    EXPECT_EQ(Items(Form.ListBox1), (std::vector<std::wstring>{seg2, seg1, seg10}));
    // Dragging the first entry onto the last.
    EXPECT_TRUE(DragEntry(Form, 0, 2));
    EXPECT_EQ(Items(Form.ListBox1), (std::vector<std::wstring>{seg1, seg10, seg2}));
    // Dragging it below the last entry takes it to the end.
    EXPECT_TRUE(DragEntry(Form, 0, 3));
    EXPECT_EQ(Items(Form.ListBox1), (std::vector<std::wstring>{seg10, seg2, seg1}));
    EXPECT_TRUE(DragEntry(Form, 0, 1));
    EXPECT_EQ(Items(Form.ListBox1), (std::vector<std::wstring>{seg2, seg10, seg1}));
    EXPECT_TRUE(DragEntry(Form, 1, 0));
    EXPECT_EQ(Items(Form.ListBox1), (std::vector<std::wstring>{seg10, seg2, seg1}));
    EXPECT_TRUE(DragEntry(Form, 2, 0));
    EXPECT_EQ(Items(Form.ListBox1), (std::vector<std::wstring>{seg1, seg10, seg2}));
    SendMessageW(Form.ListBox1, LB_SETCURSEL, 0, 0);
    PressKey(Form.ListBox1, VK_DELETE);
    EXPECT_EQ(Items(Form.ListBox1), (std::vector<std::wstring>{seg10, seg2}));
    Click(Form.Button3);
    EXPECT_TRUE(Items(Form.ListBox1).empty());
}

// A dropped folder stands for its *.mp4 files (any case; hidden and system
// ones, by their attributes or a leading dot, left out) in its place; side
// files beside segments are left out, and a drop without any segment takes
// every file.
TEST_F(WindowTest, DroppedFolderAndSideFiles) {
    const std::wstring seg1 = Scratch.Write(L"seg1.mp4", "x");
    const std::wstring jpg = Scratch.Write(L"seg1.jpg", "x");
    const std::wstring thm = Scratch.Write(L"seg1.THM", "x");
    TScratch folder;
    folder.Write(L".hidden.mp4", "x");
    ASSERT_TRUE(SetFileAttributesW(folder.Write(L"a2.mp4", "x").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesW(folder.Write(L"a3.mp4", "x").c_str(), FILE_ATTRIBUTE_SYSTEM));
    folder.Write(L"notes.txt", "x");
    const std::wstring upper = folder.Write(L"B.MP4", "x");
    const std::wstring lower = folder.Write(L"a.mp4", "x");
    DropFiles(Form.Handle, {folder.Folder, thm, jpg, seg1});
    EXPECT_EQ(Items(Form.ListBox1), (std::vector<std::wstring>{seg1, lower, upper}));

    Click(Form.Button3);
    DropFiles(Form.Handle, {thm, jpg});
    EXPECT_EQ(Items(Form.ListBox1), (std::vector<std::wstring>{jpg, thm}));
}

// A drop larger than one chunk goes in through the message loop, whole and
// in order.
TEST_F(WindowTest, LargeDropArrivesWhole) {
    const size_t count = 2 * TMainForm::DropChunk + 1;
    std::vector<std::wstring> paths;
    for (size_t i = count; i > 0; --i)
        paths.push_back(Scratch.Folder + L"\\seg" + std::to_wstring(i) + L".mp4");
    DropFiles(Form.Handle, paths);
    EXPECT_LT(Items(Form.ListBox1).size(), count);
    EXPECT_TRUE(PumpUntil([&] { return Items(Form.ListBox1).size() == count; }));
    EXPECT_EQ(Items(Form.ListBox1).back(), paths.front());
}

// Focus as the dialog manager keeps it: on the first control at start, back
// on the control that had it after the Open dialog, the Save dialog, a
// message and another window; Tab, Shift+Tab, Space and Enter as in a dialog.
TEST_F(WindowTest, FocusAsInADialog) {
    EXPECT_EQ(GetFocus(), Form.ListBox1);
    PressInLoop(Form, VK_TAB);
    EXPECT_EQ(GetFocus(), Form.Button1);
    PressInLoop(Form, VK_TAB, true);
    EXPECT_EQ(GetFocus(), Form.ListBox1);
    PressInLoop(Form, VK_TAB);
    ASSERT_EQ(GetFocus(), Form.Button1);

    // Space on Button1, a file chosen, Space again, cancelled.
    const std::wstring first = Scratch.Write(L"seg1.mp4", "1111");
    Dialogs.ChooseFile(first);
    PressInLoop(Form, VK_SPACE);
    ASSERT_TRUE(Dialogs.Done());
    EXPECT_EQ(GetFocus(), Form.Button1);
    Dialogs.Cancel();
    PressInLoop(Form, VK_SPACE);
    ASSERT_TRUE(Dialogs.Done());
    EXPECT_EQ(GetFocus(), Form.Button1);
    ASSERT_EQ(Dialogs.Seen.size(), 2U);
    EXPECT_EQ(Dialogs.Seen[1].Kind, TSeen::FileDialog);
    EXPECT_EQ(Items(Form.ListBox1), std::vector<std::wstring>{first});

    // Enter on Button2 with one entry: the message, then focus back.
    PressInLoop(Form, VK_TAB);
    ASSERT_EQ(GetFocus(), Form.Button2);
    Dialogs.Dismiss();
    PressInLoop(Form, VK_RETURN);
    ASSERT_TRUE(Dialogs.Done());
    ASSERT_EQ(Dialogs.Seen.size(), 3U);
    EXPECT_EQ(Dialogs.Seen[2].Text, Utf16Of(Expected::NoFiles));
    EXPECT_EQ(GetFocus(), Form.Button2);

    // Space on Button2 with two: the Save dialog, a join, its message; the
    // join may end within the keypress's own loop on a slow machine.
    DropFiles(Form.Handle, {Scratch.Write(L"seg2.mp4", "2222")});
    Dialogs.ChooseFile(Scratch.Path(L"joined.mp4"));
    Dialogs.Dismiss();
    PressInLoop(Form, VK_SPACE);
    ASSERT_TRUE(PumpUntil([&] { return Dialogs.Done() && !Form.Timer1.Running(); }));
    EXPECT_EQ(Dialogs.Seen.back().Text, Utf16Of(Expected::Complete));
    EXPECT_EQ(GetFocus(), Form.Button2);

    // Another window in front, then this one again.
    PressInLoop(Form, VK_TAB);
    ASSERT_EQ(GetFocus(), Form.Edit1);
    const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                       nullptr, nullptr, nullptr);
    SetForegroundWindow(other);
    SetActiveWindow(other);
    EXPECT_NE(GetFocus(), Form.Edit1);
    SetForegroundWindow(Form.Handle);
    SetActiveWindow(Form.Handle);
    EXPECT_EQ(GetFocus(), Form.Edit1);
    DestroyWindow(other);

    // Enter on a button that got focus by a click, not by Tab.
    DropFiles(Form.Handle, {first});
    Click(Form.Button3);
    DropFiles(Form.Handle, {first});
    ASSERT_EQ(GetFocus(), Form.Button3);
    PressInLoop(Form, VK_RETURN);
    EXPECT_TRUE(Items(Form.ListBox1).empty());
}

// The visible main window of one process, as EnumWindows looks for it.
struct TFindMain {
    DWORD Process;
    HWND Window;
};

// An EnumWindows callback (stdcall, as 32-bit Windows calls it): records the
// window in Data, a TFindMain, and stops once it is the one sought.
BOOL CALLBACK FindMain(HWND Window, LPARAM Data) {
    auto* find = reinterpret_cast<TFindMain*>(Data);
    DWORD owner = 0;
    GetWindowThreadProcessId(Window, &owner);
    wchar_t className[16] = {};
    GetClassNameW(Window, className, 16);
    if (owner == find->Process && wcscmp(className, L"TFrmMain") == 0 && IsWindowVisible(Window)) {
        find->Window = Window;
        return FALSE;
    }
    return TRUE;
}

// What recjoin.exe lists when started with Arguments (a command line's
// rest, as typed) in Folder; empty when its window never came up.
std::vector<std::wstring> ListedByProgram(const std::wstring& Arguments, const std::wstring& Folder,
                                          const TFrmMain& Form) {
    std::wstring line = L"\"" + Utf16Of(std::getenv("RECJOIN_EXE")) + L"\" " + Arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    EXPECT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, Folder.c_str(),
                               &startup, &process));
    TFindMain find{process.dwProcessId, nullptr};
    EXPECT_TRUE(PumpUntil([&] {
        EnumWindows(FindMain, reinterpret_cast<LPARAM>(&find));
        return find.Window != nullptr;
    }));
    std::vector<std::wstring> listed;
    if (find.Window != nullptr) {
        listed = Items(GetDlgItem(find.Window, GetDlgCtrlID(Form.ListBox1)));
        PostMessageW(find.Window, WM_CLOSE, 0, 0);
    } else {
        TerminateProcess(process.hProcess, 1);
    }
    EXPECT_EQ(WaitForSingleObject(process.hProcess, HangLimitMs), WAIT_OBJECT_0);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    EXPECT_EQ(status, 0U);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return listed;
}

// The program given files and a folder on its command line lists what a drop
// of the same would: full paths, in natural order, the empty folder adding
// nothing; "--" only ends the options, and a name after it that looks like
// one is a file.
TEST_F(WindowTest, FileArgumentsListAsADrop) {
    if (std::getenv("RECJOIN_EXE") == nullptr)
        GTEST_SKIP() << "RECJOIN_EXE not set";
    const std::wstring folder = Scratch.Folder + L"\\文件夹";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::vector<std::wstring> named{Scratch.Write(L"seg10.mp4", "x"),
                                          Scratch.Write(L"第 2 段.mp4", "x"), folder,
                                          Scratch.Write(L"seg2.mp4", "x"), Scratch.Write(L"-x.mp4", "x")};
    DropFiles(Form.Handle, named);
    const std::vector<std::wstring> dropped = Items(Form.ListBox1);
    ASSERT_EQ(dropped.size(), 4U);
    // Relative names, as typed in a command prompt in that folder.
    EXPECT_EQ(ListedByProgram(L"seg10.mp4 \"第 2 段.mp4\" 文件夹 -- seg2.mp4 -x.mp4", Scratch.Folder, Form),
              dropped);
    RemoveDirectoryW(folder.c_str());
}

// Wildcards typed in a command prompt, which passes them on as they are:
// the program lists what a drop of their matches would (hidden files and
// those matched only by their 8.3 short names left out, a matched folder
// standing for its segments); one matching nothing stays as typed, as a
// named file that is missing would.
TEST_F(WindowTest, WildcardArgumentsListTheirMatches) {
    if (std::getenv("RECJOIN_EXE") == nullptr)
        GTEST_SKIP() << "RECJOIN_EXE not set";
    const std::wstring folder = Scratch.Folder + L"\\seg 文件夹.mp4";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring inner = Scratch.Write(L"seg 文件夹.mp4\\seg5.mp4", "x");
    const std::wstring seg10 = Scratch.Write(L"seg10.mp4", "x");
    const std::wstring seg2 = Scratch.Write(L"seg2.mp4", "x");
    const std::wstring seg1 = Scratch.Write(L"SEG1.MP4", "x");
    const std::wstring hidden = Scratch.Write(L"seg3.mp4", "x");
    ASSERT_TRUE(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
    Scratch.Write(L"notes.txt", "x");
    Scratch.Write(L"seg4.mp4x", "x"); // SEG4~XYZ.MP4 as an 8.3 name
    DropFiles(Form.Handle, {seg10, seg2, seg1, folder});
    const std::vector<std::wstring> dropped = Items(Form.ListBox1);
    ASSERT_EQ(dropped.size(), 4U);
    EXPECT_EQ(ListedByProgram(L"seg*.mp4", Scratch.Folder, Form), dropped);
    EXPECT_EQ(ListedByProgram(L"\"" + Scratch.Folder + L"\\seg?.mp4\"", Scratch.Folder, Form),
              std::vector<std::wstring>({seg1, seg2}));
    EXPECT_EQ(ListedByProgram(L"x*.mp4", Scratch.Folder, Form),
              std::vector<std::wstring>({Scratch.Folder + L"\\x*.mp4"}));
    DeleteFileW(inner.c_str());
    RemoveDirectoryW(folder.c_str());
}

// A join as the taskbar and the system see it: held awake from the start to
// the end, the share as the window's bar shows it, cleared after the
// message; no error, and no flash with the window in front.
TEST(DesktopSignals, AJoinInFront) {
    TRecordedDesktop desktop;
    TFrmMain form(SystemFileLayer(), desktop);
    TDialogAnswerer dialogs;
    TScratch scratch;
    ShowWindow(form.Handle, SW_SHOWNORMAL);
    SetForegroundWindow(form.Handle);
    DropFiles(form.Handle, {scratch.Write(L"a.mp4", PatternText(2 * 1024000, 1)),
                            scratch.Write(L"b.mp4", PatternText(1024000, 2))});
    dialogs.ChooseFile(scratch.Path(L"joined.mp4"));
    dialogs.Dismiss([&] {
        desktop.Log.push_back("message");
        return true;
    });
    SendMessageW(form.Button2, BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return dialogs.Done() && !form.Timer1.Running(); }));
    ASSERT_EQ(GetForegroundWindow(), form.Handle);
    EXPECT_EQ(desktop.Events(), (std::vector<std::string>{"awake", "asleep", "message", "clear"}));
    const std::vector<int> shares = desktop.Shares();
    ASSERT_GE(shares.size(), 3U);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1000);
    // The first share shows with the start, right after the hold.
    EXPECT_EQ(desktop.Log[1], "progress 0");
}

// A join that fails while the window is behind another: the error state and
// a flash before the message, the system already let go; cleared after it.
TEST(DesktopSignals, AFailedJoinBehindAnotherWindow) {
    TRecordedDesktop desktop;
    TFaultFiles files;
    files.FailRead = 2;
    TFrmMain form(files, desktop);
    TDialogAnswerer dialogs;
    TScratch scratch;
    ShowWindow(form.Handle, SW_SHOWNORMAL);
    DropFiles(form.Handle, {scratch.Write(L"a.mp4", PatternText(2 * 1024000, 1)),
                            scratch.Write(L"b.mp4", PatternText(1024000, 2))});
    const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                       nullptr, nullptr, nullptr);
    dialogs.ChooseFile(scratch.Path(L"joined.mp4"));
    dialogs.Dismiss([&] {
        desktop.Log.push_back("message");
        return true;
    });
    SendMessageW(form.Button2, BM_CLICK, 0, 0);
    ASSERT_TRUE(form.Timer1.Running());
    SetForegroundWindow(other);
    ASSERT_TRUE(PumpUntil([&] { return dialogs.Done() && !form.Timer1.Running(); }));
    EXPECT_EQ(dialogs.Seen.back().Text, Utf16Of(Expected::ReadFailed));
    EXPECT_EQ(desktop.Events(),
              (std::vector<std::string>{"awake", "asleep", "error", "flash", "message", "clear"}));
    DestroyWindow(other);
}

// Closing mid-join lets the system sleep again at once.
TEST(DesktopSignals, ClosingMidJoinLetsGo) {
    TRecordedDesktop desktop;
    TDialogAnswerer dialogs;
    TScratch scratch;
    auto form = std::make_unique<TFrmMain>(SystemFileLayer(), desktop);
    ShowWindow(form->Handle, SW_SHOWNORMAL);
    DropFiles(form->Handle,
              {scratch.Write(L"a.mp4", PatternText(3 * 1024000, 5)), scratch.Write(L"b.mp4", "bb")});
    dialogs.ChooseFile(scratch.Path(L"closed.mp4"));
    SendMessageW(form->Button2, BM_CLICK, 0, 0);
    form->Timer1Timer(); // by hand, with no loop run: mid-join on any machine
    ASSERT_TRUE(form->Job->Running());
    SendMessageW(form->Handle, WM_CLOSE, 0, 0);
    EXPECT_EQ(desktop.Events(), (std::vector<std::string>{"awake", "asleep", "clear"}));
    form.reset();
    EXPECT_EQ(desktop.Events().size(), 3U);
}

// The system's own taskbar interface, called once for real where the system
// has it; and the awake request as the system records it.
TEST(DesktopSignals, TheSystemsOwn) {
    TSystemDesktop desktop;
    TFrmMain form(SystemFileLayer(), desktop);
    ShowWindow(form.Handle, SW_SHOWNORMAL);
    desktop.KeepAwake(true);
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED),
              ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    desktop.KeepAwake(false);
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS);
    if (!desktop.TaskbarReady(form.Handle))
        GTEST_SKIP() << "no taskbar interface here: " << std::hex << desktop.LastResult;
    desktop.ShowProgress(form.Handle, 500);
    EXPECT_EQ(desktop.LastResult, S_OK);
    desktop.ShowError(form.Handle);
    EXPECT_EQ(desktop.LastResult, S_OK);
    desktop.ClearProgress(form.Handle);
    EXPECT_EQ(desktop.LastResult, S_OK);
    desktop.Flash(form.Handle);
}

// Timer1's ticks: while one posted tick is not taken, no other is posted,
// so ticks never pile up behind a slow handler; a tick posted before a stop
// is refused after it.
TEST(TickPacer, OneTickOutstandingAndNoneAfterStop) {
    const UINT tick = WM_APP + 7;
    const HWND window =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // Takes the next tick message off the queue, undispatched.
    const auto nextTick = [&](MSG& Message) {
        const ULONGLONG end = GetTickCount64() + HangLimitMs;
        while (!PeekMessageW(&Message, window, tick, tick, PM_REMOVE)) {
            if (GetTickCount64() > end)
                return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE);
        }
        return true;
    };
    TTickPacer pacer(tick, 10);
    ASSERT_TRUE(pacer.Start(window));
    MSG message;
    ASSERT_TRUE(nextTick(message));
    // A slow handler: several periods go by before the tick is taken.
    Sleep(200);
    MSG more;
    EXPECT_FALSE(PeekMessageW(&more, window, tick, tick, PM_REMOVE));
    EXPECT_TRUE(pacer.Take(message.wParam));
    ASSERT_TRUE(nextTick(message));
    pacer.Stop();
    EXPECT_FALSE(pacer.Running());
    EXPECT_FALSE(pacer.Take(message.wParam));
    ASSERT_TRUE(pacer.Start(window));
    EXPECT_FALSE(pacer.Take(message.wParam));
    pacer.Stop();
    DestroyWindow(window);
}

// Both programs as shipped: the icon (the 32 x 32 16-colour picture first,
// then 16 to 256 px with alpha), version information in Simplified Chinese,
// and the window's manifest.
TEST(Program, CarriesItsResources) {
    struct TProgram {
        const char* Variable;
        std::wstring Description, Name;
        bool Manifest;
    };
    const TProgram programs[] = {
        {"RECJOIN_EXE", L"录像文件合并", L"recjoin.exe", true},
        {"RECJOIN_CLI_EXE", L"录像文件合并 (命令行)", L"recjoin-cli.exe", false},
    };
    for (const TProgram& program : programs) {
        const char* exe = std::getenv(program.Variable);
        if (exe == nullptr)
            GTEST_SKIP() << program.Variable << " not set";
        SCOPED_TRACE(exe);
        const std::wstring path = Utf16Of(exe);
        const HMODULE module =
            LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr);
        const HRSRC group = FindResourceW(module, L"IDI_ICON1", MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
        ASSERT_NE(group, nullptr);
        const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
        ASSERT_NE(directory, nullptr);
        // GRPICONDIR: 6 bytes, then 14-byte entries: width, height, colours,
        // reserved, planes, bits per pixel...
        const int count = directory[4];
        std::vector<int> alphaSizes;
        for (int i = 0; i < count; ++i) {
            const BYTE* entry = directory + 6 + 14 * i;
            const int size = entry[0] == 0 ? 256 : entry[0];
            const int bits = entry[6] | entry[7] << 8;
            if (i == 0) {
                EXPECT_EQ(size, 32);
                EXPECT_EQ(entry[2], 16);
                EXPECT_EQ(bits, 4);
            } else if (bits == 32) {
                alphaSizes.push_back(size);
            }
        }
        EXPECT_EQ(alphaSizes, (std::vector<int>{16, 24, 32, 48, 256}));
        const HRSRC manifest =
            FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
        EXPECT_EQ(manifest != nullptr, program.Manifest);
        if (manifest != nullptr) {
            // Windows 7, 8, 8.1 and 10/11 known, DPI awareness for each, and
            // the executable's own architecture.
            const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                                   SizeofResource(module, manifest));
            for (const char* part :
                 {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                  "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
                  ">true/pm</dpiAware>", ">PerMonitorV2</dpiAwareness>",
                  sizeof(void*) == 8 ? "processorArchitecture=\"amd64\"/>"
                                     : "processorArchitecture=\"x86\"/>"})
                EXPECT_NE(text.find(part), std::string::npos) << part;
        }
        FreeLibrary(module);

        DWORD ignored = 0;
        std::vector<BYTE> info(GetFileVersionInfoSizeW(path.c_str(), &ignored));
        ASSERT_FALSE(info.empty());
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
        WORD* translation = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                                   reinterpret_cast<void**>(&translation), &length));
        ASSERT_GE(length, 4U);
        EXPECT_EQ(translation[0], 0x0804);
        EXPECT_EQ(translation[1], 0x04B0);
        const auto value = [&](const wchar_t* Name) {
            wchar_t* text = nullptr;
            UINT chars = 0;
            const std::wstring query = std::wstring(L"\\StringFileInfo\\080404b0\\") + Name;
            if (!VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &chars) ||
                text == nullptr)
                return std::wstring(L"(none)");
            return std::wstring(text);
        };
        EXPECT_EQ(value(L"FileDescription"), program.Description);
        EXPECT_EQ(value(L"OriginalFilename"), program.Name);
        EXPECT_EQ(value(L"ProductName"), L"录像文件合并");
        EXPECT_EQ(value(L"CompanyName"), L"recjoin 维护者");
        EXPECT_EQ(value(L"LegalCopyright"), L"Copyright © 2026 recjoin 维护者");
        EXPECT_NE(value(L"FileVersion"), L"(none)");
    }
}

} // namespace
