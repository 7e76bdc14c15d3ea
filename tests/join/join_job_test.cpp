// The job's call-by-call behaviour, its live reading of the list, and what it
// does with its files over its life.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "fault_files.h"
#include "test_files.h"

namespace {

// Row sizes below are written relative to the block, so the boundary cases hold for any block size
// above 500 bytes. The rows with a 500-byte input expect it copied and closed in a single call,
// which takes a read shorter than a block.
constexpr int64_t Block = TJoinJob::BlockSize;
constexpr TStepResult C = TStepResult::Continue;
constexpr TStepResult F = TStepResult::Finished;

// What one call must do, as seen from outside.
struct TCall {
    TStepResult Result;
    // Zero is a normal outcome: the call may have met a missing or empty entry, read only the end
    // of an input whose length was a whole number of blocks, or found the list used up.
    int64_t Wrote; // growth of the output file in this call
    bool InputOpen;
    // The job's index after the call. It moves when an entry is taken, even a missing or empty
    // one, and stays put while later blocks of the same input are copied and on the finishing
    // call.
    int32_t NextIndex;
    // Turns true with the first byte that reaches the output and stays true. Entries taken while
    // it is false are copied from byte 0; entries taken afterwards lose their first 40 bytes.
    bool DataWritten;
};

// A list entry: a file of Size bytes, or a missing file when Size < 0.
// Entries with the same Id are the same file.
struct TEntry {
    int Id;
    int64_t Size;
};

// A part of the expected output: file Id from byte Offset to its end.
struct TPiece {
    int Id;
    // 0 for the first input that gives any data, 40 for each one after it.
    size_t Offset;
};

struct TTraceCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits only, as GoogleTest requires of parameter names.
    const char* Name;
    std::vector<TEntry> Entries;
    std::vector<TCall> Calls;
    // Inputs that add nothing are left out here: in LaterInputsOf40And41Bytes, file 1 has no bytes
    // left after its first 40, and file 2 gives just one.
    std::vector<TPiece> Output;
};

// A full block leaves the input open, because more may follow; a shorter read closes it in the
// same call. So 2 * Block + 452 bytes take three calls (Block, Block, 452), while exactly Block
// bytes take two, the second writing nothing. A later input of Block + 40 bytes likewise has
// exactly one block left after the 40 are dropped, and needs the extra empty read too.
const TTraceCase TraceCases[] = {
    {"TwoBlocksAndTailThenShort",
     {{0, 2 * Block + 452}, {1, 100}},
     {{C, Block, true, 1, true},
      {C, Block, true, 1, true},
      {C, 452, false, 1, true},
      {C, 60, false, 2, true},
      {F, 0, false, 2, true}},
     {{0, 0}, {1, 40}}},
    {"ExactBlockEndsWithEmptyRead",
     {{0, Block}, {1, 50}},
     {{C, Block, true, 1, true}, {C, 0, false, 1, true}, {C, 10, false, 2, true}, {F, 0, false, 2, true}},
     {{0, 0}, {1, 40}}},
    {"FirstMissingSecondCopiedWhole",
     {{0, -1}, {1, 500}},
     {{C, 0, false, 1, false}, {C, 500, false, 2, true}, {F, 0, false, 2, true}},
     {{1, 0}}},
    {"FirstEmptySecondCopiedWhole",
     {{0, 0}, {1, 500}, {2, 100}},
     {{C, 0, false, 1, false}, {C, 500, false, 2, true}, {C, 60, false, 3, true}, {F, 0, false, 3, true}},
     {{1, 0}, {2, 40}}},
    {"BothMissingLeaveEmptyOutput",
     {{0, -1}, {1, -1}},
     {{C, 0, false, 1, false}, {C, 0, false, 2, false}, {F, 0, false, 2, false}},
     {}},
    {"LaterInputsOf40And41Bytes",
     {{0, 100}, {1, 40}, {2, 41}},
     {{C, 100, false, 1, true}, {C, 0, false, 2, true}, {C, 1, false, 3, true}, {F, 0, false, 3, true}},
     {{0, 0}, {2, 40}}},
    {"SamePathTwice",
     {{0, 100}, {0, 100}},
     {{C, 100, false, 1, true}, {C, 60, false, 2, true}, {F, 0, false, 2, true}},
     {{0, 0}, {0, 40}}},
    {"LaterInputOfExactlyBlockPlus40",
     {{0, 10}, {1, Block + 40}},
     {{C, 10, false, 1, true}, {C, Block, true, 2, true}, {C, 0, false, 2, true}, {F, 0, false, 2, true}},
     {{0, 0}, {1, 40}}},
};

