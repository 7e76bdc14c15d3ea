#include "UnitMain.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <utility>

#include "layout.h"
#include "optional_calls.h"
#include "start_up.h"
#include "texts.h"
#include "utf16.h"
#include "window_place.h"

namespace {

constexpr UINT WM_TICK = WM_APP + 1;
constexpr UINT WM_DROPCHUNK = WM_APP + 2;
constexpr UINT_PTR FallbackTimer = 1;
constexpr UINT LayoutDpi = 96;
constexpr int ListItemHeight = Layout::ListItemHeight;
constexpr int FontHeight = -11;
const wchar_t ClassName[] = L"TFrmMain";

// Places at 96 pixels per inch: the window's outer frame on the screen, the
// controls in its client area.
constexpr TPlace FormPlace = Layout::Form;

enum TControlId : int {
    IdListBox1 = 101,
    IdButton1,
    IdButton2,
    IdEdit1,
    IdButton3,
    IdLabel1,
    IdLabel2,
    IdLabel3,
    IdProgressBar1,
};

struct TControl {
    int Id;
    TPlace Place;
};
// In creation order, which is the tab order: ListBox1, Button1, Button2,
// Edit1, Button3; labels and the progress bar take no focus.
constexpr TControl Controls[] = {
    {IdListBox1, Layout::ListBox1}, {IdButton1, Layout::Button1}, {IdButton2, Layout::Button2},
    {IdEdit1, Layout::Edit1},       {IdButton3, Layout::Button3}, {IdLabel1, Layout::Label1},
    {IdLabel2, Layout::Label2},     {IdLabel3, Layout::Label3},   {IdProgressBar1, Layout::ProgressBar1},
};

std::wstring WindowText(HWND Window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(Window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(Window, &text[0], static_cast<int>(text.size()))));
    return text;
}

// The full path of this program; no length limit.
std::wstring ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

int Scale(int Value, UINT Dpi) {
    return MulDiv(Value, static_cast<int>(Dpi), static_cast<int>(LayoutDpi));
}

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM Found) {
    *reinterpret_cast<bool*>(Found) = true;
    return 0;
}

