// What a user does with the window and sees of it, written once as a table
// of scenarios and run against both real windows: the Qt one offscreen and
// the Win32 one under Wine, each through a thin driver of its own. A
// scenario that passes on one window and fails on the other is a failing
// test. The views' own checks (layout, DPI, dialogs, fonts) stay with them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "fault_files.h"
#include "join_job.h"
#include "pattern.h"
#include "progress.h"

// A real window, driven as a user would drive it.
class TWindowDriver {
public:
    virtual ~TWindowDriver() = default;

    // The window's file layer, for faults a scenario injects.
    virtual TFaultFiles& Files() = 0;
    // The full path of Name in the scenario's own empty folder, as the
    // system's dialogs would give it.
    virtual std::string PathOf(const std::string& Name) = 0;

    // Button1, with the open dialog answered with Path.
    virtual void AddByDialog(const std::string& Path) = 0;
    // Files dropped from the file manager onto the window.
    virtual void Drop(const std::vector<std::string>& Paths) = 0;
    // Delete, and Ctrl+Down, on the list with entry Index selected; Delete
    // once more on the entry the list has selected now.
    virtual void PressDelete(int Index) = 0;
    virtual void PressCtrlDown(int Index) = 0;
    virtual void PressDeleteAgain() = 0;
    // Text typed into Edit1.
    virtual void TypeOutput(const std::string& Text) = 0;
    // Button2; the save dialog, should it open, is answered with Output, or
    // cancelled when Output is empty. Every message box is answered "OK".
    virtual void PressStart(const std::string& Output) = 0;
    // Button3.
    virtual void PressClear() = 0;
    // The window's close box.
    virtual void CloseWindow() = 0;
    // Another window comes to the front, over this one.
    virtual void PutBehind() = 0;
    // The join held where it stands, its timer stopped, and let go on.
    virtual void HoldJoin() = 0;
    virtual void ReleaseJoin() = 0;

    // Carries the join on, tick by tick with its timer held, until it has
    // written Bytes or ended, and leaves it held there, so that what the
    // scenario does next meets it mid-join on a machine of any speed. True
    // when it is held there; false when the join ended first.
    virtual bool RunUntilWritten(int64_t Bytes) = 0;
    // Lets a held join go, then lets it run until no join runs and no
    // message is up.
    virtual bool RunToEnd() = 0;

    // What the user sees: the list's entries, every message box shown so
    // far, Label3, Edit1, and whether the window shows a join running.
    virtual std::vector<std::string> Entries() = 0;
    virtual std::vector<std::string> Messages() = 0;
    virtual std::string Status() = 0;
    virtual std::string OutputText() = 0;
    virtual bool Joining() = 0;
    // The entry selected; -1 for none.
    virtual int Selected() = 0;
    // The window as each message came up, as ShownAtMessage puts it.
    virtual std::vector<std::string> AtMessages() = 0;
    // Whether the taskbar or dock was told that the join failed, and
    // whether the window asked for the user's eye.
    virtual bool ShownFailed() = 0;
    virtual bool AskedForAttention() = 0;
};

// The window under a message: ProgressBar1's value (-1: hidden) and
// whether Timer1 runs.
inline std::string ShownAtMessage(int Bar, bool Timer) {
    return (Bar < 0 ? std::string("no bar") : "bar " + std::to_string(Bar)) +
           (Timer ? ", timer on" : ", timer off");
}

// The differences a scenario found, each as a line.
class TFindings {
public:
    template <typename T> void Same(const T& Got, const T& Want, const char* What) {
        if (!(Got == Want))
            Lines.push_back(std::string(What) + ": got " + Shown(Got) + ", want " + Shown(Want));
    }
    void True(bool Holds, const char* What) {
        if (!Holds)
            Lines.push_back(std::string(What) + " does not hold");
    }
    std::vector<std::string> Lines;

private:
    static std::string Shown(const std::string& Text) { return '"' + Text + '"'; }
    static std::string Shown(size_t Value) { return std::to_string(Value); }
    static std::string Shown(int Value) { return std::to_string(Value); }
    static std::string Shown(const std::vector<std::string>& Texts) {
        std::string shown = "[";
        for (const std::string& text : Texts)
            shown += (shown.size() > 1 ? ", " : "") + Shown(text);
        return shown + "]";
    }
};

struct TScenario {
    const char* Name;
    std::function<void(TWindowDriver& Window, TFindings& Check)> Run;
};

inline void PrintTo(const TScenario& Scenario, std::ostream* Out) {
    *Out << Scenario.Name;
}