// GoogleTest finds this by argument-dependent lookup and uses it wherever it prints the parameter.
// Without it a failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const TTraceCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// Carries no state of its own; both parameterized tests below run once for each row of TraceCases.
class TraceTest : public testing::TestWithParam<TTraceCase> {};

// Writes the case's files into Dir, each once, and lists its entries.
TVectorList MakeEntries(const TTraceCase& Case, const TTempDir& Dir, std::map<int, TBytes>& Contents) {
    TVectorList list;
    for (const TEntry& e : Case.Entries) {
        const std::string path = Dir / ("in" + std::to_string(e.Id) + ".mp4");
        // The first entry with an Id that has a size decides the file's contents. A repeated Id
        // writes nothing again, so SamePathTwice lists one file twice. A missing entry creates no
        // file, yet its path is still listed below.
        if (e.Size >= 0 && !Contents.count(e.Id)) {
            Contents[e.Id] = Pattern(e.Size, static_cast<uint32_t>(e.Id + 1));
            WriteFile(path, Contents[e.Id]);
        }
        list.Items.push_back(path);
    }
    return list;
}

// Drives the job one Step at a time and compares what shows from outside after each call, then the
// whole output. The row must end with the Finished call, since the checks after the loop expect
// the output to be closed.
TEST_P(TraceTest, EachCallMatchesAndOutputIsTheJoin) {
    const TTraceCase& tc = GetParam();
    TTempDir dir;
    std::map<int, TBytes> contents;
    const TVectorList list = MakeEntries(tc, dir, contents);
    const std::string out = dir / "out.mp4";
    auto job = std::make_unique<TJoinJob>();
    ASSERT_TRUE(job->Start(out, TMissingEntry::Skipped));

    for (size_t i = 0; i < tc.Calls.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i + 1));
        const TCall& want = tc.Calls[i];
        // Measured on the file itself, not taken from the job's counters, so bytes the job held
        // back for a later call would show up as a mismatch here.
        const int64_t before = SizeOf(out);
        EXPECT_EQ(job->Step(list), want.Result);
        EXPECT_EQ(SizeOf(out) - before, want.Wrote);
        EXPECT_EQ(job->SourceHandle != -1, want.InputOpen);
        EXPECT_EQ(job->NextIndex, want.NextIndex);
        EXPECT_EQ(job->DataWritten, want.DataWritten);
    }
    EXPECT_EQ(job->OutputHandle, -1);
    // Missing entries are no failure when the job is started with TMissingEntry::Skipped, so this
    // holds for the rows with missing files as well.
    EXPECT_FALSE(job->ReadFailed);
    EXPECT_FALSE(job->WriteFailed);
    EXPECT_FALSE(job->OutputLost);

    TBytes expected;
    // The at() call throws if a row's Output names an Id that was never written, so a mistake in
    // the table cannot pass as an empty piece.
    for (const TPiece& p : tc.Output)
        Append(expected, contents.at(p.Id), p.Offset);
    EXPECT_EQ(job->BytesWritten, static_cast<int64_t>(expected.size()));
    EXPECT_TRUE(ReadFile(out) == expected) << "output differs from the expected join";
    for (const auto& [id, bytes] : contents)
        EXPECT_TRUE(ReadFile(dir / ("in" + std::to_string(id) + ".mp4")) == bytes)
            << "input " << id << " changed";
}

