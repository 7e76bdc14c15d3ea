// The main window's behaviour, free of any toolkit: a view supplies the
// controls through TMainView, and each of its handlers calls one command of
// TMainForm. Every string is UTF-8; paths are as the view shows them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "file_io.h"
#include "file_repeats.h"
#include "join_job.h"
#include "messages.h"
#include "progress.h"

// A window's join takes one Step per tick of this many milliseconds.
inline constexpr int TickMs = 50;

// How a join ended, as the taskbar or dock shows it: done, or failed when
// its message tells of a loss.
enum class TEndState { Done, Failed };

// What a front end provides. Dialogs and messages may run a nested loop in
// which ticks go on.
class TMainView {
public:
    virtual ~TMainView() = default;

    // ListBox1: its items are the input list; nothing else keeps a copy.
    virtual int ListCount() const = 0;
    virtual std::string ListItem(int Index) const = 0;
    virtual void ListAppend(const std::vector<std::string>& Paths) = 0; // at the end, in order
    virtual void ListDelete(int Index) = 0;
    virtual void ListMove(int From, int To) = 0; // the entry at From ends up at To
    virtual void ListClear() = 0;
    virtual void ListSelect(int Index) = 0; // the one entry selected and current

    // OpenDialog1 and SaveDialog1: false when cancelled. Path comes in as
    // where the dialog opens (a file to show chosen, or a folder ending in a
    // separator; empty for the dialog's own choice) and goes out as the
    // chosen path.
    virtual bool AskInputPath(std::string& Path) = 0;
    virtual bool AskOutputPath(std::string& Path) = 0;
    // A modal message with the application title; returns once dismissed.
    virtual void ShowMessage(const std::string& Text) = 0;
    // Closes the message box shown last, as if dismissed, so that its
    // ShowMessage returns; called from within that box's nested loop.
    virtual void CloseMessage() = 0;

    virtual void SetOutputText(const std::string& Text) = 0; // Edit1
    virtual std::string OutputText() const = 0;
    virtual void SetStatus(const std::string& Text) = 0; // Label3
    virtual void SetTimerRunning(bool Running) = 0;      // Timer1, every TickMs
    // Joining: progress shown (PerMille of PerMilleFull), also on the
    // taskbar or dock, and the list not editable by hand; idle: no progress,
    // the list editable. Called only when either changes.
    virtual void ShowJoining(bool Joining, int PerMille) = 0;
    // Sleep held off from Keep true, as a join starts, to Keep false, as it
    // ends (before its message); Why is what the desktop may show for it.
    // Called only when Keep changes.
    virtual void KeepAwake(bool /*Keep*/, const std::string& /*Why*/) {}
    // The rest of a large drop, or of a long list's checks before a start:
    // TMainForm::ContinueDrop is to be called from the event loop soon,
    // after what is already waiting there.
    virtual void ScheduleDropChunk() = 0;
    // The join has ended and its message comes next: its state on the
    // taskbar or dock, kept until the progress goes.
    virtual void ShowEndState(TEndState /*State*/) {}
    // Whether the window, or a box of its own, is the one in front.
    virtual bool InFront() const { return true; }
    // Asks the desktop to draw the user to the window (a flashing taskbar
    // button, an urgent window) until it comes to the front.
    virtual void DrawAttention() {}
};

// The view's list as the join's input list, read live at every Step.
class TViewInputList : public TInputList {
public:
    explicit TViewInputList(const TMainView& View) : View(View) {}
    int Count() const override { return View.ListCount(); }
    std::string Item(int Index) const override { return View.ListItem(Index); }

private:
    const TMainView& View;
};

// The names of a drop as a view received them, each made a path only when
// the form comes to it, so that a drop of thousands costs its event little.
class TDroppedNames {
public:
    virtual ~TDroppedNames() = default;
    virtual size_t Count() const = 0;
    // The path Index stands for, empty when it names no local file; asked
    // once for each, in order.
    virtual std::string Path(size_t Index) = 0;
};

