#include "main_form.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "natural_order.h"
#include "output_check.h"
#include "path_names.h"
#include "room.h"
#include "segments.h"
#include "start_up.h"
#include "texts.h"
#include "wildcards.h"

TMainForm::TMainForm(TMainView& View, TJoinJob& Job, TFileLayer& Files)
    : View(View), Job(Job), Files(Files), Inputs(View) {}

void TMainForm::AddFile() {
    std::string path = InputDialogPath;
    if (!View.AskInputPath(path) || path.empty())
        return;
    InputDialogPath = path;
    AppendFile(path);
}

void TMainForm::AppendFile(const std::string& Path) {
    FinishDrop();
    int asked = 0;
    Append({Path}, {Job.Running() ? Files.Info(Path, asked, TInfoDepth::Kind).InputSize() : -1});
}

namespace {

// Paths a view already holds, as dropped names.
class TPathNames : public TDroppedNames {
public:
    explicit TPathNames(std::vector<std::string> Paths) : Paths(std::move(Paths)) {}
    size_t Count() const override { return Paths.size(); }
    std::string Path(size_t Index) override { return std::move(Paths[Index]); }

private:
    std::vector<std::string> Paths;
};

} // namespace

void TMainForm::AddFiles(std::vector<std::string> Paths) {
    AddDroppedNames(std::make_unique<TPathNames>(std::move(Paths)));
}

void TMainForm::OpenArguments(const std::vector<std::string>& Arguments) {
    std::vector<std::string> paths = FileArguments(Arguments);
    std::string unlisted;
    int error = 0;
    const bool listed = ExpandWildcards(Files, paths, unlisted, error);
    for (std::string& path : paths)
        path = ArgumentPath(path);
    AddFiles(std::move(paths));
    if (!listed)
        View.ShowMessage(MessageWithReason(Texts::WildcardFolderUnreadable + unlisted, error));
}

void TMainForm::AddDroppedNames(std::unique_ptr<TDroppedNames> Names) {
    if (Names == nullptr || Names->Count() == 0)
        return;
    TDrop drop;
    drop.Names = std::move(Names);
    Drops.push_back(std::move(drop));
    // A drop while another is still going in follows it.
    if (Drops.size() == 1)
        ContinueWork();
}

void TMainForm::ContinueDrop() {
    WorkScheduled = false;
    ContinueWork();
}

// One chunk of what waits: of a drop first, as a start being prepared
// checks and sizes what it lists too, else a step of that start; one call
// of ContinueDrop is asked for while either is left.
void TMainForm::ContinueWork() {
    if (!Drops.empty()) {
        TakeDropChunk();
    } else if (Preparing) {
        PrepareStep();
    }
    if (!Drops.empty() || Preparing)
        ScheduleWork();
}

void TMainForm::ScheduleWork() {
    if (WorkScheduled)
        return;
    WorkScheduled = true;
    View.ScheduleDropChunk();
}

// Takes in the next DropChunk paths of the first drop, in one append so a
// running join recounts its progress once. One question per path: mid-join
// its size, which is asked about folders only when there is none; a folder
// is listed once and its segments queue up in its place. Once the drop has
// been looked at whole, the files it kept back go in, DropChunk at a time,
// when it held no segment. Before any is looked at, the drop's names are
// read SortRun per call, each run made paths, sorted and merged into those
// before it, as one stable sort of the whole would put them in natural
// order. Returns whether paths are still waiting.
bool TMainForm::TakeDropChunk() {
    if (Drops.empty())
        return false;
    TDrop& drop = Drops.front();
    if (drop.Names != nullptr) {
        const size_t sorted = drop.Paths.size();
        const size_t end = std::min(drop.Names->Count(), drop.NamesRead + SortRun);
        for (; drop.NamesRead < end; ++drop.NamesRead)
            if (std::string path = drop.Names->Path(drop.NamesRead); !path.empty())
                drop.Paths.push_back(std::move(path));
        const auto at = [&drop](size_t Index) { return drop.Paths.begin() + static_cast<ptrdiff_t>(Index); };
        std::stable_sort(at(sorted), drop.Paths.end(), NaturalLess);
        std::inplace_merge(at(0), at(sorted), drop.Paths.end(), NaturalLess);
        if (end < drop.Names->Count())
            return true;
        drop.Names.reset();
    }
    const bool running = Job.Running();
    std::vector<std::string> files;
    std::vector<int64_t> sizes;
    for (size_t taken = 0; taken < DropChunk && !drop.Paths.empty(); ++taken) {
        std::string path = std::move(drop.Paths.front());
        drop.Paths.pop_front();
        int asked = 0;
        const TFileInfo info = Files.Info(path, asked, TInfoDepth::Kind);
        const int64_t size = running ? info.InputSize() : -1;
        if (info.Kind == TFileKind::Folder) {
            std::vector<std::string> found;
            int unheeded = 0; // a folder that cannot be read adds nothing
            FolderSegments(Files, path, found, unheeded);
            drop.Paths.insert(drop.Paths.begin(), std::make_move_iterator(found.begin()),
                              std::make_move_iterator(found.end()));
        } else if (IsSegmentPath(path)) {
            if (!drop.HasSegments) {
                drop.HasSegments = true;
                drop.Others = {};
                drop.OtherSizes = {};
            }
            files.push_back(std::move(path));
            sizes.push_back(size);
        } else if (!drop.HasSegments) {
            drop.Others.push_back(std::move(path));
            drop.OtherSizes.push_back(size);
        }
    }
    // Files is empty here until a segment turns up, so one append still
    // holds at most DropChunk entries.
    if (drop.Paths.empty() && !drop.HasSegments) {
        const size_t end = std::min(drop.Others.size(), drop.OthersTaken + DropChunk);
        for (; drop.OthersTaken < end; ++drop.OthersTaken) {
            files.push_back(std::move(drop.Others[drop.OthersTaken]));
            sizes.push_back(drop.OtherSizes[drop.OthersTaken]);
        }
    }
    // One drop names a file once, at its first place.
    if (!files.empty()) {
        const std::vector<bool> repeats = drop.Met.Mark(Files, files);
        LeaveOut(files, repeats);
        LeaveOut(sizes, repeats);
    }
    if (drop.Paths.empty() && (drop.HasSegments || drop.OthersTaken == drop.Others.size()))
        Drops.pop_front();
    if (!files.empty())
        Append(files, sizes);
    return !Drops.empty();
}