// The same joins in pieces, as the command line runs them: copied inside
// the system, in pieces smaller and larger than a block, with the same
// result, flags and reports of what became of each entry.
TEST_P(TraceTest, PiecesJoinTheSame) {
    const TTraceCase& tc = GetParam();
    TTempDir dir;
    std::map<int, TBytes> contents;
    const TVectorList list = MakeEntries(tc, dir, contents);
    TBytes expected;
    for (const TPiece& p : tc.Output)
        Append(expected, contents.at(p.Id), p.Offset);
    // 7 bytes is less than the 40 dropped from later inputs, so the drop cannot hang on the piece
    // size; Block / 3 splits blocks; 64 * Block is more than the largest input in the table. The
    // same output path is used each round, so Start must also empty what the last round left.
    for (const int64_t piece : {int64_t{7}, Block / 3, 64 * Block}) {
        SCOPED_TRACE("piece " + std::to_string(piece));
        const std::string out = dir / "out.mp4";
        auto pieces = std::make_unique<TJoinJob>();
        auto blocks = std::make_unique<TJoinJob>();
        ASSERT_TRUE(pieces->Start(out, TMissingEntry::Skipped));
        std::vector<TEntryResult> byPieces, byBlocks;
        // The number of calls differs with the piece size, so only the calls that took an entry
        // are recorded: one result per list entry, whatever the number of pieces.
        while (pieces->StepPiece(list, piece) == TStepResult::Continue)
            if (pieces->LastStep.Kind == TStepKind::EntryTaken)
                byPieces.push_back(pieces->LastStep.Entry);
        EXPECT_FALSE(pieces->ReadFailed || pieces->WriteFailed || pieces->OutputLost);
        EXPECT_EQ(pieces->BytesWritten, static_cast<int64_t>(expected.size()));
        EXPECT_TRUE(ReadFile(out) == expected) << "output differs from the expected join";
        ASSERT_TRUE(blocks->Start(dir / "blocks.mp4", TMissingEntry::Skipped));
        while (blocks->Step(list) == TStepResult::Continue)
            if (blocks->LastStep.Kind == TStepKind::EntryTaken)
                byBlocks.push_back(blocks->LastStep.Entry);
        EXPECT_EQ(byPieces, byBlocks);
    }
}

INSTANTIATE_TEST_SUITE_P(Job, TraceTest, testing::ValuesIn(TraceCases),
                         [](const testing::TestParamInfo<TTraceCase>& Info) { return Info.param.Name; });

// The list is read afresh at every call.
TEST(JobLiveList, EntryAppendedDuringJoinIsJoined) {
    TTempDir dir;
    // The 5 bytes past the block keep a open after the first call, which leaves a moment to append
    // while the join is under way. The output comes to Block + 5, then 30 bytes of b and 50 of c.
    const TBytes a = Pattern(Block + 5, 1), b = Pattern(70, 2), c = Pattern(90, 3);
    WriteFile(dir / "a", a), WriteFile(dir / "b", b), WriteFile(dir / "c", c);
    TVectorList list;
    list.Items = {dir / "a", dir / "b"};
    auto job = std::make_unique<TJoinJob>();
    ASSERT_TRUE(job->Start(dir / "out", TMissingEntry::Skipped));
    EXPECT_EQ(job->Step(list), C); // first block of a
    list.Items.push_back(dir / "c");
    EXPECT_EQ(RunToEnd(*job, list), 4); // tail of a, b, c, then Finished

    TBytes expected = a;
    Append(expected, b, 40);
    Append(expected, c, 40);
    EXPECT_TRUE(ReadFile(dir / "out") == expected);
}