namespace ScenarioFiles {

inline std::string Bytes(int64_t Size, uint32_t Seed) {
    const TBytes bytes = Pattern(Size, Seed);
    return std::string(bytes.begin(), bytes.end());
}

// Writes Size patterned bytes to Name in the scenario's folder; returns them.
inline std::string Make(TWindowDriver& Window, const std::string& Name, int64_t Size) {
    const std::string bytes = Bytes(Size, static_cast<uint32_t>(std::hash<std::string>()(Name)));
    std::ofstream(std::filesystem::u8path(Window.PathOf(Name)), std::ios::binary) << bytes;
    return bytes;
}

inline std::string Read(TWindowDriver& Window, const std::string& Name) {
    std::ifstream in(std::filesystem::u8path(Window.PathOf(Name)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The join of Contents: the first whole, every later one past its lead.
inline std::string Joined(const std::vector<std::string>& Contents) {
    std::string joined;
    for (const std::string& content : Contents)
        joined += joined.empty()
                      ? content
                      : content.substr(std::min(content.size(), static_cast<size_t>(Expected::Lead)));
    return joined;
}

} // namespace ScenarioFiles

inline std::vector<std::string> PathsOf(TWindowDriver& Window, const std::vector<std::string>& Names) {
    std::vector<std::string> paths;
    for (const std::string& name : Names)
        paths.push_back(Window.PathOf(name));
    return paths;
}

// A join long enough to act on mid-way: a.mp4 of three blocks and b.mp4
// dropped and joined into out.mp4, its first block written and the join
// held there. Returns a.mp4.
inline std::string BeginLongJoin(TWindowDriver& W, TFindings& C) {
    const std::string a = ScenarioFiles::Make(W, "a.mp4", 3 * TJoinJob::BlockSize);
    ScenarioFiles::Make(W, "b.mp4", 100);
    W.Drop(PathsOf(W, {"a.mp4", "b.mp4"}));
    W.PressStart(W.PathOf("out.mp4"));
    C.True(W.RunUntilWritten(1), "the join begins");
    return a;
}

// How a join carried by the timer ends: complete, complete but for the
// first entry, which is not there, or with nothing to join.
enum class TTimerEnd { Complete, MissedFirst, NothingJoined };

// A join carried to its end by the window's own timer: entries of Sizes
// (-1: listed, not there) dropped, the output chosen over a path typed into
// Edit1 and over an older file, which it replaces; the end message with the
// bar full and the timer stopped under it, and the window idle after.
inline TScenario TimerRow(const char* Name, std::vector<int64_t> Sizes, TTimerEnd End) {
    return {Name, [Sizes, End](TWindowDriver& W, TFindings& C) {
                using namespace ScenarioFiles;
                std::vector<std::string> names, contents;
                for (size_t i = 0; i < Sizes.size(); ++i) {
                    names.push_back("seg" + std::to_string(i) + ".mp4");
                    if (Sizes[i] >= 0)
                        contents.push_back(Make(W, names.back(), Sizes[i]));
                }
                const std::string output = W.PathOf("合并 输出.mp4");
                Make(W, "合并 输出.mp4", 3 * TJoinJob::BlockSize);
                W.Drop(PathsOf(W, names));
                W.TypeOutput("typed by hand");
                W.PressStart(output);
                C.Same(W.OutputText(), output, "Edit1 once started");
                C.Same(W.Status(), std::string(Expected::Joining), "Label3 while joining");
                C.True(W.Joining(), "joining shown");
                C.True(W.RunToEnd(), "the join ends");
                const std::string end = End == TTimerEnd::Complete ? std::string(Expected::Complete)
                                        : End == TTimerEnd::NothingJoined
                                            ? std::string(Expected::NothingJoined)
                                            : Expected::MissedBefore + std::string("1") +
                                                  Expected::MissedAfter + W.PathOf(names[0]);
                C.Same(W.Messages(), {end}, "the end message");
                C.Same(W.AtMessages(), {ShownAtMessage(PerMilleFull, false)}, "the window under it");
                C.Same(W.Entries(), {}, "list after the join");
                C.Same(W.Status(), std::string(), "Label3 after the join");
                C.Same(W.OutputText(), output, "Edit1 after the join");
                C.True(!W.Joining(), "no join shown after the end");
                C.True(Read(W, "合并 输出.mp4") == Joined(contents), "the output is the join");
            }};
}

// clang-format off
inline const TScenario Scenarios[] = {
    TimerRow("TimerBlocksAndRemainders", {2 * TJoinJob::BlockSize + 452, 100, TJoinJob::BlockSize + 40},
             TTimerEnd::Complete),
    TimerRow("TimerFirstNotThere", {-1, 500}, TTimerEnd::MissedFirst),
    TimerRow("TimerNoneThere", {-1, -1}, TTimerEnd::NothingJoined),
    TimerRow("TimerShortLaterInputs", {100, 40, 41, 0}, TTimerEnd::Complete),
    TimerRow("TimerEmptyFirstExactBlock", {0, TJoinJob::BlockSize, 50}, TTimerEnd::Complete),
    {"AddByDialogAndJoinToTheEnd", [](TWindowDriver& W, TFindings& C) {
        using namespace ScenarioFiles;
        const std::string a = Make(W, "a.mp4", 2 * TJoinJob::BlockSize + 452);
        const std::string b = Make(W, "b.mp4", 100);
        W.AddByDialog(W.PathOf("a.mp4"));
        W.AddByDialog(W.PathOf("b.mp4"));
        C.Same(W.Entries(), PathsOf(W, {"a.mp4", "b.mp4"}), "listed");
        W.PressStart(W.PathOf("out.mp4"));
        C.Same(W.Status(), std::string(Expected::Joining), "Label3 while joining");
        C.True(W.Joining(), "joining shown");
        C.True(W.RunToEnd(), "the join ends");
        C.Same(W.Messages(), {Expected::Complete}, "messages");
        C.Same(W.Entries(), {}, "list after the join");
        C.Same(W.Status(), std::string(), "Label3 after the join");
        C.Same(W.OutputText(), W.PathOf("out.mp4"), "Edit1 after the join");
        C.True(!W.Joining(), "no join shown after the end");
        C.True(!W.ShownFailed(), "a whole join does not show as failed");
        C.True(!W.AskedForAttention(), "no call for the eye of a user in front");
        C.True(Read(W, "out.mp4") == Joined({a, b}), "the output is the join");
    }},
    {"DropInNaturalOrder", [](TWindowDriver& W, TFindings& C) {
        using namespace ScenarioFiles;
        const std::string s1 = Make(W, "seg1.mp4", 300), s2 = Make(W, "seg2.mp4", 200);
        const std::string s10 = Make(W, "seg10.mp4", 100);
        W.Drop(PathsOf(W, {"seg10.mp4", "seg2.mp4", "seg1.mp4"}));
        C.Same(W.Entries(), PathsOf(W, {"seg1.mp4", "seg2.mp4", "seg10.mp4"}), "listed");
        W.PressStart(W.PathOf("out.mp4"));
        C.True(W.RunToEnd(), "the join ends");
        C.Same(W.Messages(), {Expected::Complete}, "messages");
        C.True(Read(W, "out.mp4") == Joined({s1, s2, s10}), "the output is the join");
    }},
    {"EditWhileIdle", [](TWindowDriver& W, TFindings& C) {
        using namespace ScenarioFiles;
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
            Make(W, name, 100);
        W.Drop(PathsOf(W, {"a.mp4", "b.mp4", "c.mp4"}));
        W.PressDelete(1);
        C.Same(W.Entries(), PathsOf(W, {"a.mp4", "c.mp4"}), "after Delete");
        W.PressCtrlDown(0);
        C.Same(W.Entries(), PathsOf(W, {"c.mp4", "a.mp4"}), "after Ctrl+Down");
        C.Same(W.Messages(), {}, "messages");
    }},
    {"RepeatedDeleteWalksTheList", [](TWindowDriver& W, TFindings& C) {
        using namespace ScenarioFiles;
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4", "d.mp4"})
            Make(W, name, 100);
        W.Drop(PathsOf(W, {"a.mp4", "b.mp4", "c.mp4", "d.mp4"}));
        W.PressDelete(1);
        C.Same(W.Entries(), PathsOf(W, {"a.mp4", "c.mp4", "d.mp4"}), "after the first Delete");
        C.Same(W.Selected(), 1, "selected after the first Delete");
        W.PressDeleteAgain();
        C.Same(W.Entries(), PathsOf(W, {"a.mp4", "d.mp4"}), "after the second");
        C.Same(W.Selected(), 1, "selected after the second");
        W.PressDeleteAgain();
        C.Same(W.Entries(), PathsOf(W, {"a.mp4"}), "after the third, of the last entry");
        C.Same(W.Selected(), 0, "selected after the third");
        W.PressDeleteAgain();
        C.Same(W.Entries(), {}, "after the fourth");
        C.Same(W.Selected(), -1, "selected in the empty list");
    }},
    {"EditMidJoinIsRefused", [](TWindowDriver& W, TFindings& C) {
        using namespace ScenarioFiles;
        const std::string a = Make(W, "a.mp4", 3 * TJoinJob::BlockSize);
        const std::string b = Make(W, "b.mp4", 100), c = Make(W, "c.mp4", 200);
        W.Drop(PathsOf(W, {"a.mp4", "b.mp4", "c.mp4"}));
        W.PressStart(W.PathOf("out.mp4"));
        C.True(W.RunUntilWritten(1), "the join begins");
        W.PressDelete(1);
        W.PressCtrlDown(0);
        C.Same(W.Entries(), PathsOf(W, {"a.mp4", "b.mp4", "c.mp4"}), "the list mid-join");
        C.True(W.RunToEnd(), "the join ends");
        C.True(Read(W, "out.mp4") == Joined({a, b, c}), "the output is the join");
    }},
    {"StartRefusedEachWay", [](TWindowDriver& W, TFindings& C) {
        using namespace ScenarioFiles;
        Make(W, "a.mp4", 100);
        Make(W, "b.mp4", 100);
        W.PressStart(std::string()); // nothing listed
        W.AddByDialog(W.PathOf("a.mp4"));
        W.PressStart(std::string()); // one entry
        C.Same(W.Messages(), {Expected::NoFiles, Expected::NoFiles}, "too few entries");
        W.AddByDialog(W.PathOf("b.mp4"));
        W.PressStart(std::string()); // the save dialog cancelled
        C.Same(W.Messages().size(), size_t{2}, "cancelling shows nothing");
        C.Same(W.Status(), std::string(), "Label3 after a cancel");
        W.PressStart(W.PathOf("a.mp4"));
        C.Same(W.Messages().back(), std::string(Expected::OutputIsInput), "the output is an input");
        C.True(Read(W, "a.mp4").size() == 100, "the input is untouched");
        W.PressStart(W.PathOf("missing folder/out.mp4"));
        C.Same(W.Status(), std::string(Expected::CreateFailed) + "：" + Expected::NoSuchFolder,
               "Label3 when the output cannot be made");
        C.Same(W.OutputText(), std::string(), "Edit1 when the output cannot be made");
        C.Same(W.Messages().size(), size_t{3}, "messages");
        C.True(!W.Joining(), "no join");
    }},
    {"StartRefusedWithoutRoom", [](TWindowDriver& W, TFindings& C) {
        using namespace ScenarioFiles;
        const std::string a = Make(W, "a.mp4", 2 * TJoinJob::BlockSize + 452), b = Make(W, "b.mp4", 100);
        const std::string old = Make(W, "out.mp4", 300);
        W.Drop(PathsOf(W, {"a.mp4", "b.mp4"}));
        TVolumeRoom room;
        room.Free = 1000000;
        W.Files().Room = room;
        W.PressStart(W.PathOf("out.mp4"));
        C.Same(W.Messages(), {std::string(Expected::NoRoom) + "需要 2.0 MB (2048512 字节), 可用 1.0 MB (1000000 字节)"},
               "the refusal");
        C.True(!W.Joining(), "no join");
        C.Same(W.Status(), std::string(), "Label3 after the refusal");
        C.True(Read(W, "out.mp4") == old, "the old output is untouched");
        C.Same(W.Entries(), PathsOf(W, {"a.mp4", "b.mp4"}), "the list is kept");
        W.Files().Room.reset(); // room made
        W.PressStart(W.PathOf("out.mp4"));
        C.True(W.RunToEnd(), "the join ends");
        C.Same(W.Messages().back(), std::string(Expected::Complete), "the end");
        C.True(Read(W, "out.mp4") == Joined({a, b}), "the output is the join");
    }},
    {"ClearMidJoin", [](TWindowDriver& W, TFindings& C) {
        using namespace ScenarioFiles;
        const std::string a = BeginLongJoin(W, C);
        W.PressClear();
        C.Same(W.Entries(), {}, "the list after Clear");
        C.True(W.RunToEnd(), "the join ends");
        C.Same(W.Messages(), {Expected::StoppedBefore + std::string("1") + Expected::StoppedAfter},
               "the end says the join stopped, and what the output holds");
        C.True(W.ShownFailed(), "the taskbar or dock shows the join not whole");
        C.True(Read(W, "out.mp4") == a, "the open input ran out, and nothing after it");
    }},
    {"FailedInput", [](TWindowDriver& W, TFindings& C) {
        using namespace ScenarioFiles;
        const std::string a = Make(W, "a.mp4", 300), c = Make(W, "c.mp4", 200);
        Make(W, "b.mp4", 100);
        W.Drop(PathsOf(W, {"a.mp4", "b.mp4", "c.mp4"}));
        W.Files().FailOpen.insert(W.Entries().at(1));
        W.PressStart(W.PathOf("out.mp4"));
        C.True(W.RunToEnd(), "the join ends");
        C.Same(W.Messages(), {Expected::ReadFailed}, "messages");
        C.True(W.ShownFailed(), "the taskbar or dock shows the join failed");
        C.True(Read(W, "out.mp4") == Joined({a, c}), "the output is the rest");
    }},
    {"MissingEntriesNamedAtTheEnd", [](TWindowDriver& W, TFindings& C) {
        using namespace ScenarioFiles;
        const std::string s1 = Make(W, "seg1.mp4", 300), s3 = Make(W, "seg3.mp4", 200);
        Make(W, "seg2.mp4", 100);
        Make(W, "seg4.mp4", 100);
        W.Drop(PathsOf(W, {"seg1.mp4", "seg2.mp4", "seg3.mp4", "seg4.mp4"}));
        const std::vector<std::string> listed = W.Entries();
        for (const char* gone : {"seg2.mp4", "seg4.mp4"})
            std::filesystem::remove(std::filesystem::u8path(W.PathOf(gone)));
        W.PressStart(W.PathOf("out.mp4"));
        C.True(W.RunToEnd(), "the join ends");
        C.Same(W.Messages(), {Expected::MissedBefore + std::string("2") + Expected::MissedAfter + listed.at(1)},
               "messages");
        C.Same(W.Entries(), {}, "list after the join");
        C.True(W.ShownFailed(), "the taskbar or dock shows the join short");
        C.True(Read(W, "out.mp4") == Joined({s1, s3}), "the output is the rest");
    }},
    {"EndOutOfSightAsksForAttention", [](TWindowDriver& W, TFindings& C) {
        using namespace ScenarioFiles;
        const std::string a = Make(W, "a.mp4", 300), b = Make(W, "b.mp4", 100);
        W.Drop(PathsOf(W, {"a.mp4", "b.mp4"}));
        W.PressStart(W.PathOf("out.mp4"));
        W.HoldJoin();
        W.PutBehind();
        W.ReleaseJoin();
        C.True(W.RunToEnd(), "the join ends");
        C.Same(W.Messages(), {Expected::Complete}, "messages");
        C.True(W.AskedForAttention(), "the window asks for the user's eye");
        C.True(!W.ShownFailed(), "a whole join does not show as failed");
        C.True(Read(W, "out.mp4") == Joined({a, b}), "the output is the join");
    }},
    {"ExistingOutputReplaced", [](TWindowDriver& W, TFindings& C) {
        using namespace ScenarioFiles;
        const std::string a = Make(W, "a.mp4", 300), b = Make(W, "b.mp4", 100);
        Make(W, "out.mp4", 3 * TJoinJob::BlockSize);
        W.Drop(PathsOf(W, {"a.mp4", "b.mp4"}));
        W.PressStart(W.PathOf("out.mp4"));
        C.True(W.RunToEnd(), "the join ends");
        C.Same(W.Messages(), {Expected::Complete}, "messages");
        C.True(Read(W, "out.mp4") == Joined({a, b}), "the old output is replaced by the join");
    }},
    {"SecondStartMidJoin", [](TWindowDriver& W, TFindings& C) {
        using namespace ScenarioFiles;
        const std::string a = BeginLongJoin(W, C), b = Read(W, "b.mp4");
        W.PressStart(std::string()); // refused: no save dialog may open
        C.Same(W.OutputText(), W.PathOf("out.mp4"), "Edit1 after the refusal");
        C.True(W.RunToEnd(), "the join ends");
        C.Same(W.Messages(), {Expected::Joining, Expected::Complete}, "messages");
        C.True(Read(W, "out.mp4") == Joined({a, b}), "the first join is whole");
    }},
    {"CloseMidJoin", [](TWindowDriver& W, TFindings& C) {
        using namespace ScenarioFiles;
        const std::string a = BeginLongJoin(W, C);
        W.CloseWindow();
        const std::string out = Read(W, "out.mp4");
        C.True(!out.empty() && out.size() % TJoinJob::BlockSize == 0 && a.compare(0, out.size(), out) == 0,
               "the output keeps whole blocks of the first input");
        C.Same(W.Messages(), {}, "messages");
    }},
};
// clang-format on