// True when the font is installed and has a glyph for every character of
// the window's Chinese texts.
bool FontCovers(const LOGFONTW& Font) {
    const HDC dc = GetDC(nullptr);
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(query.lfFaceName, Font.lfFaceName, LF_FACESIZE - 1);
    bool found = false;
    EnumFontFamiliesExW(dc, &query, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
    bool covers = false;
    if (found) {
        const std::wstring text =
            Utf16Of(std::string(Texts::Button1Caption) + Texts::Button2Caption + Texts::Button3Caption +
                    Texts::Label2Caption + Texts::Label1Caption);
        const HFONT font = CreateFontIndirectW(&Font);
        const HGDIOBJ old = SelectObject(dc, font);
        std::vector<WORD> glyphs(text.size());
        covers = GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                                  GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR &&
                 std::none_of(glyphs.begin(), glyphs.end(), [](WORD glyph) { return glyph == 0xFFFF; });
        SelectObject(dc, old);
        DeleteObject(font);
    }
    ReleaseDC(nullptr, dc);
    return covers;
}

// "MS Sans Serif" 8 pt where it is installed and shows the Chinese texts;
// otherwise the system's dialog font, which on a Chinese system carries them.
HFONT MakeFont(UINT Dpi) {
    LOGFONTW font{};
    font.lfHeight = Scale(FontHeight, Dpi);
    font.lfCharSet = DEFAULT_CHARSET;
    wcscpy(font.lfFaceName, L"MS Sans Serif");
    if (FontCovers(font))
        return CreateFontIndirectW(&font);
    LOGFONTW message{};
    return CreateFontIndirectW(MessageFontForDpi(message, Dpi) ? &message : &font);
}

// Message boxes get the button text "OK" in every language and stand in the
// middle of the screen, not of their owner. The hook lives for one box.
thread_local HHOOK MessageHook = nullptr;
thread_local HWND MessageBoxWindow = nullptr; // the box up, once it is made

LRESULT CALLBACK MessageBoxHook(int Code, WPARAM WParam, LPARAM LParam) {
    if (Code == HCBT_ACTIVATE) {
        const auto box = reinterpret_cast<HWND>(WParam);
        wchar_t className[8] = {};
        GetClassNameW(box, className, 8);
        if (wcscmp(className, L"#32770") == 0) {
            UnhookWindowsHookEx(MessageHook);
            MessageHook = nullptr;
            MessageBoxWindow = box;
            SetDlgItemTextW(box, IDOK, Utf16Of(Texts::MessageOk).c_str());
            MONITORINFO monitor{};
            monitor.cbSize = sizeof monitor;
            RECT frame;
            if (GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTOPRIMARY), &monitor) &&
                GetWindowRect(box, &frame)) {
                const RECT& area = monitor.rcWork;
                const int width = frame.right - frame.left;
                const int height = frame.bottom - frame.top;
                // The system's box keeps its size.
                const TPlace place =
                    PlaceMessage({area.left, area.top, area.right - area.left, area.bottom - area.top}, width,
                                 height, width, height);
                SetWindowPos(box, nullptr, place.Left, place.Top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
    }
    return CallNextHookEx(nullptr, Code, WParam, LParam);
}

bool RegisterFormClass(HINSTANCE Instance, WNDPROC Procedure) {
    WNDCLASSEXW windowClass{};
    if (GetClassInfoExW(Instance, ClassName, &windowClass))
        return true;
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = Instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = ClassName;
    windowClass.hIcon = static_cast<HICON>(LoadImageW(
        Instance, L"IDI_ICON1", IMAGE_ICON, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(
        Instance, L"IDI_ICON1", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    return RegisterClassExW(&windowClass) != 0;
}

} // namespace

TFrmMain::TFrmMain(TFileLayer& Files, TDesktopSignals& Desktop)
    : Timer1(WM_TICK, TickMs), Job(std::make_unique<TJoinJob>(Files)), Form(*this, *Job, Files),
      Title(Utf16Of(ApplicationTitle(Utf8Of(ModulePath())))), Desktop(Desktop) {
    OpenDialog1.Filter = Utf16Of(std::string(Texts::OpenFilterMp4Name) + '\0' + Texts::OpenFilterMp4Pattern +
                                 '\0' + Texts::OpenFilterAllName + '\0' + Texts::OpenFilterAllPattern + '\0');
    SaveDialog1.Filter = Utf16Of(std::string(Texts::SaveFilter) + '\0' + Texts::SaveFilter + '\0');
    SaveDialog1.Save = true;

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterFormClass(instance, WindowProc))
        return;
    // System menu and minimize box only, on the default resizable border;
    // a parent of controls that Tab moves between.
    CreateWindowExW(
        WS_EX_CONTROLPARENT, ClassName, Utf16Of(Texts::FormCaption).c_str(),
        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN,
        FormPlace.Left, FormPlace.Top, FormPlace.Width, FormPlace.Height, nullptr, nullptr, instance, this);
}

TFrmMain::~TFrmMain() {
    if (Handle != nullptr)
        DestroyWindow(Handle);
    if (Font != nullptr)
        DeleteObject(Font);
}

void TFrmMain::FormCreate() {
    SetWindowTextW(Label1, Utf16Of(Texts::Label1Caption).c_str());
}

void TFrmMain::Button1Click() {
    Form.AddFile();
}

void TFrmMain::Button3Click() {
    Form.ClearList();
}

void TFrmMain::Button2Click() {
    Form.StartJoin();
}

void TFrmMain::Timer1Timer() {
    Form.Tick();
}

LRESULT CALLBACK TFrmMain::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    if (Message == WM_NCCREATE) {
        auto* self = static_cast<TFrmMain*>(reinterpret_cast<CREATESTRUCTW*>(LParam)->lpCreateParams);
        self->Handle = Window;
        SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TFrmMain*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(Window, Message, WParam, LParam);
    if (Message == WM_NCDESTROY) {
        SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        self->Handle = nullptr;
        return DefWindowProcW(Window, Message, WParam, LParam);
    }
    return self->HandleMessage(Message, WParam, LParam);
}

LRESULT TFrmMain::HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam) {
    static const UINT dragListMessage = RegisterWindowMessageW(DRAGLISTMSGSTRING);
    static const UINT taskbarButtonCreated = RegisterWindowMessageW(L"TaskbarButtonCreated");
    if (Message == dragListMessage && LParam != 0)
        return HandleListDrag(*reinterpret_cast<const DRAGLISTINFO*>(LParam));
    if (Message == taskbarButtonCreated) {
        Desktop.TaskbarReady(Handle);
        return 0;
    }
    switch (Message) {
    case WM_CREATE:
        // The shell's word that the taskbar button exists reaches the window
        // also when it runs elevated.
        ChangeWindowMessageFilterEx(Handle, taskbarButtonCreated, MSGFLT_ALLOW, nullptr);
        CreateControls();
        FormCreate();
        return 0;
    case WM_COMMAND:
        if (HIWORD(WParam) == BN_CLICKED) {
            switch (LOWORD(WParam)) {
            case IdButton1:
                Button1Click();
                return 0;
            case IdButton2:
                Button2Click();
                return 0;
            case IdButton3:
                Button3Click();
                return 0;
            }
        }
        break;
    case WM_TICK:
        if (Timer1.Take(WParam))
            Timer1Timer();
        return 0;
    case WM_TIMER:
        if (WParam == FallbackTimer)
            Timer1Timer();
        return 0;
    case WM_DROPFILES:
        DropFiles(reinterpret_cast<HDROP>(WParam));
        return 0;
    case WM_DROPCHUNK:
        Form.ContinueDrop();
        return 0;
    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(LParam)->ptMinTrackSize = MinSize;
        return 0;
    case WM_DPICHANGED:
        Layout(LOWORD(WParam), reinterpret_cast<const RECT*>(LParam));
        return 0;
    // Focus as a dialog keeps it: on the control that had it when the
    // window was left, and on the first control at first.
    case WM_ACTIVATE:
        if (LOWORD(WParam) == WA_INACTIVE)
            SaveFocus();
        else if (HIWORD(WParam) == 0)
            RestoreFocus();
        return 0;
    case WM_SETFOCUS:
        RestoreFocus();
        return 0;
    // Enter clicks the button that has focus, as in a dialog.
    case DM_GETDEFID: {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(Handle, focus) &&
            (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0)
            return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
        return 0;
    }
    case WM_DESTROY:
        // Closing ends the program at once, also mid-join; the output keeps
        // what was written, and the system may sleep again.
        Form.WindowClosed();
        if (QuitOnDestroy)
            PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(Handle, Message, WParam, LParam);
}

void TFrmMain::CreateControls() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto make = [&](DWORD ExStyle, const wchar_t* Class, const std::string& Text, DWORD Style, int Id) {
        return CreateWindowExW(ExStyle, Class, Utf16Of(Text).c_str(), WS_CHILD | WS_VISIBLE | Style, 0, 0, 0,
                               0, Handle, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)), instance,
                               nullptr);
    };
    ListBox1 = make(WS_EX_CLIENTEDGE, L"LISTBOX", "",
                    WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS,
                    IdListBox1);
    Button1 = make(0, L"BUTTON", Texts::Button1Caption, WS_TABSTOP | BS_PUSHBUTTON, IdButton1);
    Button2 = make(0, L"BUTTON", Texts::Button2Caption, WS_TABSTOP | BS_PUSHBUTTON, IdButton2);
    Edit1 = make(WS_EX_CLIENTEDGE, L"EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, IdEdit1);
    Button3 = make(0, L"BUTTON", Texts::Button3Caption, WS_TABSTOP | BS_PUSHBUTTON, IdButton3);
    Label1 = make(0, L"STATIC", "", SS_LEFTNOWORDWRAP | SS_NOPREFIX, IdLabel1);
    Label2 = make(0, L"STATIC", Texts::Label2Caption, SS_LEFTNOWORDWRAP | SS_NOPREFIX, IdLabel2);
    Label3 = make(0, L"STATIC", "", SS_LEFTNOWORDWRAP | SS_NOPREFIX, IdLabel3);
    ProgressBar1 =
        CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD, 0, 0, 0, 0, Handle,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdProgressBar1)), instance, nullptr);
    SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, PerMilleFull);
    SetWindowSubclass(ListBox1, ListBoxProc, 0, reinterpret_cast<DWORD_PTR>(this));
    MakeDragList(ListBox1);
    DragAcceptFiles(Handle, TRUE);
    Layout(WindowDpi(Handle), nullptr);
}