// The open input no longer depends on the list, so a is copied to its end. After that NextIndex is
// 1 while the list holds 0 entries; the job must take this as the end, not as an index to read.
TEST(JobLiveList, ListEmptiedWhileInputOpenFinishesThatInput) {
    TTempDir dir;
    const TBytes a = Pattern(2 * Block + 7, 1);
    WriteFile(dir / "a", a), WriteFile(dir / "b", Pattern(100, 2));
    TVectorList list;
    list.Items = {dir / "a", dir / "b"};
    auto job = std::make_unique<TJoinJob>();
    ASSERT_TRUE(job->Start(dir / "out", TMissingEntry::Skipped));
    EXPECT_EQ(job->Step(list), C);
    list.Items.clear();
    EXPECT_EQ(job->Step(list), C);
    EXPECT_EQ(job->Step(list), C); // the tail of a; a is closed
    EXPECT_EQ(job->SourceHandle, -1);
    EXPECT_EQ(job->Step(list), F);
    EXPECT_TRUE(ReadFile(dir / "out") == a);
}

TEST(JobFailures, ReadFailingMidInputEndsThatInputAndJoinGoesOn) {
    TTempDir dir;
    const TBytes a = Pattern(3 * Block, 1), b = Pattern(100, 2);
    WriteFile(dir / "a", a), WriteFile(dir / "b", b);
    TVectorList list;
    list.Items = {dir / "a", dir / "b"};
    TFaultFiles files;
    // Counts reads from 1: the first Step's read succeeds and the second Step's fails. Only the
    // first block of a is kept, and b still loses its first 40 bytes because data was already
    // written.
    files.FailRead = 2;
    auto job = std::make_unique<TJoinJob>(files);
    ASSERT_TRUE(job->Start(dir / "out", TMissingEntry::Skipped));
    EXPECT_EQ(job->Step(list), C);
    const int64_t before = SizeOf(dir / "out");
    EXPECT_EQ(job->Step(list), C); // the failed read: a closed, nothing written
    EXPECT_EQ(SizeOf(dir / "out"), before);
    EXPECT_EQ(job->SourceHandle, -1);
    EXPECT_TRUE(job->ReadFailed);
    EXPECT_EQ(RunToEnd(*job, list), 2);
    EXPECT_FALSE(job->WriteFailed);
    // Both the input whose read failed and the output have been closed.
    EXPECT_EQ(files.Open, 0);

    TBytes expected(a.begin(), a.begin() + Block);
    Append(expected, b, 40);
    EXPECT_TRUE(ReadFile(dir / "out") == expected);
}

// A refused Start must leave the finished join's fields as they were, so the job may reset them
// only once the new output exists. The two bad paths are a file in a folder that does not exist
// and a path that is itself a folder.
TEST(JobFailures, StartThatCannotCreateChangesNothingElse) {
    TTempDir dir;
    WriteFile(dir / "a", Pattern(10, 1));
    TVectorList list;
    list.Items = {dir / "a"};
    auto job = std::make_unique<TJoinJob>();
    ASSERT_TRUE(job->Start(dir / "out", TMissingEntry::Skipped));
    ASSERT_EQ(RunToEnd(*job, list), 2);
    for (const std::string& bad : {dir / "missing-folder/out.mp4", dir.Dir.u8string()}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(job->Start(bad, TMissingEntry::Skipped));
        EXPECT_EQ(job->OutputHandle, -1);
        EXPECT_EQ(job->NextIndex, 1);
        EXPECT_TRUE(job->DataWritten);
        EXPECT_EQ(job->BytesWritten, 10);
        EXPECT_EQ(job->Step(list), F);
    }
}

