// The window's behaviour through a fake view: starting a join and its
// refusals, the ticks to the end report, progress, drops, editing, and the
// pure helpers. Ticks are driven directly; there is no timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "expected_texts.h"
#include "fake_view.h"
#include "fault_files.h"
#include "layout.h"
#include "natural_order.h"
#include "path_names.h"
#include "test_files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr int64_t Block = TJoinJob::BlockSize;
const std::string NoFiles = Expected::NoFiles;
const std::string CreateFailed = Expected::CreateFailed;
const std::string CreateFailedNoFolder = CreateFailed + "：文件夹不存在";
const std::string Joining = Expected::Joining;
const std::string Complete = Expected::Complete;
const std::string OutputIsInput = Expected::OutputIsInput;
const std::string WriteFailed = Expected::WriteFailed;
const std::string ReadFailed = Expected::ReadFailed;
const std::string NothingJoined = Expected::NothingJoined;
// Complete, but without the entries not found (NoFile): the end message names
// how many and the first.
const std::string Missed = "(missed)";
const std::string Typed = "typed by hand";

class FormTest : public testing::Test {
protected:
    TTempDir Dir;
    TFaultFiles Files;
    TJoinJob Job{Files};
    TFakeView View;
    TMainForm Form{View, Job, Files};

    std::string At(const std::string& Name) const { return Dir / Name; }

    TBytes Make(const std::string& Name, int64_t Size) {
        const TBytes bytes = Pattern(Size, static_cast<uint32_t>(std::hash<std::string>()(Name)));
        WriteFile(At(Name), bytes);
        return bytes;
    }

    // Count files named Stem0.mp4, Stem1.mp4... holding Bytes; their paths.
    std::vector<std::string> Copies(const std::string& Stem, size_t Count, const TBytes& Bytes) {
        std::vector<std::string> paths;
        for (size_t i = 0; i < Count; ++i) {
            paths.push_back(At(Stem + std::to_string(i) + ".mp4"));
            WriteFile(paths.back(), Bytes);
        }
        return paths;
    }

    // Lists the named files and starts a join into Output.
    void StartWith(const std::vector<std::string>& Names, const std::string& Output) {
        for (const std::string& name : Names)
            View.List.push_back(At(name));
        View.OutputAnswers.push_back(At(Output));
        ASSERT_EQ(Form.StartJoin(), TStartResult::Started);
    }

    // Ticks until Finished; returns the ticks taken, or -1 past Limit.
    int TickToEnd(int Limit = 1000) {
        for (int ticks = 1; ticks <= Limit; ++ticks)
            if (Form.Tick() == TStepResult::Finished)
                return ticks;
        return -1;
    }
};

// One press of Button2: the entries listed, whether a join already runs, the
// save dialog's answer, and what the press must leave: its result, the
// messages shown, Label3, Edit1 and whether Timer1 runs.
enum TWhen { Idle, WhileJoining };
constexpr const char* NoDialog = nullptr; // the save dialog must not open
constexpr const char* Cancel = "";        // the save dialog is cancelled
constexpr const char* AsTyped = nullptr;  // Edit1 keeps what was typed by hand
constexpr const char* Emptied = "";

struct TStartCase {
    const char* Name;
    std::vector<const char*> Entries;
    TWhen When;
    const char* Answer; // a file's name, NoDialog or Cancel
    TStartResult Result;
    std::vector<std::string> Messages;
    std::string Status;
    const char* Edit1; // a file's name, AsTyped or Emptied
    bool Timer;
};

using R = TStartResult;
// clang-format off
const TStartCase StartCases[] = {
    {"NoEntries",                     {},                               Idle,         NoDialog,                 R::TooFewEntries,  {NoFiles},       "",           AsTyped,   false},
    {"OneEntry",                      {"a.mp4"},                        Idle,         NoDialog,                 R::TooFewEntries,  {NoFiles},       "",           AsTyped,   false},
    {"Cancelled",                     {"a.mp4", "b.mp4"},               Idle,         Cancel,                   R::Cancelled,      {},              "",           AsTyped,   false},
    {"Started",                       {"a.mp4", "b.mp4"},               Idle,         "out.mp4",                R::Started,        {},              Joining,      "out.mp4", true},
    {"ExistingOutputReplaced",        {"a.mp4", "b.mp4"},               Idle,         "old.mp4",                R::Started,        {},              Joining,      "old.mp4", true},
    {"DuplicatesAndMissingEntries",   {"a.mp4", "a.mp4", "missing.mp4"}, Idle,        "out.mp4",                R::Started,        {},              Joining,      "out.mp4", true},
    {"WhileRunning",                  {"a.mp4", "b.mp4"},               WhileJoining, NoDialog,                 R::AlreadyRunning, {Joining},       Joining,      "run.mp4", true},
    {"CreateFails",                   {"a.mp4", "b.mp4"},               Idle,         "no-such-folder/out.mp4", R::CreateFailed,   {},              CreateFailedNoFolder, Emptied, false},
    {"OutputIsListedInput",           {"a.mp4", "b.mp4"},               Idle,         "a.mp4",                  R::OutputIsInput,  {OutputIsInput}, "",           AsTyped,   false},
    {"OutputIsInputSpelledOtherwise", {"a.mp4", "b.mp4"},               Idle,         "sub/../a.mp4",           R::OutputIsInput,  {OutputIsInput}, "",           AsTyped,   false},
    {"OutputIsHardLinkToInput",       {"a.mp4", "b.mp4"},               Idle,         "hard.mp4",               R::OutputIsInput,  {OutputIsInput}, "",           AsTyped,   false},
#ifndef _WIN32
    {"OutputIsSymlinkToInput",        {"a.mp4", "b.mp4"},               Idle,         "link.mp4",               R::OutputIsInput,  {OutputIsInput}, "",           AsTyped,   false},
#else
    {"OutputIsInputInOtherCase",      {"a.mp4", "b.mp4"},               Idle,         "A.MP4",                  R::OutputIsInput,  {OutputIsInput}, "",           AsTyped,   false},
#endif
    {"OutputIsListedMissingInput",    {"a.mp4", "missing.mp4"},         Idle,         "missing.mp4",            R::OutputIsInput,  {OutputIsInput}, "",           AsTyped,   false},
};
// clang-format on

