// The progress a join shows: its total counted from the entries' sizes with
// the test's own lead, as the entries are taken, cleared and started anew.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "expected_texts.h"
#include "progress.h"

namespace {

using Expected::Lead;

TStepReport Taken(int Index, TEntryResult Entry, bool Whole, int64_t Written) {
    TStepReport step;
    step.Kind = TStepKind::EntryTaken;
    step.Index = Index;
    step.Entry = Entry;
    step.Whole = Whole;
    step.Written = Written;
    return step;
}

// Entries that give no data ahead of the first that does: that one is
// still read whole, so the total counts it whole, before and after they
// are taken. One that is there but fails to open stays in the total with
// what it would have added; once it has failed, the next is known to be
// read whole.
struct TFirstCase {
    const char* Name;
    std::vector<int64_t> Sizes;
    TEntryResult First;
    int64_t Before; // the total before the first is taken
    int64_t Total;  // and from then on
};

const TFirstCase FirstCases[] = {
    {"empty first", {0, 100, 50}, TEntryResult::Empty, 100 + 50 - Lead, 100 + 50 - Lead},
    {"plainly unreadable first", {-1, 100, 50}, TEntryResult::Unreadable, 100 + 50 - Lead, 100 + 50 - Lead},
    {"missing first", {-1, 100, 50}, TEntryResult::Missing, 100 + 50 - Lead, 100 + 50 - Lead},
    {"first fails to open",
     {300, 100, 50},
     TEntryResult::Unreadable,
     300 + 100 - Lead + 50 - Lead,
     300 + 100 + 50 - Lead},
    {"first fails its first read",
     {300, 100, 50},
     TEntryResult::ReadFailed,
     300 + 100 - Lead + 50 - Lead,
     300 + 100 + 50 - Lead},
    {"lead-only later", {100, 40, 41}, TEntryResult::Joined, 100 + 0 + 1, 100 + 0 + 1},
};

TEST(Progress, TotalWhenTheFirstEntriesGiveNoData) {
    for (const TFirstCase& c : FirstCases) {
        SCOPED_TRACE(c.Name);
        TJoinProgress progress;
        progress.Begin(c.Sizes);
        EXPECT_EQ(progress.Expected(), c.Before);
        const bool joined = c.First == TEntryResult::Joined;
        progress.Follow(Taken(0, c.First, true, joined ? c.Sizes[0] : 0));
        EXPECT_EQ(progress.Expected(), c.Total);
        progress.Follow(Taken(1, TEntryResult::Joined, !joined, joined ? 0 : c.Sizes[1]));
        EXPECT_EQ(progress.Expected(), c.Total);
    }
}

// Clearing keeps what the cleared entries were to add, so the share shows
// what was written; entries listed after it count from where the join
// stands; a new start counts afresh.
TEST(Progress, RecountAfterClearAndANewStart) {
    TJoinProgress progress;
    progress.Begin({1000, 200, 300});
    const int64_t total = 1000 + 200 - Lead + 300 - Lead;
    progress.Follow(Taken(0, TEntryResult::Joined, true, 500));
    progress.Clear();
    EXPECT_EQ(progress.EntriesSized(), 0);
    EXPECT_EQ(progress.Expected(), total);
    EXPECT_EQ(progress.Done(), 500);
    EXPECT_EQ(progress.PerMille(), 500 * 1000 / total);
    // Listed anew: the first goes where the join already stood, the second
    // is the next it takes.
    progress.Add({70, 90});
    EXPECT_EQ(progress.Expected(), total + 90 - Lead);

    progress.Begin({100, 200});
    EXPECT_EQ(progress.Expected(), 100 + 200 - Lead);
    EXPECT_EQ(progress.Done(), 0);
    EXPECT_EQ(progress.EntriesTaken(), 0);
    EXPECT_EQ(progress.PerMille(), 0);
}

} // namespace