// Each call says what it did: which entry it took and what became of it,
// the block it copied, or the end; nobody has to infer it from the fields.
TEST(JobReports, EachStepSaysWhatItDid) {
    TTempDir dir;
    TFaultFiles files;
    WriteFile(dir / "empty", {});
    WriteFile(dir / "a", Pattern(Block + 452, 1));
    fs::create_directory(dir.Dir / "folder");
    WriteFile(dir / "forty", Pattern(40, 2));
    WriteFile(dir / "c", Pattern(100, 3));
    WriteFile(dir / "refused", Pattern(100, 4));
    WriteFile(dir / "failing", Pattern(100, 5));
    files.FailOpen.insert(dir / "refused");
    TVectorList list;
    // The order matters. The first two entries come before any data, so a is still taken whole;
    // everything after a falls under the 40-byte rule, which leaves nothing of forty. The entry
    // out is the job's own output, which exists by the time it is reached.
    list.Items = {dir / "missing", dir / "empty",   dir / "a",       dir / "folder", dir / "forty",
                  dir / "out",     dir / "refused", dir / "failing", dir / "c"};
    const struct {
        TStepKind Kind;
        int32_t Index;
        TEntryResult Entry;
        // True while nothing had been written when the entry was taken, even if the entry was
        // missing or empty.
        bool Whole;
        int32_t Written;
    } expected[] = {
        {TStepKind::EntryTaken, 0, TEntryResult::Missing, true, 0},
        {TStepKind::EntryTaken, 1, TEntryResult::Empty, true, 0},
        {TStepKind::EntryTaken, 2, TEntryResult::Joined, true, Block},
        {TStepKind::BlockCopied, -1, TEntryResult::Missing, false, 452},
        {TStepKind::EntryTaken, 3, TEntryResult::NotRegular, false, 0},
        {TStepKind::EntryTaken, 4, TEntryResult::Empty, false, 0},
        {TStepKind::EntryTaken, 5, TEntryResult::Output, false, 0},
        {TStepKind::EntryTaken, 6, TEntryResult::Unreadable, false, 0},
        {TStepKind::EntryTaken, 7, TEntryResult::ReadFailed, false, 0},
        {TStepKind::EntryTaken, 8, TEntryResult::Joined, false, 60},
        {TStepKind::Finished, -1, TEntryResult::Missing, false, 0},
    };
    auto job = std::make_unique<TJoinJob>(files);
    ASSERT_TRUE(job->Start(dir / "out", TMissingEntry::Skipped));
    for (size_t call = 0; call < std::size(expected); ++call) {
        SCOPED_TRACE("call " + std::to_string(call + 1));
        const auto& want = expected[call];
        // Armed one call early: this call takes refused, whose open fails, so it makes no read.
        // The next read is therefore the one for failing, in the call after.
        if (call == 7)
            files.FailRead = files.Reads + 1;
        job->Step(list);
        const TStepReport& got = job->LastStep;
        EXPECT_EQ(got.Kind, want.Kind);
        EXPECT_EQ(got.Written, want.Written);
        // Index, Entry and Whole are compared only for calls that took an entry; the values in the
        // other rows are not looked at.
        if (want.Kind == TStepKind::EntryTaken) {
            EXPECT_EQ(got.Index, want.Index);
            EXPECT_EQ(got.Entry, want.Entry);
            EXPECT_EQ(got.Whole, want.Whole);
        }
    }
    EXPECT_EQ(job->Outcome(), TJoinOutcome::ReadFailed);
}

TEST(JobLifecycle, RestartAndDestructionCloseWhatIsOpen) {
    TTempDir dir;
    const TBytes a = Pattern(2 * Block, 1);
    WriteFile(dir / "a", a);
    TVectorList list;
    list.Items = {dir / "a", dir / "a"};
    TFaultFiles files;
    {
        auto job = std::make_unique<TJoinJob>(files);
        ASSERT_TRUE(job->Start(dir / "first", TMissingEntry::Skipped));
        job->Step(list);
        // The output and a: its two blocks keep it open after the first Step.
        ASSERT_EQ(files.Open, 2);
        ASSERT_TRUE(job->Start(dir / "second", TMissingEntry::Skipped)); // the first join is abandoned
        // Only the new output remains; the restart closed the first join's input and output.
        EXPECT_EQ(files.Open, 1);
        EXPECT_EQ(job->NextIndex, 0);
        EXPECT_FALSE(job->DataWritten);
        EXPECT_EQ(job->BytesWritten, 0);
        job->Step(list);
        EXPECT_EQ(files.Open, 2);
    }
    EXPECT_EQ(files.Open, 0);
    EXPECT_EQ(SizeOf(dir / "first"), Block); // keeps what it was given
}

