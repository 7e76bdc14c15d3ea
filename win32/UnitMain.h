// The program's one window on Win32: the system's own list box, buttons,
// edit box and labels, a view of the toolkit-free window core. Every
// decision is the core's; this file only shows and asks.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop_signals.h"
#include "join_job.h"
#include "main_form.h"
#include "tick_pacer.h"

// A common file dialog; where it opens comes from the form, which keeps the
// last path chosen in it.
struct TFileDialog {
    std::wstring Filter; // display and pattern pairs, each NUL-terminated
    bool Save = false;
};

class TFrmMain : public TMainView {
public:
    // Creates the window, hidden, and runs FormCreate. Files is where the
    // join reaches its files, Desktop what hears of it beyond the window;
    // tests pass their own. Handle is null when the window could not be made.
    explicit TFrmMain(TFileLayer& Files = SystemFileLayer(), TDesktopSignals& Desktop = SystemDesktop());
    ~TFrmMain() override;
    TFrmMain(const TFrmMain&) = delete;
    TFrmMain& operator=(const TFrmMain&) = delete;

    HWND Handle = nullptr;
    HWND ListBox1 = nullptr;
    HWND Button1 = nullptr;
    TFileDialog OpenDialog1;
    HWND Label1 = nullptr;
    HWND Button2 = nullptr;
    HWND Edit1 = nullptr;
    HWND Button3 = nullptr;
    TFileDialog SaveDialog1;
    HWND Label2 = nullptr;
    TTickPacer Timer1;
    HWND Label3 = nullptr;
    std::unique_ptr<TJoinJob> Job;
    HWND ProgressBar1 = nullptr; // shown only while a join runs

    void FormCreate();
    void Button1Click();
    void Button3Click();
    void Button2Click();
    void Timer1Timer();

    // Ends the message loop when the window is destroyed (the program's
    // window); tests leave it off.
    bool QuitOnDestroy = false;

    // The program's command line after its name: the files it names (as
    // FileArguments tells them) taken in as a drop of the same files.
    void OpenArguments(const std::vector<std::wstring>& Arguments);
    // For the message loop: Tab, Shift+Tab and Enter as in a dialog. True
    // when Message was handled (and dispatched) here.
    bool DialogKey(MSG& Message);

    // TMainView
    int ListCount() const override;
    std::string ListItem(int Index) const override;
    void ListAppend(const std::vector<std::string>& Paths) override;
    void ListDelete(int Index) override;
    void ListMove(int From, int To) override;
    void ListClear() override;
    void ListSelect(int Index) override;
    bool AskInputPath(std::string& Path) override;
    bool AskOutputPath(std::string& Path) override;
    void ShowMessage(const std::string& Text) override;
    void CloseMessage() override;
    void SetOutputText(const std::string& Text) override;
    std::string OutputText() const override;
    void SetStatus(const std::string& Text) override;
    void SetTimerRunning(bool Running) override;
    void ShowJoining(bool Joining, int PerMille) override;
    void KeepAwake(bool Keep, const std::string& Why) override;
    void ScheduleDropChunk() override;
    void ShowEndState(TEndState State) override;
    bool InFront() const override;
    void DrawAttention() override;

private:
    TMainForm Form;
    std::wstring Title; // of message boxes
    UINT CurrentDpi = 96;
    POINT MinSize{0, 0}; // the smallest outer size, for the current density
    HFONT Font = nullptr;
    int ListExtent = 0; // width of the widest entry, for the list's scroll bar
    int DragFrom = -1;  // the entry being dragged to a new place
    TDesktopSignals& Desktop;
    HWND FocusedControl = nullptr; // where focus returns to in this window

    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    static LRESULT CALLBACK ListBoxProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam, UINT_PTR Id,
                                        DWORD_PTR Data);
    LRESULT HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam);
    bool HandleListKey(WPARAM Key);
    LRESULT HandleListDrag(const DRAGLISTINFO& Drag);
    int DropTarget(POINT Cursor) const;
    void CreateControls();
    void Layout(UINT NewDpi, const RECT* Suggested);
    void DropFiles(HDROP Drop);
    void WidenList(int From);
    bool AskPath(const TFileDialog& Dialog, std::string& Path);
    void SaveFocus();
    void RestoreFocus();
};
