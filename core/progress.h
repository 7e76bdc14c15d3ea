// A join's progress, counted the same way for the window's bar and the
// command line's progress line: bytes expected, bytes written, entries
// taken, followed from what each Step reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "join_job.h"

// Progress is shown in thousandths: a share runs from 0 to PerMilleFull.
inline constexpr int PerMilleFull = 1000;

// What entries of the given sizes add to a join, in list order: the first
// with data whole when FirstWhole, every other less its lead. A size below 0
// (no such file, or plainly unreadable) adds nothing.
int64_t ExpectedBytes(const int64_t* Sizes, size_t Count, bool FirstWhole);

class TJoinProgress {
public:
    // A join begins over entries of these sizes, as the file layer's
    // TFileInfo::InputSize gives them (-1: nothing to read).
    void Begin(std::vector<int64_t> Sizes);
    // Entries appended to the list while the join runs.
    void Add(const std::vector<int64_t>& Sizes);
    // The list emptied while the join runs: what its entries were expected
    // to add stays in the total, so the share tells what was written.
    void Clear();
    // After each Step. An entry taken that gave nothing it was meant to (it
    // was missing, not a file, the output, or held no more than its lead)
    // leaves the total; one that failed stays in it, so the join shows short.
    void Follow(const TStepReport& Step);

    // Entries whose sizes it holds, in list order from the first.
    int EntriesSized() const { return static_cast<int>(Sizes.size()); }
    int64_t Expected() const { return Total; }
    int64_t Done() const { return Written; }
    int EntriesTaken() const { return Taken; }
    // Done of Expected in thousandths; 0 while nothing is expected.
    int PerMille() const;

private:
    std::vector<int64_t> Sizes; // per list entry: its size, 0 for none
    int Taken = 0;              // entries taken: the job's place in the list
    bool DataSeen = false;      // an entry has given data
    int64_t TakenBytes = 0;     // what the entries taken add
    int64_t ClearedBytes = 0;   // what cleared entries were expected to add
    int64_t Written = 0;
    int64_t Total = 0;

    void Recount();
};