// A resumed join keeps what its output holds of the join and writes the
// rest, under the lead rule as a join from the start would; zeros a stopped
// system left past the kept bytes are cut first. An output no longer in the
// state the caller proved is left as it is, and a second holder refused.
TEST(JobResume, KeepsTheProvenStartAndWritesTheRest) {
    TTempDir dir;
    const TBytes empty, a = Pattern(3 * Block + 17, 1), b = Pattern(Block / 2, 2);
    WriteFile(dir / "empty", empty);
    WriteFile(dir / "a", a);
    WriteFile(dir / "b", b);
    TBytes joined = a;
    Append(joined, b, 40);
    // Falls inside a and off a block boundary, so the join has to pick up in the middle of an
    // input.
    const int64_t keep = 2 * Block + 5;
    TBytes partial(joined.begin(), joined.begin() + keep);
    partial.resize(partial.size() + 1000, 0);
    const std::string out = dir / "out";
    WriteFile(out, partial);
    TFileState proven;
    bool link = false;
    ASSERT_TRUE(SystemFileLayer().StateAt(out, proven, link));
    TVectorList list;
    list.Items = {dir / "empty", dir / "a", dir / "b"};
    // No fault is set; it serves to count open handles and the bytes written to the output.
    TFaultFiles files;
    TJoinJob job(files);

    TFileState other = proven;
    // One differing field is enough for a refusal, even though the path and the contents are the
    // same.
    other.Changed += 1;
    EXPECT_FALSE(job.Resume(out, other, keep, TMissingEntry::Skipped));
    // Zero here tells a changed output apart from a system call that failed.
    EXPECT_EQ(job.CreateError, 0);
    EXPECT_EQ(files.Open, 0);
    EXPECT_TRUE(ReadFile(out) == partial);

    ASSERT_TRUE(job.Resume(out, proven, keep, TMissingEntry::Skipped));
    // The 1000 zeros are cut by Resume itself, before any Step.
    EXPECT_EQ(SizeOf(out), keep);
    TJoinJob second;
    EXPECT_FALSE(second.Resume(out, proven, keep, TMissingEntry::Skipped));
    job.Step(list);
    EXPECT_EQ(job.LastStep.Entry, TEntryResult::Empty);
    // An empty entry accounts for none of the kept bytes, so all of them are left for a.
    EXPECT_EQ(job.LastStep.Kept, 0);
    job.Step(list);
    EXPECT_EQ(job.LastStep.Entry, TEntryResult::Joined);
    // The output already holds bytes, but they are a's own, so a counts as the first input with
    // data and must not lose 40 bytes.
    EXPECT_TRUE(job.LastStep.Whole);
    EXPECT_EQ(job.LastStep.Kept, keep);
    EXPECT_GT(RunToEnd(job, list), 0);
    EXPECT_EQ(job.Outcome(), TJoinOutcome::Complete);
    // Counts only this run's bytes: Block + 12 left of a and Block / 2 - 40 of b. The next check
    // shows that the kept part was not written again.
    EXPECT_EQ(job.BytesWritten, static_cast<int64_t>(joined.size()) - keep);
    EXPECT_EQ(files.OutputWritten, job.BytesWritten);
    EXPECT_TRUE(ReadFile(out) == joined);
}

} // namespace