// Places the window and its controls for Dpi: the layout's pixels scaled,
// the font made anew. Suggested is the frame the system proposes on a move
// to a screen of another density; without one the core places the window
// on the screen under the layout's corner. Either way the smallest size a
// user can give it shows every control.
void TFrmMain::Layout(UINT NewDpi, const RECT* Suggested) {
    CurrentDpi = NewDpi == 0 ? LayoutDpi : NewDpi;
    const HFONT font = MakeFont(CurrentDpi);
    for (const TControl& control : Controls) {
        const HWND window = GetDlgItem(Handle, control.Id);
        SetWindowPos(window, nullptr, Scale(control.Place.Left, CurrentDpi),
                     Scale(control.Place.Top, CurrentDpi), Scale(control.Place.Width, CurrentDpi),
                     Scale(control.Place.Height, CurrentDpi), SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    SendMessageW(ListBox1, LB_SETITEMHEIGHT, 0, Scale(ListItemHeight, CurrentDpi));
    if (Font != nullptr)
        DeleteObject(Font);
    Font = font;
    ListExtent = 0;
    WidenList(0);
    if (Suggested != nullptr) {
        SetWindowPos(Handle, nullptr, Suggested->left, Suggested->top, Suggested->right - Suggested->left,
                     Suggested->bottom - Suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The frame the system draws at this density around the client area.
    RECT client{0, 0, 0, 0};
    AdjustFrameForDpi(client, static_cast<DWORD>(GetWindowLongPtrW(Handle, GWL_STYLE)),
                      static_cast<DWORD>(GetWindowLongPtrW(Handle, GWL_EXSTYLE)), CurrentDpi);
    const TFrameMargins frame{-client.left, -client.top, client.right, client.bottom};
    const POINT corner{FormPlace.Left, FormPlace.Top};
    MONITORINFO monitor{sizeof monitor, {}, {}, 0};
    GetMonitorInfoW(MonitorFromPoint(corner, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    const TWindowPlace place =
        PlaceWindow({work.left, work.top, work.right - work.left, work.bottom - work.top},
                    static_cast<int>(CurrentDpi), frame);
    MinSize = {place.MinWidth, place.MinHeight};
    if (Suggested == nullptr)
        SetWindowPos(Handle, nullptr, place.Outer.Left, place.Outer.Top, place.Outer.Width,
                     place.Outer.Height, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(Handle, nullptr, TRUE);
}

LRESULT CALLBACK TFrmMain::ListBoxProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam, UINT_PTR,
                                       DWORD_PTR Data) {
    if (Message == WM_KEYDOWN && reinterpret_cast<TFrmMain*>(Data)->HandleListKey(WParam))
        return 0;
    if (Message == WM_NCDESTROY)
        RemoveWindowSubclass(Window, ListBoxProc, 0);
    return DefSubclassProc(Window, Message, WParam, LParam);
}

// The list's keys go to the core, which decides what they do. Returns true
// when the key was one of its commands.
bool TFrmMain::HandleListKey(WPARAM Key) {
    const TListKey key = Key == VK_DELETE ? TListKey::Delete
                         : Key == VK_UP   ? TListKey::Up
                         : Key == VK_DOWN ? TListKey::Down
                                          : TListKey::Other;
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shiftOrAlt = (GetKeyState(VK_SHIFT) & 0x8000) != 0 || (GetKeyState(VK_MENU) & 0x8000) != 0;
    const int selected = static_cast<int>(SendMessageW(ListBox1, LB_GETCURSEL, 0, 0));
    return Form.ListKeyPressed(key, control, shiftOrAlt, selected == LB_ERR ? -1 : selected);
}

// The entry at the screen point Cursor, as the core takes a drop: its
// index, TMainForm::BelowLastEntry in the list's room below its last entry,
// or -2 off the list.
int TFrmMain::DropTarget(POINT Cursor) const {
    const int at = LBItemFromPt(ListBox1, Cursor, FALSE);
    if (at >= 0)
        return at;
    RECT room;
    GetClientRect(ListBox1, &room);
    ScreenToClient(ListBox1, &Cursor);
    return PtInRect(&room, Cursor) ? TMainForm::BelowLastEntry : -2;
}

// An entry dragged within the list goes where the core puts it; the mark
// shows on which side of the entry dropped on it will stand. A drag does
// not begin while the core refuses editing (a join reads the list).
LRESULT TFrmMain::HandleListDrag(const DRAGLISTINFO& Drag) {
    switch (Drag.uNotification) {
    case DL_BEGINDRAG:
        DragFrom = LBItemFromPt(ListBox1, Drag.ptCursor, FALSE);
        return Form.ListEditable() && DragFrom >= 0;
    case DL_DRAGGING: {
        const int at = LBItemFromPt(ListBox1, Drag.ptCursor, TRUE);
        const int target = at >= 0 ? at : DropTarget(Drag.ptCursor);
        const int count = static_cast<int>(SendMessageW(ListBox1, LB_GETCOUNT, 0, 0));
        DrawInsert(Handle, ListBox1,
                   target == TMainForm::BelowLastEntry ? count
                   : target > DragFrom                 ? target + 1
                                                       : target);
        return target >= 0 || target == TMainForm::BelowLastEntry ? DL_MOVECURSOR : DL_STOPCURSOR;
    }
    case DL_DROPPED: {
        DrawInsert(Handle, ListBox1, -1);
        const int at = DropTarget(Drag.ptCursor);
        if (DragFrom >= 0 && (at >= 0 || at == TMainForm::BelowLastEntry))
            Form.DropEntry(DragFrom, at);
        DragFrom = -1;
        return 0;
    }
    default:
        DrawInsert(Handle, ListBox1, -1);
        DragFrom = -1;
        return 0;
    }
}

void TFrmMain::SaveFocus() {
    const HWND focus = GetFocus();
    if (focus != nullptr && IsChild(Handle, focus))
        FocusedControl = focus;
}

void TFrmMain::RestoreFocus() {
    if (FocusedControl == nullptr || !IsChild(Handle, FocusedControl))
        FocusedControl = GetNextDlgTabItem(Handle, nullptr, FALSE);
    SetFocus(FocusedControl);
}

bool TFrmMain::DialogKey(MSG& Message) {
    return Handle != nullptr && IsDialogMessageW(Handle, &Message);
}

// Names from a command line may be relative and hold wildcards, which the
// form expands and makes full paths, as Explorer gives them.
void TFrmMain::OpenArguments(const std::vector<std::wstring>& Arguments) {
    std::vector<std::string> arguments;
    arguments.reserve(Arguments.size());
    for (const std::wstring& argument : Arguments)
        arguments.push_back(Utf8Of(argument));
    Form.OpenArguments(arguments);
}

namespace {

// An Explorer drop whose names are read as the core comes to them; the drop
// is given back once the core is done with it.
class TDroppedFiles : public TDroppedNames {
public:
    explicit TDroppedFiles(HDROP Drop) : Drop(Drop), Total(DragQueryFileW(Drop, 0xFFFFFFFF, nullptr, 0)) {}
    TDroppedFiles(const TDroppedFiles&) = delete;
    TDroppedFiles& operator=(const TDroppedFiles&) = delete;
    ~TDroppedFiles() override { DragFinish(Drop); }
    size_t Count() const override { return Total; }
    std::string Path(size_t Index) override {
        const auto index = static_cast<UINT>(Index);
        std::wstring path(DragQueryFileW(Drop, index, nullptr, 0) + 1, L'\0');
        path.resize(DragQueryFileW(Drop, index, &path[0], static_cast<UINT>(path.size())));
        return path.empty() ? std::string() : Utf8Of(path);
    }

private:
    HDROP Drop;
    UINT Total;
};

} // namespace

// Files dropped from Explorer join the list through the core, which orders
// them by name and takes a folder's segments in its place.
void TFrmMain::DropFiles(HDROP Drop) {
    Form.AddDroppedNames(std::make_unique<TDroppedFiles>(Drop));
}

int TFrmMain::ListCount() const {
    return static_cast<int>(SendMessageW(ListBox1, LB_GETCOUNT, 0, 0));
}

std::string TFrmMain::ListItem(int Index) const {
    const LRESULT length = SendMessageW(ListBox1, LB_GETTEXTLEN, static_cast<WPARAM>(Index), 0);
    if (length == LB_ERR)
        return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied =
        SendMessageW(ListBox1, LB_GETTEXT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(copied == LB_ERR ? 0 : static_cast<size_t>(copied));
    return Utf8Of(text);
}

void TFrmMain::ListAppend(const std::vector<std::string>& Paths) {
    const int first = ListCount();
    SendMessageW(ListBox1, WM_SETREDRAW, FALSE, 0);
    for (const std::string& path : Paths)
        SendMessageW(ListBox1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf16Of(path).c_str()));
    WidenList(first);
    SendMessageW(ListBox1, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(ListBox1, nullptr, TRUE);
}

// Lets the list scroll sideways to the end of its widest entry, measuring
// the entries from From on; long paths are common.
void TFrmMain::WidenList(int From) {
    const HDC dc = GetDC(ListBox1);
    const HGDIOBJ old = SelectObject(dc, Font);
    const int count = ListCount();
    for (int i = From; i < count; ++i) {
        const std::wstring text = Utf16Of(ListItem(i));
        SIZE size{};
        if (GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size))
            ListExtent = std::max<int>(ListExtent, size.cx + Scale(4, CurrentDpi));
    }
    SelectObject(dc, old);
    ReleaseDC(ListBox1, dc);
    SendMessageW(ListBox1, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(ListExtent), 0);
}

void TFrmMain::ListDelete(int Index) {
    SendMessageW(ListBox1, LB_DELETESTRING, static_cast<WPARAM>(Index), 0);
}

void TFrmMain::ListMove(int From, int To) {
    const std::wstring text = Utf16Of(ListItem(From));
    SendMessageW(ListBox1, LB_DELETESTRING, static_cast<WPARAM>(From), 0);
    SendMessageW(ListBox1, LB_INSERTSTRING, static_cast<WPARAM>(To), reinterpret_cast<LPARAM>(text.c_str()));
}

void TFrmMain::ListSelect(int Index) {
    SendMessageW(ListBox1, LB_SETCURSEL, static_cast<WPARAM>(Index), 0);
}

void TFrmMain::ListClear() {
    SendMessageW(ListBox1, LB_RESETCONTENT, 0, 0);
    ListExtent = 0;
    SendMessageW(ListBox1, LB_SETHORIZONTALEXTENT, 0, 0);
}

bool TFrmMain::AskInputPath(std::string& Path) {
    return AskPath(OpenDialog1, Path);
}

bool TFrmMain::AskOutputPath(std::string& Path) {
    return AskPath(SaveDialog1, Path);
}

// Shows the system's common dialog, opening where Path says: on a file in
// its folder, or in a folder when Path ends in a separator. A path past the
// classic 260-character limit is left out, as the dialog cannot open there;
// it then starts where it would by itself. Returns false when the user
// cancels or the dialog fails.
bool TFrmMain::AskPath(const TFileDialog& Dialog, std::string& Path) {
    SaveFocus();
    const std::wstring start = Utf16Of(Path);
    const bool usable = start.size() < MAX_PATH;
    const bool folder = usable && !start.empty() && (start.back() == L'\\' || start.back() == L'/');
    // Room for the longest path the system knows.
    std::vector<wchar_t> file(32768, L'\0');
    if (usable && !folder)
        std::copy(start.begin(), start.end(), file.begin());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Handle;
    dialog.lpstrFilter = Dialog.Filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder ? start.c_str() : nullptr;
    // No overwrite prompt, no default extension; the file need not exist.
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    const BOOL chosen = Dialog.Save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (GetActiveWindow() == Handle)
        RestoreFocus();
    if (!chosen || file[0] == L'\0')
        return false;
    Path = Utf8Of(file.data());
    return true;
}

// Focus goes back where it was, unless the box stood over another dialog,
// which then keeps it.
void TFrmMain::ShowMessage(const std::string& Text) {
    SaveFocus();
    const HWND under = std::exchange(MessageBoxWindow, nullptr);
    MessageHook = SetWindowsHookExW(WH_CBT, MessageBoxHook, nullptr, GetCurrentThreadId());
    MessageBoxW(Handle, Utf16Of(Text).c_str(), Title.c_str(), MB_OK);
    if (MessageHook != nullptr) {
        UnhookWindowsHookEx(MessageHook);
        MessageHook = nullptr;
    }
    MessageBoxWindow = under;
    if (GetActiveWindow() == Handle)
        RestoreFocus();
}

// As a press of the box's OK, handled in the box's own loop.
void TFrmMain::CloseMessage() {
    if (MessageBoxWindow != nullptr)
        PostMessageW(MessageBoxWindow, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void TFrmMain::SetOutputText(const std::string& Text) {
    SetWindowTextW(Edit1, Utf16Of(Text).c_str());
}

std::string TFrmMain::OutputText() const {
    return Utf8Of(WindowText(Edit1));
}

void TFrmMain::SetStatus(const std::string& Text) {
    SetWindowTextW(Label3, Utf16Of(Text).c_str());
}

// Where no paced timer can be made, the system's plain timer drives the
// join rather than leaving it stalled.
void TFrmMain::SetTimerRunning(bool Running) {
    if (Running) {
        if (!Timer1.Start(Handle))
            SetTimer(Handle, FallbackTimer, TickMs, nullptr);
    } else {
        Timer1.Stop();
        KillTimer(Handle, FallbackTimer);
    }
}

void TFrmMain::KeepAwake(bool Keep, const std::string&) {
    Desktop.KeepAwake(Keep);
}

// The taskbar button shows the same share as ProgressBar1.
void TFrmMain::ShowJoining(bool Joining, int PerMille) {
    const int shown = std::clamp(PerMille, 0, PerMilleFull);
    SendMessageW(ProgressBar1, PBM_SETPOS, static_cast<WPARAM>(shown), 0);
    ShowWindow(ProgressBar1, Joining ? SW_SHOWNA : SW_HIDE);
    if (Joining)
        Desktop.ShowProgress(Handle, shown);
    else
        Desktop.ClearProgress(Handle);
}

void TFrmMain::ShowEndState(TEndState State) {
    if (State == TEndState::Failed)
        Desktop.ShowError(Handle);
}

// The window counts as in front also while one of its dialogs is.
bool TFrmMain::InFront() const {
    const HWND front = GetForegroundWindow();
    return front != nullptr && GetAncestor(front, GA_ROOTOWNER) == Handle;
}

void TFrmMain::DrawAttention() {
    Desktop.Flash(Handle);
}

void TFrmMain::ScheduleDropChunk() {
    PostMessageW(Handle, WM_DROPCHUNK, 0, 0);
}