// A key pressed on the list, as a view names it.
enum class TListKey { Delete, Up, Down, Other };

// How a start ended, in the order the refusals are checked.
enum class TStartResult {
    Started,
    Preparing,      // a long list is being checked: the start follows from the event loop
    AlreadyRunning, // message: a join runs, or is being prepared
    TooFewEntries,  // message: no files to join
    Cancelled,      // save dialog cancelled; nothing changes
    OutputIsInput,  // message: the output names a listed input
    NoRoom,         // message: the join plainly cannot fit where it goes
    CreateFailed,   // Edit1 emptied, status says so
};

class TMainForm {
public:
    // Job and Files must outlive the form; Job should reach its files
    // through Files.
    TMainForm(TMainView& View, TJoinJob& Job, TFileLayer& Files = SystemFileLayer());

    // Button1: the open dialog's path goes to the end of the list, unchecked;
    // a cancelled dialog changes nothing. AppendFile is that append alone.
    void AddFile();
    void AppendFile(const std::string& Path);
    // Dropped paths, appended in natural order: a folder stands for its
    // segments (as FolderSegments finds them) in its place, and a file
    // reached twice in one drop (or one window's arguments, which AddFiles
    // takes as a drop) goes in once, at its first place; another drop may
    // list it again. A drop that holds a segment, dropped itself or found in
    // a dropped folder, takes its segments alone, leaving out the side files
    // cameras write beside them; a drop with none takes every file. A large drop goes in DropChunk
    // paths at a time, each chunk in one append, so the window never waits
    // on thousands of file queries at once; every other command first takes
    // in what is still waiting, and Button3 clears it with the list. A drop
    // goes in before a start being prepared goes on. Before
    // any goes in, the drop's names are read and put in order SortRun at a
    // time.
    static constexpr size_t DropChunk = 1000;
    static constexpr size_t SortRun = 10000;
    void AddDroppedNames(std::unique_ptr<TDroppedNames> Names);
    // The window's command line: FileArguments' files, wildcards expanded
    // (on Windows), each made a full path by ArgumentPath, taken as a drop.
    // An argument whose folder cannot be listed is left out, and a message
    // says why.
    void OpenArguments(const std::vector<std::string>& Arguments);
    void AddFiles(std::vector<std::string> Paths);
    // From the event loop, once for each ScheduleDropChunk: the next chunk
    // of a drop, else the next step of a start being prepared.
    void ContinueDrop();
    // The window closes, also mid-join: the timer stops, the output keeps
    // what was written, and neither sleep nor the taskbar is held any more;
    // a start being prepared is dropped.
    void WindowClosed();
    // Button3: empties the list at once, also mid-join; the open input still
    // runs out, then the join ends as any other. Entries it had not reached
    // so cut from it, the join ends as stopped (StoppedMessage, failed on
    // the taskbar), the output keeping what was written. A start being
    // prepared is given up: nothing was created, and no message shows.
    void ClearList();
    // Button2: refused with a message while a join runs or is being
    // prepared, with fewer than two entries, when the output names a listed
    // input, or when the join plainly cannot fit where the output goes
    // (RoomFor, over the sizes of every entry), before anything is created
    // or emptied; a cancelled dialog changes nothing. The dialog opens on a
    // path typed into Edit1, else on the one chosen last, else in the first
    // entry's folder; only its answer is joined into. Edit1 shows the path,
    // and Start gets it read back from Edit1: on failure Edit1 is emptied
    // and Label3 says so, and why; on success Label3 says a join runs and
    // Timer1 starts. The output check and the sizes take SizeChunk entries
    // at a time: a longer list is prepared over calls of ContinueDrop
    // (Preparing: Label3 says so, the bar shows nothing done, the list takes
    // drops but no edit by hand), and the start or its refusal follows once
    // all are done; entries listed meanwhile are checked and sized too.
    static constexpr int SizeChunk = 4000;
    TStartResult StartJoin();
    // Timer1: one Step. At the end Timer1 stops, then one message (the
    // EndMessage of the join's outcome, with why on a second line; for a
    // complete join, CompleteMessage of the entries passed over as missing;
    // for one stopped by Button3 that failed nowhere, StoppedMessage),
    // then the list and Label3 are emptied;
    // Edit1 keeps the path. A "please wait" refusal still up when the join ends is closed first, and the end
    // follows once it is gone.
    TStepResult Tick();