void PrintTo(const TStartCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class StartTest : public FormTest, public testing::WithParamInterface<TStartCase> {};

TEST_P(StartTest, LeavesWhatTheCaseSays) {
    const TStartCase& c = GetParam();
    const TBytes a = Make("a.mp4", 5000);
    Make("b.mp4", 100);
    Make("old.mp4", 3 * Block);
    std::filesystem::create_directory(PathOf(At("sub")));
    std::filesystem::create_hard_link(PathOf(At("a.mp4")), PathOf(At("hard.mp4")));
#ifndef _WIN32
    std::filesystem::create_symlink(PathOf(At("a.mp4")), PathOf(At("link.mp4")));
#endif
    if (c.When == WhileJoining) {
        StartWith({"a.mp4", "b.mp4"}, "run.mp4");
        View.List.clear();
    }
    for (const char* name : c.Entries)
        View.List.push_back(At(name));
    if (c.When == Idle)
        View.Edit1 = Typed;
    if (c.Answer != NoDialog)
        View.OutputAnswers.push_back(*c.Answer == '\0' ? std::nullopt : std::optional(At(c.Answer)));

    EXPECT_EQ(Form.StartJoin(), c.Result);
    EXPECT_TRUE(View.OutputAnswers.empty()) << "the save dialog did not open";
    EXPECT_EQ(View.Messages, c.Messages);
    EXPECT_EQ(View.Label3, c.Status);
    EXPECT_EQ(View.Edit1, c.Edit1 == AsTyped ? Typed : *c.Edit1 == '\0' ? "" : At(c.Edit1));
    EXPECT_EQ(View.Timer, c.Timer);
    EXPECT_EQ(View.Joining, c.Timer);
    EXPECT_EQ(Job.Running(), c.Timer);
    // Sleep is held off only by a join that started, once.
    EXPECT_EQ(View.Awake, c.Timer);
    EXPECT_EQ(View.AwakeHolds, c.Timer ? 1 : 0);
    EXPECT_EQ(View.List.size(), c.Entries.size());
    EXPECT_EQ(ReadFile(At("a.mp4")), a);
    if (c.Result != TStartResult::Started && c.When == Idle) {
        EXPECT_FALSE(std::filesystem::exists(PathOf(At("missing.mp4"))));
    }
}

INSTANTIATE_TEST_SUITE_P(Form, StartTest, testing::ValuesIn(StartCases),
                         [](const testing::TestParamInfo<TStartCase>& Info) { return Info.param.Name; });

// Entries without a size of their own.
enum : int64_t {
    NoFile = -1,    // no such file
    Refused = -2,   // there, but plainly unreadable
    OpenFails = -3, // there and readable by the look of it, but failing to open
};

// A join from start to end: sizes of the entries (or NoFile, Refused,
// OpenFails), the read and write that fail, the ticks it takes (the last
// gets Finished), the end message and the bar shown with it.
struct TJoinCase {
    const char* Name;
    std::vector<int64_t> Sizes;
    int FailRead;
    int FailWrite;
    int Ticks;
    std::string Message;
    int PerMille;
};

const TJoinCase JoinCases[] = {
    {"BlocksAndRemainders", {2 * Block + 452, 100, Block + 40}, 0, 0, 3 + 1 + 2 + 1, Complete, 1000},
    {"FirstMissing", {NoFile, 500}, 0, 0, 3, Missed, 1000},
    {"SomeMissing", {300, NoFile, 200, NoFile, 100}, 0, 0, 6, Missed, 1000},
    {"NoneOpens", {NoFile, NoFile}, 0, 0, 3, NothingJoined, 1000},
    {"AllEmpty", {0, 0}, 0, 0, 3, NothingJoined, 1000},
    {"NoneOpensOneRefused", {NoFile, Refused}, 0, 0, 3, ReadFailed, 1000},
    {"UnreadableAddsNothing", {Refused, 300, 200}, 0, 0, 4, ReadFailed, 1000},
    {"FailingToOpenAddsNothing", {300, OpenFails, 200}, 0, 0, 4, ReadFailed, 323},
    {"ShortLaterInputs", {100, 40, 41, 0}, 0, 0, 5, Complete, 1000},
    {"EmptyFirstExactBlock", {0, Block, 50}, 0, 0, 1 + 2 + 1 + 1, Complete, 1000},
    {"ReadFails", {2 * Block + 1, 100}, 2, 0, 4, ReadFailed, 500},
    {"WriteFails", {2 * Block + 1, 100}, 0, 2, 5, WriteFailed, 500},
    {"BothFail", {2 * Block + 1, 100}, 2, 1, 4, WriteFailed, 0},
};

void PrintTo(const TJoinCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class JoinTest : public FormTest, public testing::WithParamInterface<TJoinCase> {};

TEST_P(JoinTest, RunsToItsEndReport) {
    const TJoinCase& c = GetParam();
    TBytes expected;
    std::string message = c.Message;
    const auto missed = std::count(c.Sizes.begin(), c.Sizes.end(), NoFile);
    for (size_t i = 0; i < c.Sizes.size(); ++i) {
        const std::string name = "seg" + std::to_string(i) + ".mp4";
        if (c.Message == Missed && message == Missed && c.Sizes[i] == NoFile)
            message = Expected::MissedBefore + std::to_string(missed) + Expected::MissedAfter + At(name);
        if (c.Sizes[i] >= 0)
            Append(expected, Make(name, c.Sizes[i]), expected.empty() ? 0 : Expected::Lead);
        if (c.Sizes[i] == Refused || c.Sizes[i] == OpenFails) {
            Make(name, 1000);
            (c.Sizes[i] == Refused ? Files.Unreadable : Files.FailOpen).insert(At(name));
        }
        View.List.push_back(At(name));
    }
    Files.FailRead = c.FailRead;
    Files.FailWrite = c.FailWrite;
    View.OutputAnswers.push_back(At("out.mp4"));
    ASSERT_EQ(Form.StartJoin(), TStartResult::Started);
    EXPECT_EQ(View.PerMille, 0);
    EXPECT_TRUE(View.Awake);
    EXPECT_EQ(View.AwakeWhy, Joining);

    EXPECT_EQ(TickToEnd(), c.Ticks);
    EXPECT_EQ(View.Messages, std::vector<std::string>{message});
    // Only a list joined whole ends as a success outside the window.
    ASSERT_EQ(View.Ends.size(), 1u);
    EXPECT_EQ(View.Ends[0].first, message != Complete);
    EXPECT_EQ(View.TimerAtMessage, std::vector<bool>{false});
    // Given back as the join ends: a message left up keeps nothing awake.
    EXPECT_EQ(View.AwakeAtMessage, std::vector<bool>{false});
    EXPECT_EQ(View.AwakeHolds, 1);
    EXPECT_EQ(View.ProgressAtMessage, std::vector<int>{c.PerMille});
    if (c.FailRead == 0 && c.FailWrite == 0) {
        EXPECT_EQ(ReadFile(At("out.mp4")), expected);
    }
    EXPECT_TRUE(View.List.empty());
    EXPECT_EQ(View.Label3, "");
    EXPECT_EQ(View.Edit1, At("out.mp4"));
    EXPECT_FALSE(View.Timer);
    EXPECT_FALSE(View.Joining);
    EXPECT_EQ(Files.Open, 0);
}

INSTANTIATE_TEST_SUITE_P(Form, JoinTest, testing::ValuesIn(JoinCases),
                         [](const testing::TestParamInfo<TJoinCase>& Info) { return Info.param.Name; });

// The output is emptied only once it is known to be none of the inputs: an
// input whose identity cannot be asked refuses an existing output, while a
// new output has nothing to lose.
TEST_F(FormTest, AnInputOfUnknownIdentityGuardsAnExistingOutput) {
    Make("a.mp4", 100);
    Make("b.mp4", 100);
    const TBytes old = Make("old.mp4", 300);
    Files.UnknownIdentity.insert(At("b.mp4"));
    View.List = {At("a.mp4"), At("b.mp4")};
    View.OutputAnswers = {At("old.mp4"), At("new.mp4")};
    EXPECT_EQ(Form.StartJoin(), TStartResult::OutputIsInput);
    EXPECT_EQ(View.Messages, std::vector<std::string>{OutputIsInput});
    EXPECT_EQ(ReadFile(At("old.mp4")), old);
    EXPECT_EQ(Form.StartJoin(), TStartResult::Started);
}

#ifndef _WIN32
// A path through a linked folder names what the link leads to: "lnk/../a"
// is the "a" beside the link's target, whatever its spelling says.
TEST_F(FormTest, OutputPathsAreComparedByWhatTheyName) {
    Make("a.mp4", 100);
    Make("b.mp4", 100);
    std::filesystem::create_directories(PathOf(At("far/deep")));
    std::filesystem::create_directory_symlink(PathOf(At("far/deep")), PathOf(At("lnk")));
    std::filesystem::create_directory_symlink(PathOf(At(".")), PathOf(At("far/deep/back")));
    const struct {
        const char* Output;
        TStartResult Result;
    } cases[] = {
        {"lnk/../a.mp4", TStartResult::Started},         // far/a.mp4, new
        {"lnk/back/a.mp4", TStartResult::OutputIsInput}, // a.mp4 itself
        {"lnk/../b.mp4", TStartResult::Started},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Output);
        View.List = {At("a.mp4"), At("b.mp4")};
        View.OutputAnswers = {At(c.Output)};
        EXPECT_EQ(Form.StartJoin(), c.Result);
        if (Job.Running())
            TickToEnd();
    }
    EXPECT_EQ(ReadFile(At("a.mp4")).size(), 100u);
    EXPECT_EQ(ReadFile(At("b.mp4")).size(), 100u);
}
#endif

// Button2 pressed mid-join is refused with a box that says a join runs. If
// the join ends while that box is up, the box is closed before the end
// message is shown, not left behind it.
TEST_F(FormTest, AStaleRefusalClosesBeforeTheEndMessage) {
    Make("a.mp4", 2 * Block);
    Make("b.mp4", 100);
    StartWith({"a.mp4", "b.mp4"}, "out.mp4");
    View.WhileMessageUp = [this] {
        EXPECT_EQ(TickToEnd(), 5);
        EXPECT_EQ(View.Messages, (std::vector<std::string>{Joining, "closed"}));
        EXPECT_FALSE(View.List.empty()) << "the end came before its message";
    };
    EXPECT_EQ(Form.StartJoin(), TStartResult::AlreadyRunning);
    EXPECT_EQ(View.Messages, (std::vector<std::string>{Joining, "closed", Complete}));
    EXPECT_EQ(View.TimerAtMessage.back(), false);
    EXPECT_TRUE(View.List.empty());
    EXPECT_EQ(View.Label3, "");
    EXPECT_FALSE(View.Joining);

    // A refusal the join outlives stays as it was, and the end comes later.
    StartWith({"a.mp4", "b.mp4"}, "out2.mp4");
    View.Messages.clear();
    View.WhileMessageUp = [this] { Form.Tick(); };
    EXPECT_EQ(Form.StartJoin(), TStartResult::AlreadyRunning);
    EXPECT_EQ(TickToEnd(), 4);
    EXPECT_EQ(View.Messages, (std::vector<std::string>{Joining, Complete}));
}

// Clearing mid-join lets the open input run out and ends the join there.
// Entries cut from it so, the end says it stopped and what the output holds,
// and shows as failed; the bar tells the share written. Cleared as the last
// entry runs, the join is whole.
TEST_F(FormTest, ClearingMidJoinStopsIt) {
    const TBytes a = Make("a.mp4", 2 * Block);
    const TBytes b = Make("b.mp4", 2 * Block);
    TBytes whole = a;
    Append(whole, b, Expected::Lead);
    const std::string stopped = Expected::StoppedBefore + std::string("1") + Expected::StoppedAfter;
    const struct {
        const char* Name;
        int EntriesTaken; // before Button3
        std::string Message;
        bool Failed;
        int PerMille;
        TBytes Output;
    } cases[] = {
        {"BeforeAnyEntry", 0, Expected::StoppedEmpty, true, 0, {}},
        {"InTheFirstEntry", 1, stopped, true, 500, a},
        {"InTheLastEntry", 2, Complete, false, 1000, whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        View.Messages.clear();
        View.ProgressAtMessage.clear();
        View.Ends.clear();
        StartWith({"a.mp4", "b.mp4"}, "out.mp4");
        EXPECT_EQ(Form.Progress().Expected(), 4 * Block - Expected::Lead);
        while (Job.NextIndex < c.EntriesTaken)
            Form.Tick();
        Form.ClearList();
        EXPECT_TRUE(View.List.empty());
        EXPECT_TRUE(Job.Running());
        EXPECT_GT(TickToEnd(), 0);
        EXPECT_EQ(View.Messages, std::vector<std::string>{c.Message});
        EXPECT_EQ(View.Ends, (std::vector<std::pair<bool, size_t>>{{c.Failed, 0}}));
        EXPECT_EQ(View.ProgressAtMessage, std::vector<int>{c.PerMille});
        EXPECT_EQ(ReadFile(At("out.mp4")), c.Output);
    }
    // The next join starts afresh: whole, it is complete.
    View.Messages.clear();
    StartWith({"a.mp4", "b.mp4"}, "out.mp4");
    TickToEnd();
    EXPECT_EQ(View.Messages, std::vector<std::string>{Complete});
}

// Files dropped mid-join are joined; a large drop goes in chunk by chunk,
// each shown in one append that grows the total once.
TEST_F(FormTest, ManyDroppedMidJoinGoInByChunks) {
    const TBytes a = Make("a.mp4", 2 * Block);
    const TBytes b = Make("b.mp4", 100);
    const TBytes c = Make("c.mp4", 500);
    StartWith({"a.mp4", "b.mp4"}, "out.mp4");
    Form.Tick();
    const int64_t before = Form.Progress().Expected();
    const int shownBefore = View.ProgressShown;
    const int appendsBefore = View.Appends;
    constexpr size_t Count = TMainForm::DropChunk * 5 / 2;
    std::vector<std::string> drop = Copies("c", Count, c);
    drop.push_back(At("missing.mp4"));
    Form.AddFiles(drop);
    EXPECT_EQ(View.Appends, appendsBefore + 1);
    EXPECT_EQ(View.ProgressShown, shownBefore + 1);
    EXPECT_EQ(View.List.size(), 2 + TMainForm::DropChunk);
    EXPECT_EQ(Form.Progress().Expected(), before + int64_t{TMainForm::DropChunk} * (500 - Expected::Lead));
    EXPECT_EQ(View.DropChunksScheduled, 1);
    Form.ContinueDrop();
    EXPECT_EQ(View.Appends, appendsBefore + 2);
    EXPECT_EQ(View.DropChunksScheduled, 2);
    Form.ContinueDrop();
    EXPECT_EQ(View.DropChunksScheduled, 2); // all in
    EXPECT_EQ(View.List.size(), 2 + Count + 1);
    EXPECT_EQ(View.List.back(), At("missing.mp4"));
    EXPECT_EQ(Form.Progress().Expected(), before + int64_t{Count} * (500 - Expected::Lead));

    TickToEnd(10000);
    TBytes expected = a;
    Append(expected, b, Expected::Lead);
    for (size_t i = 0; i < Count; ++i)
        Append(expected, c, Expected::Lead);
    EXPECT_EQ(ReadFile(At("out.mp4")), expected);
    EXPECT_EQ(View.ProgressAtMessage, std::vector<int>{1000});
}

// A start over more entries than one chunk of sizes asks the rest a chunk
// per call from the event loop before anything is created: meanwhile Label3
// says so, the bar shows nothing done and the list takes no edit. The join
// then starts knowing every size, so its bar tells the true share at once.
TEST_F(FormTest, ALongListIsSizedBeforeItsJoinStarts) {
    Make("a.mp4", 3 * Block);
    Make("t.mp4", 100);
    std::vector<std::string> names(3 * TMainForm::SizeChunk + 1, "t.mp4");
    names.front() = "a.mp4";
    const int64_t expected = 3 * Block + 3 * TMainForm::SizeChunk * (100 - Expected::Lead);
    for (const std::string& name : names)
        View.List.push_back(At(name));
    View.Edit1 = Typed;
    View.OutputAnswers.push_back(At("out.mp4"));

    EXPECT_EQ(Form.StartJoin(), TStartResult::Preparing);
    int calls = 0;
    while (!Job.Running() && calls < 100) {
        SCOPED_TRACE(calls);
        EXPECT_FALSE(std::filesystem::exists(PathOf(At("out.mp4"))));
        EXPECT_EQ(View.Label3, Expected::Preparing);
        EXPECT_EQ(View.Edit1, Typed);
        EXPECT_TRUE(View.Joining);
        EXPECT_EQ(View.PerMille, 0);
        EXPECT_FALSE(View.Timer);
        EXPECT_FALSE(Form.DeleteEntry(0));
        ASSERT_TRUE(View.RunScheduled(Form));
        ++calls;
    }
    // Four chunks checked against the output, four sized, then the start.
    EXPECT_EQ(calls, 9);
    EXPECT_EQ(View.RunAllScheduled(Form), 0);
    EXPECT_TRUE(Job.Running());
    EXPECT_EQ(View.Label3, Joining);
    EXPECT_EQ(View.Edit1, At("out.mp4"));
    EXPECT_EQ(Form.Progress().Expected(), expected);
    Form.Tick(); // a opens, and its first block
    EXPECT_EQ(View.PerMille, Block * 1000 / expected);
    Form.ClearList();
    EXPECT_GT(TickToEnd(), 0);
    EXPECT_EQ(View.ProgressAtMessage, std::vector<int>{static_cast<int>(3 * Block * 1000 / expected)});
}

// While a start is prepared, the other commands: Button3 gives it up with
// nothing created; a second Button2 is refused with the "please wait" box,
// which a refusal of the start closes before it shows; an entry dropped
// meanwhile is checked against the output as the listed ones were.
TEST_F(FormTest, APreparedStartMeetsTheOtherCommands) {
    Make("t.mp4", 100);
    const TBytes old = Make("old.mp4", 300);
    // Lists SizeChunk + 1 entries and presses Button2 onto Output.
    const auto prepare = [this](const std::string& Output) {
        View.List.assign(TMainForm::SizeChunk + 1, At("t.mp4"));
        View.Messages.clear();
        View.OutputAnswers.push_back(At(Output));
        EXPECT_EQ(Form.StartJoin(), TStartResult::Preparing);
    };

    prepare("new.mp4");
    Form.ClearList();
    View.RunAllScheduled(Form);
    EXPECT_TRUE(View.List.empty());
    EXPECT_FALSE(Job.Running());
    EXPECT_FALSE(View.Joining);
    EXPECT_EQ(View.Label3, "");
    EXPECT_EQ(View.Messages, std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(PathOf(At("new.mp4"))));
    EXPECT_TRUE(Form.ListEditable());

    TVolumeRoom room;
    room.Free = 1000;
    Files.Room = room;
    prepare("new.mp4");
    View.WhileMessageUp = [this] { View.RunAllScheduled(Form); };
    EXPECT_EQ(Form.StartJoin(), TStartResult::AlreadyRunning);
    ASSERT_EQ(View.Messages.size(), 3u);
    EXPECT_EQ(View.Messages[0], Joining);
    EXPECT_EQ(View.Messages[1], "closed");
    EXPECT_EQ(View.Messages[2].rfind(Expected::NoRoom, 0), 0u) << View.Messages[2];
    EXPECT_FALSE(View.Joining);
    EXPECT_EQ(View.List.size(), TMainForm::SizeChunk + 1u);

    Files.Room.reset();
    prepare("new.mp4");
    View.WhileMessageUp = [this] { View.RunAllScheduled(Form); };
    EXPECT_EQ(Form.StartJoin(), TStartResult::AlreadyRunning);
    EXPECT_EQ(View.Messages, std::vector<std::string>{Joining});
    EXPECT_TRUE(Job.Running());
    EXPECT_GT(TickToEnd(100000), 0);

    prepare("old.mp4");
    Form.AddFiles({At("old.mp4")});
    View.RunAllScheduled(Form);
    EXPECT_EQ(View.Messages, std::vector<std::string>{OutputIsInput});
    EXPECT_FALSE(Job.Running());
    EXPECT_EQ(View.List.back(), At("old.mp4"));
    EXPECT_EQ(ReadFile(At("old.mp4")), old);
}

// A drop's names are read and put in order a run at a time, so the drop
// itself reads one run; what goes in is the natural order of the whole.
TEST_F(FormTest, ALargeDropIsOrderedARunAtATime) {
    class TCountedNames : public TDroppedNames {
    public:
        TCountedNames(std::vector<std::string> Names, size_t& Read) : Names(std::move(Names)), Read(Read) {}
        size_t Count() const override { return Names.size(); }
        std::string Path(size_t Index) override {
            ++Read;
            return Names.at(Index);
        }

    private:
        std::vector<std::string> Names;
        size_t& Read;
    };
    constexpr size_t Count = 2 * TMainForm::SortRun + 7;
    std::vector<std::string> names;
    for (size_t i = 0; i < Count; ++i)
        names.push_back(At("seg" + std::to_string(i * 7919 % Count) + ".mp4"));
    size_t read = 0;
    Form.AddDroppedNames(std::make_unique<TCountedNames>(names, read));
    EXPECT_EQ(read, TMainForm::SortRun);
    EXPECT_TRUE(View.List.empty());
    for (int ran = 0; ran < View.DropChunksScheduled; ++ran)
        Form.ContinueDrop();
    NaturalSort(names);
    EXPECT_EQ(View.List, names);
}

// Every other command first takes in what a drop still has waiting, so
// order holds and a join never ends or starts short of it; Button3 clears it
// with the list.
TEST_F(FormTest, CommandsTakeInTheRestOfADropFirst) {
    std::filesystem::create_directory(PathOf(At("d")));
    const TBytes a = Make("a.mp4", 100);
    const TBytes z = Make("z.mp4", 100);
    const std::vector<std::string> twoChunks = Copies("a", 2 * TMainForm::DropChunk, a);

    Form.AddFiles(twoChunks);
    Form.AppendFile(At("z.mp4"));
    EXPECT_EQ(View.List.size(), twoChunks.size() + 1);
    EXPECT_EQ(View.List.back(), At("z.mp4"));

    Form.ClearList();
    Form.AddFiles(twoChunks);
    Form.ClearList();
    Form.ContinueDrop();
    EXPECT_TRUE(View.List.empty());

    Form.AddFiles(twoChunks);
    View.OutputAnswers.push_back(At("out.mp4"));
    ASSERT_EQ(Form.StartJoin(), TStartResult::Started);
    EXPECT_EQ(View.List.size(), twoChunks.size());
    Form.ClearList();
    EXPECT_GT(TickToEnd(), 0);

    // Dropped as the join is about to end: a chunk of folders alone must not
    // let it end before z.mp4 is in.
    View.List = {At("a.mp4")};
    View.OutputAnswers.push_back(At("out.mp4"));
    View.List.push_back(At("a.mp4"));
    ASSERT_EQ(Form.StartJoin(), TStartResult::Started);
    for (int i = 0; i < 100 && !(Job.SourceHandle == -1 && Job.NextIndex == 2); ++i)
        Form.Tick();
    std::vector<std::string> drop(2 * TMainForm::DropChunk, At("d"));
    drop.push_back(At("z.mp4"));
    Form.AddFiles(drop);
    EXPECT_EQ(View.List.size(), 2u);
    EXPECT_GT(TickToEnd(), 0);
    TBytes expected = a;
    Append(expected, a, Expected::Lead);
    Append(expected, z, Expected::Lead);
    EXPECT_EQ(ReadFile(At("out.mp4")), expected);
}

// Ticks go on while the open dialog is up; a path chosen after the join
// ended lands in the emptied list.
TEST_F(FormTest, AddingWhileTheDialogOutlivesTheJoin) {
    Make("a.mp4", 10);
    Make("b.mp4", 10);
    StartWith({"a.mp4", "b.mp4"}, "out.mp4");
    View.WhileDialogUp = [this] { TickToEnd(); };
    View.InputAnswers.push_back(At("c.mp4"));
    Form.AddFile();
    EXPECT_EQ(View.Messages, std::vector<std::string>{Complete});
    EXPECT_EQ(View.List, std::vector<std::string>{At("c.mp4")});
    EXPECT_FALSE(View.Joining);

    View.WhileDialogUp = nullptr;
    View.InputAnswers.push_back(std::nullopt);
    Form.AddFile();
    EXPECT_EQ(View.List.size(), 1u);
}

// Each dialog opens on the path chosen in it last; a cancel forgets
// nothing. Before any choice the open dialog opens where it would by itself
// and the save dialog in the first entry's folder.
TEST_F(FormTest, WhereTheDialogsOpen) {
    View.InputAnswers = {std::string("/in/a.mp4"), std::nullopt, std::string("/in/b.mp4")};
    for (int i = 0; i < 3; ++i)
        Form.AddFile();
    EXPECT_EQ(View.InputOpenedOn, (std::vector<std::string>{"", "/in/a.mp4", "/in/a.mp4"}));

    View.List = {"/first/seg1.mp4", "/second/seg2.mp4"};
    View.OutputAnswers = {std::nullopt, At("out.mp4"), std::nullopt};
    Form.StartJoin();
    Form.StartJoin();
    TickToEnd();
    View.List = {"/first/seg1.mp4", "/second/seg2.mp4"};
    Form.StartJoin();
    EXPECT_EQ(View.OutputOpenedOn, (std::vector<std::string>{"/first/", "/first/", At("out.mp4")}));
}

// A path typed into Edit1 is where the save dialog opens, so that accepting
// the dialog as it comes keeps it: relative to the folder it would open in
// otherwise, a folder opened as such, a missing folder's name kept alone.
// Only the dialog's answer is joined into; a cancel leaves the typed path.
TEST_F(FormTest, TheSaveDialogOpensOnTheTypedPath) {
#ifdef _WIN32
    const std::string separator = "\\";
#else
    const std::string separator = "/";
#endif
    std::filesystem::create_directory(PathOf(At("sub")));
    Make("a.mp4", 100);
    Make("b.mp4", 100);
    const std::pair<std::string, std::string> cases[] = {
        {"", FolderOf(At("a.mp4"))},
        {At("sub/typed.mp4"), At("sub/typed.mp4")},
        {"typed.mp4", At("typed.mp4")},
        {"sub/typed.mp4", At("sub/typed.mp4")},
        {At("sub"), At("sub") + separator},
        {At("sub") + separator, At("sub") + separator},
        {At("nowhere/typed.mp4"), At("typed.mp4")},
    };
    for (const auto& [typed, opensOn] : cases) {
        View.List = {At("a.mp4"), At("b.mp4")};
        View.Edit1 = typed;
        View.OutputOpenedOn.clear();
        View.OutputAnswers.push_back(std::nullopt);
        EXPECT_EQ(Form.StartJoin(), TStartResult::Cancelled);
        EXPECT_EQ(View.OutputOpenedOn, std::vector<std::string>{opensOn}) << typed;
        EXPECT_EQ(View.Edit1, typed);
    }
    // The answer replaces what was typed, and is what the join writes.
    View.Edit1 = At("sub/typed.mp4");
    View.OutputAnswers.push_back(At("answer.mp4"));
    EXPECT_EQ(Form.StartJoin(), TStartResult::Started);
    EXPECT_EQ(View.Edit1, At("answer.mp4"));
    TickToEnd();
    EXPECT_TRUE(std::filesystem::exists(PathOf(At("answer.mp4"))));
    EXPECT_FALSE(std::filesystem::exists(PathOf(At("sub/typed.mp4"))));
    // Next time the dialog opens on the path the last join wrote.
    View.List = {At("a.mp4"), At("b.mp4")};
    View.OutputOpenedOn.clear();
    View.OutputAnswers.push_back(std::nullopt);
    Form.StartJoin();
    EXPECT_EQ(View.OutputOpenedOn, std::vector<std::string>{At("answer.mp4")});
}

// The one layout table both views and their tests read: the window at
// (192, 107), 611 x 414 outside, and every control in its place, at 96 dpi.
TEST(Layout, PlacesAt96Dpi) {
    const auto same = [](const TPlace& A, const TPlace& B) {
        return A.Left == B.Left && A.Top == B.Top && A.Width == B.Width && A.Height == B.Height;
    };
    EXPECT_TRUE(same(Layout::Form, {192, 107, 611, 414}));
    EXPECT_TRUE(same(Layout::ListBox1, {13, 16, 580, 185}));
    EXPECT_TRUE(same(Layout::Button1, {16, 216, 129, 33}));
    EXPECT_TRUE(same(Layout::Button2, {488, 320, 105, 33}));
    EXPECT_TRUE(same(Layout::Edit1, {96, 323, 377, 28}));
    EXPECT_TRUE(same(Layout::Button3, {488, 208, 105, 33}));
    EXPECT_TRUE(same(Layout::Label1, {192, 216, 281, 73}));
    EXPECT_TRUE(same(Layout::Label2, {16, 330, 73, 17}));
    EXPECT_TRUE(same(Layout::Label3, {96, 362, 377, 17}));
    EXPECT_EQ(Layout::ListItemHeight, 13);
    using T = Layout::TTabStop;
    const T order[] = {T::ListBox1, T::Button1, T::Button2, T::Edit1, T::Button3};
    EXPECT_TRUE(std::equal(std::begin(order), std::end(order), std::begin(Layout::TabOrder),
                           std::end(Layout::TabOrder)));
}

// Dropped files after the entries already listed, in natural order, in one
// append; a drop of empty folders alone adds nothing.
TEST_F(FormTest, DroppedFilesInNaturalOrder) {
    std::filesystem::create_directory(PathOf(At("folder")));
    View.List = {At("first.mp4")};
    Form.AddFiles({At("seg10.mp4"), At("folder"), At("seg2.mp4"), At("Seg1.mp4")});
    EXPECT_EQ(View.List,
              (std::vector<std::string>{At("first.mp4"), At("Seg1.mp4"), At("seg2.mp4"), At("seg10.mp4")}));
    EXPECT_EQ(View.Appends, 1);
    Form.AddFiles({At("folder")});
    Form.AddFiles({});
    EXPECT_EQ(View.Appends, 1);
}

#ifdef _WIN32
// The window's wildcard arguments go in as a drop of their matches; one
// whose folder cannot be listed is left out, and a message says why.
TEST_F(FormTest, WildcardArgumentInAFolderThatCannotBeListed) {
    std::filesystem::create_directory(PathOf(At("locked")));
    Make("seg10.mp4", 100);
    Make("seg2.mp4", 100);
    Files.Unlistable.insert(At("locked"));
    Files.FaultError = ERROR_ACCESS_DENIED;
    const std::string locked = At("locked") + "\\*.mp4";
    Form.OpenArguments({At("seg*.mp4"), locked});
    EXPECT_EQ(View.List, (std::vector<std::string>{At("seg2.mp4"), At("seg10.mp4")}));
    EXPECT_EQ(View.Messages, std::vector<std::string>{"无法读取文件夹: " + locked + "\n没有访问权限"});
}
#endif

// What a drop takes: a folder stands for its segments in its place; a drop
// holding a segment, dropped or found in a folder, takes its segments alone;
// a drop with none takes every file. Each row is dropped while idle and
// again mid-join, where the form asks for sizes before folders.
TEST_F(FormTest, DropTable) {
    for (const char* name : {"seg1.mp4",      "seg1.jpg",   "seg1.THM",    "seg2.mp4",    "a.jpg",
                             "b.txt",         "readme.txt", "d/seg10.mp4", "d/seg2.mp4",  "d/seg1.mp4",
                             "m/.hidden.mp4", "m/A.MP4",    "m/b.mp4",     "m/notes.txt", "m/sub/c.mp4",
                             "p/x.jpg",       "big1.mp4",   "big2.mp4",    "al/seg1.mp4", "al/seg2.mp4"}) {
        std::filesystem::create_directories(PathOf(At(name)).parent_path());
        Make(name, std::string(name).rfind("big", 0) == 0 ? 4 * Block : 100);
    }
    std::filesystem::create_directory(PathOf(At("e")));
#ifndef _WIN32
    std::filesystem::create_hard_link(PathOf(At("seg1.mp4")), PathOf(At("hard.mp4")));
    std::filesystem::create_symlink(PathOf(At("seg2.mp4")), PathOf(At("link.mp4")));
    std::filesystem::create_symlink("seg2.mp4", PathOf(At("al/latest.mp4")));
#endif
    const auto in = [this](const char* Folder, const char* Name) {
        return (PathOf(At(Folder)) / Name).u8string();
    };
    const struct {
        const char* Name;
        std::vector<std::string> Dropped;
        std::vector<std::string> Listed;
    } cases[] = {
        {"Folder", {At("d")}, {in("d", "seg1.mp4"), in("d", "seg2.mp4"), in("d", "seg10.mp4")}},
        {"FolderHiddenAndUpperCase", {At("m")}, {in("m", "A.MP4"), in("m", "b.mp4")}},
        {"SideFiles",
         {At("seg2.mp4"), At("seg1.THM"), At("seg1.jpg"), At("seg1.mp4")},
         {At("seg1.mp4"), At("seg2.mp4")}},
        {"NoSegments",
         {At("b.txt"), At("e"), At("a.jpg"), At("gone.txt")},
         {At("a.jpg"), At("b.txt"), At("gone.txt")}},
        {"FolderBesideSideFile",
         {At("readme.txt"), At("d")},
         {in("d", "seg1.mp4"), in("d", "seg2.mp4"), in("d", "seg10.mp4")}},
        {"FolderWithoutSegments", {At("p"), At("a.jpg")}, {At("a.jpg")}},
        {"FolderInItsPlace",
         {At("seg2.mp4"), At("d"), At("seg1.mp4")},
         {in("d", "seg1.mp4"), in("d", "seg2.mp4"), in("d", "seg10.mp4"), At("seg1.mp4"), At("seg2.mp4")}},
        // A file reached twice goes in once, at its first place.
        {"FolderAndOneOfItsFiles",
         {in("d", "seg2.mp4"), At("d")},
         {in("d", "seg1.mp4"), in("d", "seg2.mp4"), in("d", "seg10.mp4")}},
        {"TwoSpellings", {At("seg1.mp4"), At("./seg1.mp4"), At("d/../seg1.mp4")}, {At("./seg1.mp4")}},
#ifndef _WIN32
        {"HardLinkAndSymlink",
         {At("seg1.mp4"), At("hard.mp4"), At("link.mp4"), At("seg2.mp4")},
         {At("hard.mp4"), At("link.mp4")}},
        // A folder's alias of its newest segment sorts first, but the
        // segment keeps its place.
        {"FolderWithAlias", {At("al")}, {in("al", "seg1.mp4"), in("al", "seg2.mp4")}},
#endif
    };
    for (const bool midJoin : {false, true}) {
        if (midJoin)
            StartWith({"big1.mp4", "big2.mp4"}, "out.mp4");
        const size_t listed = View.List.size();
        for (const auto& c : cases) {
            Form.AddFiles(c.Dropped);
            EXPECT_EQ(std::vector<std::string>(View.List.begin() + static_cast<std::ptrdiff_t>(listed),
                                               View.List.end()),
                      c.Listed)
                << c.Name << (midJoin ? " mid-join" : "");
            View.List.resize(listed);
        }
    }
    EXPECT_EQ(View.DropChunksScheduled, 0);
    // Separate drops may list a file again.
    Form.AddFiles({At("seg1.mp4")});
    Form.AddFiles({At("./seg1.mp4")});
    EXPECT_EQ(View.List.size(), 4u); // big1, big2 and the two
}

// Over chunks: files kept back while no segment was seen are left out once
// one turns up, and a large drop without any goes in whole and in order.
TEST_F(FormTest, DropWithoutSegmentsOverChunks) {
    // Each chunk asked for runs, as the event loop would run it.
    const auto drop = [this](const std::vector<std::string>& Paths) {
        int ran = View.DropChunksScheduled;
        Form.AddFiles(Paths);
        while (ran < View.DropChunksScheduled) {
            ++ran;
            Form.ContinueDrop();
        }
    };
    std::vector<std::string> sideFiles;
    for (size_t i = 0; i <= TMainForm::DropChunk; ++i)
        sideFiles.push_back(At("x" + std::to_string(i) + ".jpg"));
    std::vector<std::string> withSegment = sideFiles;
    withSegment.push_back(At("z.mp4"));
    drop(withSegment);
    EXPECT_EQ(View.List, std::vector<std::string>{At("z.mp4")});
    EXPECT_EQ(View.DropChunksScheduled, 1);

    // A file met in an earlier chunk of the same drop is not listed again.
    View.List.clear();
    std::vector<std::string> segments;
    for (size_t i = 0; i <= TMainForm::DropChunk; ++i)
        segments.push_back(At("s" + std::to_string(i) + ".mp4"));
    for (const std::string& path : segments)
        WriteFile(path, {});
    std::filesystem::create_directory(PathOf(At("t")));
    std::vector<std::string> withRepeat = segments;
    withRepeat.push_back(At("t/../s0.mp4")); // after them all in natural order
    drop(withRepeat);
    NaturalSort(segments);
    EXPECT_EQ(View.List, segments);

    View.List.clear();
    View.Appends = 0;
    std::vector<std::string> many = sideFiles;
    many.insert(many.end(), sideFiles.begin(), sideFiles.end());
    drop(many);
    NaturalSort(many);
    EXPECT_EQ(View.List, many);
    EXPECT_EQ(View.Appends, 3);
}

// Delete and moving entries by hand work while idle and are refused while
// a join reads the list.
// Which keys edit the list, and which entry is selected after, is decided
// here, once, for both views.
TEST_F(FormTest, ListKeys) {
    const struct {
        TListKey Key;
        bool Control, ShiftOrAlt;
        int Selected;
        bool Taken;
        std::vector<std::string> After;
        int SelectedAfter; // -1: the form selected nothing
    } cases[] = {
        {TListKey::Delete, false, false, 1, true, {"a", "c"}, 1},
        {TListKey::Delete, false, false, 2, true, {"a", "b"}, 1}, // the last: the new last
        {TListKey::Delete, false, false, -1, true, {"a", "b", "c"}, -1},
        {TListKey::Delete, true, false, 1, false, {"a", "b", "c"}, -1},
        {TListKey::Down, true, false, 0, true, {"b", "a", "c"}, 1},
        {TListKey::Up, true, false, 2, true, {"a", "c", "b"}, 1},
        {TListKey::Up, true, false, 0, true, {"a", "b", "c"}, -1}, // at the top already
        {TListKey::Down, false, false, 0, false, {"a", "b", "c"}, -1},
        {TListKey::Down, true, true, 0, false, {"a", "b", "c"}, -1},
        {TListKey::Other, true, false, 0, false, {"a", "b", "c"}, -1},
    };
    for (const auto& c : cases) {
        View.List = {"a", "b", "c"};
        View.Selected = -1;
        EXPECT_EQ(Form.ListKeyPressed(c.Key, c.Control, c.ShiftOrAlt, c.Selected), c.Taken);
        EXPECT_EQ(View.List, c.After);
        EXPECT_EQ(View.Selected, c.SelectedAfter);
    }
}

// Delete pressed again and again, each time on what the last one selected,
// empties the list from there to its end, then upwards; the last entry gone,
// nothing is selected.
TEST_F(FormTest, RepeatedDeleteWalksTheList) {
    View.List = {"a", "b", "c", "d"};
    const std::vector<std::vector<std::string>> after = {{"a", "c", "d"}, {"a", "d"}, {"a"}, {}};
    int selected = 1;
    for (const std::vector<std::string>& list : after) {
        View.Selected = -1;
        Form.ListKeyPressed(TListKey::Delete, false, false, selected);
        EXPECT_EQ(View.List, list);
        selected = View.Selected;
    }
    EXPECT_EQ(selected, -1);
}

// The end out of sight calls the user back, before its message; in front
// it does not. Either way the end state comes first.
TEST_F(FormTest, AttentionOnlyForAnEndOutOfSight) {
    Make("a.mp4", 100);
    Make("b.mp4", 100);
    for (const bool front : {true, false}) {
        View.Front = front;
        View.Ends.clear();
        View.Attentions = 0;
        StartWith({"a.mp4", "b.mp4"}, "out.mp4");
        View.WhileMessageUp = [this] { EXPECT_EQ(View.Ends.size(), 1u); };
        TickToEnd();
        EXPECT_EQ(View.Attentions, front ? 0 : 1);
        EXPECT_EQ(View.Ends, (std::vector<std::pair<bool, size_t>>{{false, View.Messages.size() - 1}}));
    }
}

// Closed mid-join, the window stops its timer and holds neither sleep nor
// the taskbar; closed idle, it has nothing to give back.
TEST_F(FormTest, ClosingGivesBackWhatAJoinHeld) {
    Make("a.mp4", 3 * Block);
    Make("b.mp4", 100);
    Form.WindowClosed();
    EXPECT_EQ(View.ProgressShown, 0);
    StartWith({"a.mp4", "b.mp4"}, "out.mp4");
    Form.Tick();
    Form.WindowClosed();
    EXPECT_FALSE(View.Timer);
    EXPECT_FALSE(View.Awake);
    EXPECT_FALSE(View.Joining);
}

TEST_F(FormTest, EditingOnlyWhileIdle) {
    Make("a.mp4", 10);
    Make("b.mp4", 10);
    View.List = {At("a.mp4"), At("x.mp4"), At("b.mp4")};
    EXPECT_TRUE(Form.ListEditable());
    EXPECT_TRUE(Form.MoveEntry(2, 0));
    EXPECT_EQ(View.List, (std::vector<std::string>{At("b.mp4"), At("a.mp4"), At("x.mp4")}));
    EXPECT_TRUE(Form.DeleteEntry(2));
    EXPECT_FALSE(Form.DeleteEntry(2));
    EXPECT_FALSE(Form.DeleteEntry(-1));
    EXPECT_FALSE(Form.MoveEntry(0, 2));
    // Dropped on an entry it takes its place; below the last, the end.
    View.List = {"a", "b", "c"};
    EXPECT_TRUE(Form.DropEntry(0, TMainForm::BelowLastEntry));
    EXPECT_EQ(View.List, (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_TRUE(Form.DropEntry(2, 1));
    EXPECT_EQ(View.List, (std::vector<std::string>{"b", "a", "c"}));
    View.List = {At("b.mp4"), At("a.mp4")};

    View.OutputAnswers.push_back(At("out.mp4"));
    ASSERT_EQ(Form.StartJoin(), TStartResult::Started);
    EXPECT_FALSE(Form.ListEditable());
    EXPECT_FALSE(Form.DeleteEntry(0));
    EXPECT_FALSE(Form.MoveEntry(1, 0));
    EXPECT_FALSE(Form.DropEntry(0, TMainForm::BelowLastEntry));
    EXPECT_EQ(View.List, (std::vector<std::string>{At("b.mp4"), At("a.mp4")}));
    TickToEnd();
    EXPECT_TRUE(Form.ListEditable());
}

} // namespace