void TMainForm::FinishDrop() {
    while (TakeDropChunk()) {
    }
}

void TMainForm::ClearList() {
    // Entries not yet reached, listed or still to come from a drop, are cut
    // from the join, which then cannot end whole.
    if (Job.Running() && (Job.NextIndex < View.ListCount() || !Drops.empty()))
        Stopped = true;
    Drops.clear();
    // What the cleared entries were to add stays in the total, so all their
    // sizes must be known first.
    if (Job.Running())
        TakeSizes(View.ListCount());
    View.ListClear();
    if (Preparing)
        EndPreparing();
    if (Job.Running()) {
        Joined.Clear();
        ShowProgress();
    }
}

TStartResult TMainForm::StartJoin() {
    FinishDrop();
    if (Job.Running() || Preparing) {
        // The join may end, or the start being prepared be refused, while
        // this box is up; either then closes the box and shows its message
        // once the box is gone.
        RefusalUp = true;
        View.ShowMessage(Texts::Joining);
        RefusalUp = false;
        if (EndWaiting) {
            EndWaiting = false;
            ShowEnd();
        }
        if (!WaitingRefusal.empty())
            View.ShowMessage(std::exchange(WaitingRefusal, std::string()));
        return TStartResult::AlreadyRunning;
    }
    if (View.ListCount() < 2) {
        View.ShowMessage(Texts::NoFilesToJoin);
        return TStartResult::TooFewEntries;
    }
    std::string path = OutputDialogStart();
    if (!View.AskOutputPath(path) || path.empty())
        return TStartResult::Cancelled;
    OutputDialogPath = path;
    // Sizes are asked from now on, as files may have grown since they were
    // listed.
    Joined.Begin({});
    Preparing = true;
    PreparedOutput = path;
    CheckedEntries = 0;
    if (View.ListCount() <= SizeChunk) {
        TStartResult result = TStartResult::Preparing;
        while (result == TStartResult::Preparing)
            result = PrepareStep();
        return result;
    }
    PreparingShown = true;
    View.SetStatus(Texts::Preparing);
    ShowJoining(true, 0);
    ScheduleWork();
    return TStartResult::Preparing;
}

namespace {

// The entries of a list from First up to End.
class TListSlice : public TInputList {
public:
    TListSlice(const TInputList& List, int First, int End) : List(List), First(First), End(End) {}
    int Count() const override { return End - First; }
    std::string Item(int Index) const override { return List.Item(First + Index); }

private:
    const TInputList& List;
    int First, End;
};

} // namespace