    // Editing by hand, refused (false) while a join reads the list or one is
    // being prepared. After a
    // delete the entry that took its place is selected, else the new last;
    // after a move the entry moved.
    bool ListEditable() const;
    bool DeleteEntry(int Index);
    bool MoveEntry(int From, int To);
    // An entry dragged and dropped on the entry At, or on the list's room
    // below its last entry (BelowLastEntry): it takes At's place, or goes to
    // the end. Refused as MoveEntry is.
    static constexpr int BelowLastEntry = -1;
    bool DropEntry(int From, int At);
    // A key pressed on the list with the entry at Selected (-1: none)
    // selected: Delete alone takes the entry out, Ctrl+Up and Ctrl+Down move
    // it one place. Returns true when the key is one of these, also when
    // the edit is refused, so that the view passes it on no further.
    bool ListKeyPressed(TListKey Key, bool Control, bool ShiftOrAlt, int Selected);

    // Progress of the running join, as the bar shows it.
    const TJoinProgress& Progress() const { return Joined; }

private:
    TMainView& View;
    TJoinJob& Job;
    TFileLayer& Files;
    TViewInputList Inputs;
    TJoinProgress Joined;
    TMissedEntries Missed; // of the running or last join
    int EntriesJoined = 0; // of the running or last join: entries that gave data
    bool Stopped = false;  // the running or last join had entries cut by Button3
    // Where each dialog opens next: the path chosen last.
    std::string InputDialogPath;
    std::string OutputDialogPath;
    // A drop still being taken in.
    struct TDrop {
        // Names not yet read (none once all are), then the paths still to
        // be looked at: in order, of the names read so far.
        std::unique_ptr<TDroppedNames> Names;
        size_t NamesRead = 0;
        std::deque<std::string> Paths;
        bool HasSegments = false; // a segment was among those looked at
        // Files other than segments with their sizes (-1 when idle), kept
        // back until the drop is known to hold no segment.
        std::vector<std::string> Others;
        std::vector<int64_t> OtherSizes;
        size_t OthersTaken = 0;
        TFileRepeats Met; // the files it has listed
    };
    std::deque<TDrop> Drops;    // in the order dropped
    bool RefusalUp = false;     // the "please wait" box of a second start is up
    bool EndWaiting = false;    // the join ended under that box
    std::string WaitingRefusal; // a prepared start refused under that box
    // A start still being prepared: where it joins into, and how many
    // entries, from the first, were checked against that output.
    bool Preparing = false;
    bool PreparingShown = false; // Label3 and the bar show it
    std::string PreparedOutput;
    int CheckedEntries = 0;
    bool WorkScheduled = false; // a call of ContinueDrop is waiting
    int EndShown = 0;           // the progress shown at the end
    // What the view shows, so that it is told only of changes.
    bool ShownJoining = false;
    int ShownPerMille = 0;
    bool Awake = false;

    void Append(const std::vector<std::string>& Paths, const std::vector<int64_t>& Sizes);
    bool TakeDropChunk();
    void FinishDrop();
    void ContinueWork();
    void ScheduleWork();
    void TakeSizes(int Count);
    std::string OutputDialogStart();
    TStartResult PrepareStep();
    void RefuseStart(const std::string& Message);
    void EndPreparing();
    std::string RoomRefusalAt(const std::string& Path);
    void ShowProgress();
    void ShowJoining(bool Joining, int PerMille);
    void KeepAwake(bool Keep);
    void ShowEnd();
};
