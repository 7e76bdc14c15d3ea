// The scenario table every window must pass, run against the Win32 window
// under Wine; tests/ui runs the same table against the Qt window.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "UnitMain.h"
#include "recorded_desktop.h"
#include "scenarios.h"
#include "utf16.h"
#include "win32_support.h"

namespace {

// The Win32 window as a user drives it: its buttons clicked and its keys
// pressed by messages, its dialogs answered from a thread timer, and what
// it shows read off its controls.
class TWin32Driver : public TWindowDriver {
public:
    // The form is built on the driver's own Faults and Desktop, so a scenario can set faults
    // through Files() and the window's signals land in the log that ShownFailed and
    // AskedForAttention read.
    TWin32Driver() : Form(std::make_unique<TFrmMain>(Faults, Desktop)) {
        ShowWindow(Form->Handle, SW_SHOWNORMAL);
        SetForegroundWindow(Form->Handle);
        // Samples the window whenever Dialogs reports a message; -1 stands for a hidden bar, so
        // that 0 stays a real position.
        Dialogs.OnMessage = [this] {
            const bool shown = IsWindowVisible(Form->ProgressBar1) != 0;
            At.push_back(ShownAtMessage(
                shown ? static_cast<int>(SendMessageW(Form->ProgressBar1, PBM_GETPOS, 0, 0)) : -1,
                Form->Timer1.Running()));
        };
    }
    ~TWin32Driver() override {
        if (Other != nullptr)
            DestroyWindow(Other);
    }
    // OnMessage holds this object's address and the destructor destroys Other, so a copy could
    // share neither.
    TWin32Driver(const TWin32Driver&) = delete;
    TWin32Driver& operator=(const TWin32Driver&) = delete;