// One step of a start being prepared, each over SizeChunk entries at most,
// so that none holds the window long: the next entries checked against the
// output, as creating it would empty an input before it is read; else the
// next entries' sizes; once every entry is checked and sized, the room
// check, and the output is created. Entries listed meanwhile are checked
// and sized in turn. Returns Preparing until the start has ended, then how.
TStartResult TMainForm::PrepareStep() {
    const int count = View.ListCount();
    if (CheckedEntries < count) {
        const int end = count - CheckedEntries <= SizeChunk ? count : CheckedEntries + SizeChunk;
        const bool named = OutputNamesInput(Files, PreparedOutput, TListSlice(Inputs, CheckedEntries, end));
        CheckedEntries = end;
        if (!named)
            return TStartResult::Preparing;
        EndPreparing();
        RefuseStart(Texts::OutputIsInput);
        return TStartResult::OutputIsInput;
    }
    if (Joined.EntriesSized() < count) {
        TakeSizes(SizeChunk);
        return TStartResult::Preparing;
    }
    const std::string path = PreparedOutput;
    EndPreparing();
    if (const std::string refusal = RoomRefusalAt(path); !refusal.empty()) {
        RefuseStart(refusal);
        return TStartResult::NoRoom;
    }
    View.SetOutputText(path);
    if (!Job.Start(View.OutputText(), TMissingEntry::Skipped)) {
        View.SetOutputText(std::string());
        View.SetStatus(StatusWithReason(Texts::OutputCreateFailed, Job.CreateError));
        return TStartResult::CreateFailed;
    }
    Missed = TMissedEntries();
    EntriesJoined = 0;
    Stopped = false;
    View.SetStatus(Texts::Joining);
    View.SetTimerRunning(true);
    KeepAwake(true);
    ShowProgress();
    return TStartResult::Started;
}

// Where the save dialog opens. On the path typed into Edit1, so that
// accepting the dialog as it comes keeps it: a relative one taken from the
// folder the dialog would open in otherwise, a folder opened as such, and
// from a folder that is not there the name alone kept. Without one, on the
// path chosen last, else in the first entry's folder, as the output most
// often goes beside the segments.
std::string TMainForm::OutputDialogStart() {
    const std::string usual = OutputDialogPath.empty() ? FolderOf(View.ListItem(0)) : OutputDialogPath;
    const std::string typed = View.OutputText();
    if (typed.empty())
        return usual;
    const std::string path = IsAbsolute(typed) ? typed : FolderOf(usual) + typed;
    if (LastSeparator(path) == path.size() - 1)
        return path;
    int asked = 0;
    if (Files.Info(path, asked, TInfoDepth::Kind).Kind == TFileKind::Folder)
        return path + PathSeparator;
    const std::string folder = FolderOf(path);
    if (!folder.empty() && Files.Info(folder, asked, TInfoDepth::Kind).Kind != TFileKind::Folder)
        return FolderOf(usual) + NameOf(path);
    return path;
}

// A start being prepared ends; Label3 and the bar, if they showed it, no
// longer do.
void TMainForm::EndPreparing() {
    Preparing = false;
    PreparedOutput.clear();
    if (!std::exchange(PreparingShown, false))
        return;
    View.SetStatus(std::string());
    ShowJoining(false, ShownPerMille);
}

// A refusal of a start, shown at once, or once the "please wait" box of a
// second start, which it makes untrue, is gone.
void TMainForm::RefuseStart(const std::string& Message) {
    if (!RefusalUp) {
        View.ShowMessage(Message);
        return;
    }
    WaitingRefusal = Message;
    View.CloseMessage();
}

// Asks the sizes of up to Count more entries, in list order, for the room
// check and the progress. Every entry's is known as a join starts; one
// listed mid-join gets its size as it goes in, or, when earlier ones still
// wait, at a later tick.
void TMainForm::TakeSizes(int Count) {
    const int count = View.ListCount();
    const int first = Joined.EntriesSized();
    const int end = count - first <= Count ? count : first + Count;
    if (end <= first)
        return;
    std::vector<int64_t> sizes;
    sizes.reserve(static_cast<size_t>(end - first));
    int asked = 0;
    for (int i = first; i < end; ++i)
        sizes.push_back(Files.Info(View.ListItem(i), asked, TInfoDepth::Kind).InputSize());
    Joined.Add(sizes);
}

TStepResult TMainForm::Tick() {
    // A tick that was already due when the join ended has nothing to do.
    if (!Job.Running()) {
        View.SetTimerRunning(false);
        return TStepResult::Finished;
    }
    // The list grows by a waiting chunk first, and by more when this step
    // would otherwise end the join before the drop is all in.
    if (TakeDropChunk())
        while (Job.WouldFinish(Inputs) && TakeDropChunk()) {
        }
    TakeSizes(SizeChunk);
    const TStepResult result = Job.Step(Inputs);
    EntriesJoined += Job.LastStep.Kind == TStepKind::EntryTaken && Job.LastStep.Entry == TEntryResult::Joined;
    Joined.Follow(Job.LastStep);
    Missed.Follow(Job.LastStep, Inputs);
    if (result == TStepResult::Continue) {
        ShowProgress();
        return TStepResult::Continue;
    }
    View.SetTimerRunning(false);
    KeepAwake(false);
    EndShown = Joined.Expected() > 0 ? Joined.PerMille() : PerMilleFull;
    ShowJoining(true, EndShown);
    const bool failed = Job.Outcome() != TJoinOutcome::Complete || Missed.Count() > 0 || Stopped;
    View.ShowEndState(failed ? TEndState::Failed : TEndState::Done);
    // An end out of sight calls the user back; the message waits there.
    if (!View.InFront())
        View.DrawAttention();
    if (RefusalUp) {
        // A "please wait" box now says something untrue: it goes first.
        EndWaiting = true;
        View.CloseMessage();
    } else {
        ShowEnd();
    }
    return TStepResult::Finished;
}

