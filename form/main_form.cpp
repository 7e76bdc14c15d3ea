#include "main_form.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "natural_order.h"
#include "output_check.h"
#include "texts.h"

namespace {

constexpr int PerMilleFull = 1000;

// What an entry of Size bytes adds to the output: all of it when it is the
// first with data, else all but its lead.
int64_t Contribution(int64_t Size, bool Whole) {
    return Whole ? Size : std::max<int64_t>(0, Size - TJoinJob::SkipBytes);
}

} // namespace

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
    Append({Path}, {Job.Running() ? ExpectedSize(Path) : 0});
}

void TMainForm::AddFiles(std::vector<std::string> Paths) {
    NaturalSort(Paths);
    // A drop while another is still going in follows it.
    const bool going = !Dropped.empty();
    Dropped.insert(Dropped.end(), std::make_move_iterator(Paths.begin()),
                   std::make_move_iterator(Paths.end()));
    if (!going)
        ContinueDrop();
}

void TMainForm::ContinueDrop() {
    if (TakeDropChunk())
        View.ScheduleDropChunk();
}

// Takes in the next DropChunk dropped files, in one append so a running join
// recounts its progress once. One question per file: mid-join its size,
// which is asked about folders only when there is none. Returns whether
// files are still waiting.
bool TMainForm::TakeDropChunk() {
    const size_t count = std::min(Dropped.size(), DropChunk);
    const bool running = Job.Running();
    std::vector<std::string> files;
    std::vector<int64_t> sizes;
    files.reserve(count);
    sizes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string path = std::move(Dropped.front());
        Dropped.pop_front();
        if (path.empty())
            continue;
        const int64_t size = running ? Files.InputSize(path) : -1;
        if (size >= 0 || !Files.IsFolder(path)) {
            files.push_back(std::move(path));
            sizes.push_back(std::max<int64_t>(0, size));
        }
    }
    if (!files.empty())
        Append(files, sizes);
    return !Dropped.empty();
}

void TMainForm::FinishDrop() {
    while (TakeDropChunk()) {
    }
}

void TMainForm::ClearList() {
    Dropped.clear();
    if (Job.Running()) {
        // The total keeps what the cleared entries were expected to add, so
        // the bar tells the share of the join that was actually written.
        ClearedBytes = Total - TakenBytes;
        Sizes.clear();
    }
    View.ListClear();
    if (Job.Running()) {
        Recount();
        ShowProgress();
    }
}

TStartResult TMainForm::StartJoin() {
    FinishDrop();
    if (Job.Running()) {
        // The join may end while this box is up; it then closes the box and
        // its end is shown once the box is gone.
        RefusalUp = true;
        View.ShowMessage(Texts::Joining);
        RefusalUp = false;
        if (EndWaiting) {
            EndWaiting = false;
            ShowEnd();
        }
        return TStartResult::AlreadyRunning;
    }
    if (View.ListCount() < 2) {
        View.ShowMessage(Texts::NoFilesToJoin);
        return TStartResult::TooFewEntries;
    }
    // The output most often goes beside the segments.
    std::string path = OutputDialogPath.empty() ? FolderOf(View.ListItem(0)) : OutputDialogPath;
    if (!View.AskOutputPath(path) || path.empty())
        return TStartResult::Cancelled;
    OutputDialogPath = path;
    // Creating the output would empty an input before it is read.
    if (NamesListedInput(path)) {
        View.ShowMessage(Texts::OutputIsInput);
        return TStartResult::OutputIsInput;
    }
    View.SetOutputText(path);
    if (!Job.Start(View.OutputText())) {
        View.SetOutputText(std::string());
        View.SetStatus(Texts::OutputCreateFailed);
        return TStartResult::CreateFailed;
    }
    View.SetStatus(Texts::Joining);
    View.SetTimerRunning(true);
    View.KeepAwake(true, Texts::Joining);
    // Sizes are taken now, as files may have grown since they were listed.
    Sizes.clear();
    const int count = View.ListCount();
    Sizes.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        Sizes.push_back(ExpectedSize(View.ListItem(i)));
    TakenBytes = 0;
    ClearedBytes = 0;
    Recount();
    View.ShowJoining(true, ProgressPerMille());
    return TStartResult::Started;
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
        while (Job.SourceHandle == -1 && Job.NextIndex >= View.ListCount() && TakeDropChunk()) {
        }
    const int32_t taken = Job.NextIndex;
    const bool whole = !Job.DataWritten;
    const int64_t written = Job.BytesWritten;
    const bool failed = Job.ReadFailed || Job.WriteFailed;
    if (Job.Step(Inputs) == TStepResult::Continue) {
        if (Job.NextIndex != taken) {
            // An entry done with at once, having written nothing and failed
            // nothing, adds nothing: it did not open, was the output, or
            // held no more than its lead.
            const bool nothing = Job.SourceHandle == -1 && Job.BytesWritten == written &&
                                 (Job.ReadFailed || Job.WriteFailed) == failed;
            const auto index = static_cast<size_t>(taken);
            if (!nothing && index < Sizes.size())
                TakenBytes += Contribution(Sizes[index], whole);
            Recount();
        }
        ShowProgress();
        return TStepResult::Continue;
    }
    View.SetTimerRunning(false);
    View.KeepAwake(false, std::string());
    EndShown = Total > 0 ? ProgressPerMille() : PerMilleFull;
    View.ShowJoining(true, EndShown);
    if (RefusalUp) {
        // A "please wait" box now says something untrue: it goes first.
        EndWaiting = true;
        View.CloseMessage();
    } else {
        ShowEnd();
    }
    return TStepResult::Finished;
}