    TFaultFiles& Files() override { return Faults; }
    // Scenarios write their names with forward slashes: "sub/a.mp4" becomes "sub\a.mp4" under the
    // scratch folder.
    std::string PathOf(const std::string& Name) override {
        std::wstring name = Utf16Of(Name);
        for (wchar_t& c : name)
            if (c == L'/')
                c = L'\\';
        return Utf8Of(Scratch.Path(name));
    }
    // The answer is queued before the click, because the sent click returns only after its handler
    // has, and the modal dialog runs inside that handler.
    void AddByDialog(const std::string& Path) override {
        Dialogs.ChooseFile(Utf16Of(Path));
        SendMessageW(Form->Button1, BM_CLICK, 0, 0);
    }
    void Drop(const std::vector<std::string>& Paths) override {
        std::vector<std::wstring> wide;
        for (const std::string& path : Paths)
            wide.push_back(Utf16Of(path));
        DropFiles(Form->Handle, wide);
    }
    void PressDelete(int Index) override { PressOnList(Index, VK_DELETE, false); }
    void PressCtrlDown(int Index) override { PressOnList(Index, VK_DOWN, true); }
    // Leaves the selection alone, so the key acts on whatever the window selected after the
    // previous deletion.
    void PressDeleteAgain() override { PressKey(VK_DELETE, false); }
    void TypeOutput(const std::string& Text) override { SetWindowTextW(Form->Edit1, Utf16Of(Text).c_str()); }
    // An empty Output queues no answer, for a start that should open no save dialog.
    void PressStart(const std::string& Output) override {
        if (!Output.empty())
            Dialogs.ChooseFile(Utf16Of(Output));
        SendMessageW(Form->Button2, BM_CLICK, 0, 0);
    }
    void PressClear() override { SendMessageW(Form->Button3, BM_CLICK, 0, 0); }
    // Form is null afterwards, so only members that read the records, such as Messages or
    // AtMessages, may still be called.
    void CloseWindow() override {
        SendMessageW(Form->Handle, WM_CLOSE, 0, 0);
        Form.reset();
    }
    void PutBehind() override {
        Other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
        SetForegroundWindow(Other);
    }
    void HoldJoin() override {
        Held = true;
        Form->SetTimerRunning(false);
    }
    void ReleaseJoin() override {
        Held = false;
        Form->SetTimerRunning(true);
    }
    // Ticks are run by hand with the timer stopped, so the join halts at the first tick that
    // reaches Bytes, possibly beyond it: if a tick took the count from 900 to 1100, asking for
    // 1000 would stop at 1100. Returns false when the join ended first.
    bool RunUntilWritten(int64_t Bytes) override {
        HoldJoin();
        while (Form->Job->Running() && Form->Job->BytesWritten < Bytes)
            Form->Timer1Timer();
        // Cleared if the join has ended, or RunToEnd would restart the timer with nothing to join.
        Held = Form->Job->Running();
        return Held;
    }
    // The end message runs inside the tick that ends the join, so once the
    // loop is back here with no join running, it has been answered.
    bool RunToEnd() override {
        // A held join gets no ticks, so without this the wait below could not succeed.
        if (Held)
            ReleaseJoin();
        return PumpUntil([&] { return !Form->Job->Running() && !Form->Timer1.Running(); });
    }
    std::vector<std::string> Entries() override {
        std::vector<std::string> entries;
        const int count = static_cast<int>(SendMessageW(Form->ListBox1, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes, hence the
            // extra character: "a.mp4" needs 6, and the resize cuts it back to 5.
            std::wstring item(static_cast<size_t>(SendMessageW(Form->ListBox1, LB_GETTEXTLEN, i, 0)) + 1,
                              L'\0');
            item.resize(static_cast<size_t>(
                SendMessageW(Form->ListBox1, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&item[0]))));
            entries.push_back(Utf8Of(item));
        }
        return entries;
    }
    std::vector<std::string> Messages() override {
        std::vector<std::string> texts;
        for (const TSeen& seen : Dialogs.Seen)
            if (seen.Kind == TSeen::MessageBox)
                texts.push_back(Utf8Of(seen.Text));
        return texts;
    }
    std::string Status() override { return Utf8Of(Text(Form->Label3)); }
    std::string OutputText() override { return Utf8Of(Text(Form->Edit1)); }
    bool Joining() override { return IsWindowVisible(Form->ProgressBar1) != 0; }
    int Selected() override {
        const LRESULT selected = SendMessageW(Form->ListBox1, LB_GETCURSEL, 0, 0);
        return selected == LB_ERR ? -1 : static_cast<int>(selected);
    }
    std::vector<std::string> AtMessages() override { return At; }
    // Searches the whole log, so it stays true after the error state is cleared.
    bool ShownFailed() override { return Has("error"); }
    bool AskedForAttention() override { return Has("flash"); }

private:
    // Faults and Desktop must stay declared before Form: members are built in this order and
    // destroyed in reverse, so both outlive the window using them.
    TFaultFiles Faults;
    TScratch Scratch;
    TDialogAnswerer Dialogs;
    TRecordedDesktop Desktop;
    std::vector<std::string> At;
    HWND Other = nullptr;
    std::unique_ptr<TFrmMain> Form;
    bool Held = false; // the join's timer stopped by the scenario

    bool Has(const std::string& Event) const {
        const std::vector<std::string> events = Desktop.Events();
        return std::find(events.begin(), events.end(), Event) != events.end();
    }
    void PressOnList(int Index, WORD Key, bool Control) {
        SendMessageW(Form->ListBox1, LB_SETCURSEL, static_cast<WPARAM>(Index), 0);
        PressKey(Key, Control);
    }
    // Sent key messages do not change the thread's key state, so Ctrl is set there by hand; 0x80
    // is the bit for a key held down.
    void PressKey(WORD Key, bool Control) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_CONTROL] = Control ? 0x80 : 0;
        SetKeyboardState(keys);
        SendMessageW(Form->ListBox1, WM_KEYDOWN, Key, 1);
        SendMessageW(Form->ListBox1, WM_KEYUP, Key, 0xC0000001);
        // Ctrl is let go again, or later keys would still count as pressed with it.
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    }
};

class ScenarioTest : public testing::TestWithParam<TScenario> {};

// Each scenario gets a fresh window, and its findings are added as non-fatal failures, so one run
// reports them all.
TEST_P(ScenarioTest, RunsAsOnEveryWindow) {
    TWin32Driver window;
    TFindings findings;
    GetParam().Run(window, findings);
    for (const std::string& line : findings.Lines)
        ADD_FAILURE() << line;
}

// The scenario's Name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Win32, ScenarioTest, testing::ValuesIn(Scenarios),
                         [](const testing::TestParamInfo<TScenario>& Info) { return Info.param.Name; });

} // namespace