// The end of a join: its message, then the list and Label3 emptied. A join
// that passed over entries not found is complete, but not as listed; one
// stopped by Button3 says so and what its output holds, unless a failure,
// which says the output is incomplete or lost, outranks it.
void TMainForm::ShowEnd() {
    const TJoinOutcome outcome = Job.Outcome();
    const bool stopped =
        Stopped && (outcome == TJoinOutcome::Complete || outcome == TJoinOutcome::NothingJoined);
    View.ShowMessage(stopped ? StoppedMessage(EntriesJoined)
                     : outcome == TJoinOutcome::Complete
                         ? CompleteMessage(Missed.Count(), Missed.First())
                         : MessageWithReason(EndMessage(outcome), OutcomeError(Job)));
    View.ListClear();
    View.SetStatus(std::string());
    ShowJoining(false, EndShown);
}

void TMainForm::WindowClosed() {
    Preparing = false;
    PreparingShown = false;
    View.SetTimerRunning(false);
    KeepAwake(false);
    ShowJoining(false, ShownPerMille);
}

bool TMainForm::ListEditable() const {
    return !Job.Running() && !Preparing;
}

bool TMainForm::DeleteEntry(int Index) {
    if (!ListEditable() || Index < 0 || Index >= View.ListCount())
        return false;
    View.ListDelete(Index);
    if (const int count = View.ListCount(); count > 0)
        View.ListSelect(std::min(Index, count - 1));
    return true;
}

bool TMainForm::MoveEntry(int From, int To) {
    const int count = View.ListCount();
    if (!ListEditable() || From < 0 || From >= count || To < 0 || To >= count)
        return false;
    if (From != To) {
        View.ListMove(From, To);
        View.ListSelect(To);
    }
    return true;
}

bool TMainForm::DropEntry(int From, int At) {
    return MoveEntry(From, At == BelowLastEntry ? View.ListCount() - 1 : At);
}

bool TMainForm::ListKeyPressed(TListKey Key, bool Control, bool ShiftOrAlt, int Selected) {
    if (ShiftOrAlt)
        return false;
    if (Key == TListKey::Delete && !Control) {
        if (Selected >= 0)
            DeleteEntry(Selected);
        return true;
    }
    if ((Key == TListKey::Up || Key == TListKey::Down) && Control) {
        const int target = Selected + (Key == TListKey::Up ? -1 : 1);
        if (Selected >= 0 && target >= 0 && target < View.ListCount())
            MoveEntry(Selected, target);
        return true;
    }
    return false;
}

// Sizes holds each of Paths' size, used while a join runs.
void TMainForm::Append(const std::vector<std::string>& Paths, const std::vector<int64_t>& Sizes) {
    // Entries listed while earlier sizes are still to be asked get theirs
    // in turn.
    const bool sizesKnown = Joined.EntriesSized() == View.ListCount();
    View.ListAppend(Paths);
    if (Job.Running()) {
        if (sizesKnown)
            Joined.Add(Sizes);
        ShowProgress();
    }
}

// A join that plainly cannot fit is refused as the command line refuses it,
// with its figures, before an output there is emptied: it would otherwise
// run until the disk is full. Every entry's size is known. Returns the
// refusal, empty when it fits.
std::string TMainForm::RoomRefusalAt(const std::string& Path) {
    const TVolumeRoom room = Files.RoomAt(Path);
    const TRoomVerdict verdict = RoomFor(Joined.Expected(), room);
    return verdict == TRoomVerdict::Fits ? std::string() : RoomRefusal(verdict, Joined.Expected(), room);
}

// Nothing shows as done until every entry's size is known: a share of part
// of the total would run ahead.
void TMainForm::ShowProgress() {
    ShowJoining(true, Joined.EntriesSized() < View.ListCount() ? 0 : Joined.PerMille());
}

void TMainForm::ShowJoining(bool Joining, int PerMille) {
    if (Joining == ShownJoining && PerMille == ShownPerMille)
        return;
    ShownJoining = Joining;
    ShownPerMille = PerMille;
    View.ShowJoining(Joining, PerMille);
}

void TMainForm::KeepAwake(bool Keep) {
    if (Keep == Awake)
        return;
    Awake = Keep;
    View.KeepAwake(Keep, Keep ? Texts::Joining : std::string());
}