// The end of a join: its message, then the list and Label3 emptied.
void TMainForm::ShowEnd() {
    View.ShowMessage(EndMessage(Job.Outcome()));
    View.ListClear();
    Sizes.clear();
    View.SetStatus(std::string());
    View.ShowJoining(false, EndShown);
}

bool TMainForm::ListEditable() const {
    return !Job.Running();
}

bool TMainForm::DeleteEntry(int Index) {
    if (!ListEditable() || Index < 0 || Index >= View.ListCount())
        return false;
    View.ListDelete(Index);
    return true;
}

bool TMainForm::MoveEntry(int From, int To) {
    const int count = View.ListCount();
    if (!ListEditable() || From < 0 || From >= count || To < 0 || To >= count)
        return false;
    if (From != To)
        View.ListMove(From, To);
    return true;
}

int TMainForm::ProgressPerMille() const {
    if (Total <= 0)
        return 0;
    const int64_t done = std::min(Job.BytesWritten, Total);
    return static_cast<int>(done * PerMilleFull / Total);
}

// Expected holds what each of Paths is expected to add, used while a join runs.
void TMainForm::Append(const std::vector<std::string>& Paths, const std::vector<int64_t>& Expected) {
    const bool running = Job.Running();
    if (running)
        Sizes.insert(Sizes.end(), Expected.begin(), Expected.end());
    View.ListAppend(Paths);
    if (running) {
        Recount();
        ShowProgress();
    }
}

bool TMainForm::NamesListedInput(const std::string& Path) {
    return OutputNamesInput(Files, Path, Inputs);
}

// An entry that is plainly not readable adds nothing.
int64_t TMainForm::ExpectedSize(const std::string& Path) {
    return std::max<int64_t>(0, Files.InputSize(Path));
}

// The total: what the taken entries add, what cleared entries were
// expected to add, and every entry still ahead.
void TMainForm::Recount() {
    const bool whole = !Job.DataWritten && TakenBytes == 0;
    const size_t end = std::min(Sizes.size(), static_cast<size_t>(std::max(0, View.ListCount())));
    const size_t begin = std::min(end, static_cast<size_t>(std::max(0, Job.NextIndex)));
    Total = TakenBytes + ClearedBytes + ExpectedBytes(Sizes.data() + begin, end - begin, whole);
}

void TMainForm::ShowProgress() {
    View.ShowJoining(true, ProgressPerMille());
}

int64_t ExpectedBytes(const int64_t* Sizes, size_t Count, bool FirstWhole) {
    int64_t total = 0;
    bool whole = FirstWhole;
    for (size_t i = 0; i < Count; ++i) {
        total += Contribution(Sizes[i], whole);
        if (Sizes[i] > 0)
            whole = false;
    }
    return total;
}

const char* EndMessage(TJoinOutcome Outcome) {
    switch (Outcome) {
    case TJoinOutcome::OutputLost:
        return Texts::OutputLost;
    case TJoinOutcome::WriteFailed:
        return Texts::WriteFailed;
    case TJoinOutcome::ReadFailed:
        return Texts::ReadFailed;
    case TJoinOutcome::NothingJoined:
        return Texts::NothingJoined;
    case TJoinOutcome::Complete:
        break;
    }
    return Texts::JoinComplete;
}

namespace {

size_t LastSeparator(const std::string& Path) {
#ifdef _WIN32
    return Path.find_last_of("/\\");
#else
    return Path.find_last_of('/');
#endif
}

} // namespace

std::string FolderOf(const std::string& Path) {
    const size_t slash = LastSeparator(Path);
    return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

std::string ApplicationTitle(const std::string& ExecutablePath) {
    const size_t slash = LastSeparator(ExecutablePath);
    std::string name = slash == std::string::npos ? ExecutablePath : ExecutablePath.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    // Lower case for ASCII letters; a UTF-8 sequence has no byte below 0x80
    // after its first, so other characters pass unchanged.
    for (size_t i = 1; i < name.size(); ++i)
        if (name[i] >= 'A' && name[i] <= 'Z')
            name[i] = static_cast<char>(name[i] - 'A' + 'a');
    return name;
}
