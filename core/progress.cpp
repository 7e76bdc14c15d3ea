/*
 * Keeps the bytes written beside a total that is rebuilt whenever the list changes or an entry is
 * taken. Begin resets everything; Add, Clear and Follow then adjust the parts that Recount sums.
 */
#include "progress.h"

#include <algorithm>

int64_t ExpectedBytes(const int64_t* Sizes, size_t Count, bool FirstWhole) {
    int64_t total = 0;
    bool whole = FirstWhole;
    for (size_t i = 0; i < Count; ++i) {
        const int64_t size = std::max<int64_t>(0, Sizes[i]);
        total += TJoinJob::Contribution(size, whole);
        // Empty or unreadable entries leave the whole share to the next: of -1, 500, 300, the 500
        // counts whole and the 300 less its lead.
        if (size > 0)
            whole = false;
    }
    return total;
}

void TJoinProgress::Begin(std::vector<int64_t> EntrySizes) {
    Sizes = std::move(EntrySizes);
    Taken = 0;
    DataSeen = false;
    TakenBytes = 0;
    ClearedBytes = 0;
    Written = 0;
    Recount();
}

void TJoinProgress::Add(const std::vector<int64_t>& EntrySizes) {
    Sizes.insert(Sizes.end(), EntrySizes.begin(), EntrySizes.end());
    Recount();
}

void TJoinProgress::Clear() {
    // Total still holds the earlier ClearedBytes, so a second Clear keeps them. With 100 expected
    // and 30 taken, 70 moves here.
    ClearedBytes = Total - TakenBytes;
    Sizes.clear();
    Recount();
}

void TJoinProgress::Follow(const TStepReport& Step) {
    // Counted before the return below, as steps that take no entry may write too.
    Written += Step.Written;
    if (Step.Kind != TStepKind::EntryTaken)
        return;
    Taken = Step.Index + 1;
    const auto index = static_cast<size_t>(Step.Index);
    const bool added = Step.Entry == TEntryResult::Joined || Step.Entry == TEntryResult::Unreadable ||
                       Step.Entry == TEntryResult::ReadFailed || Step.Entry == TEntryResult::Gone;
    if (added && index < Sizes.size())
        TakenBytes += TJoinJob::Contribution(Sizes[index], Step.Whole);
    DataSeen = DataSeen || Step.Entry == TEntryResult::Joined;
    Recount();
}

int TJoinProgress::PerMille() const {
    if (Total <= 0)
        return 0;
    return static_cast<int>(std::min(Written, Total) * PerMilleFull / Total);
}

// The total: what the taken entries add, what cleared entries were expected
// to add, and every entry still ahead.
void TJoinProgress::Recount() {
    // As the job reads it: whole until an entry has given data.
    const bool whole = !DataSeen;
    // Taken can exceed the size of a list since cleared; the clamp keeps the subtraction below
    // from wrapping.
    const size_t begin = std::min(Sizes.size(), static_cast<size_t>(std::max(0, Taken)));
    Total = TakenBytes + ClearedBytes + ExpectedBytes(Sizes.data() + begin, Sizes.size() - begin, whole);
}
