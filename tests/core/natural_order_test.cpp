// Natural order, as a drop and the command line put file names in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "natural_order.h"

namespace {

struct TOrderCase {
    const char* A;
    const char* B;
    bool Less; // A before B
};

const TOrderCase OrderCases[] = {
    {"seg2.mp4", "seg10.mp4", true},
    {"seg10.mp4", "seg2.mp4", false},
    {"x9", "x10", true},
    {"x99999999999999999999", "x100000000000000000000", true}, // no overflow
    {"seg02", "seg2", true},                                   // same value: by bytes
    {"seg2", "seg02", false},
    {"a01", "a1", true}, // a tie of values, then the bytes
    {"a1", "a01", false},
    {"a01.mp4", "a1.mp4", true},
    {"a1b", "a01c", true}, // the rest decides before the tie
    {"a01c", "a1b", false},
    {"a1", "a01b", true}, // and so does the length left
    {"seg007", "seg7a", true},
    {"Seg1", "seg2", true}, // ASCII without case
    {"a", "B", true},
    {"B", "a", false},
    {"A", "a", true}, // equal but for case: by bytes
    {"a", "a", false},
    {"a", "a1", true},
    {"seg1.mp4", "seg1a.mp4", true},
    {"片段2.mp4", "片段10.mp4", true}, // digits after non-ASCII text
    {"f", "é", true},                  // non-ASCII by code point
    {"É", "é", true},                  // and without case folding
    {"", "a", true},
    {"a", "", false},
};

TEST(NaturalOrder, ComparesAsTheTableSays) {
    for (const TOrderCase& c : OrderCases)
        EXPECT_EQ(NaturalLess(c.A, c.B), c.Less) << c.A << " < " << c.B;
}

// Paths: a separator before every other character, so that a folder's
// files come where its name would.
const TOrderCase PathCases[] = {
    {"day/seg9.mp4", "day-2/seg1.mp4", true},
    {"day/seg9.mp4", "day2/seg1.mp4", true},
    {"day/seg9.mp4", "day.mp4", true},
    {"d/seg1.mp4", "seg0.mp4", true},
    {"DCIM/101REC/seg1.mp4", "DCIM/100REC/seg2.mp4", false},
    {"day/seg2.mp4", "day/seg10.mp4", true},
    {"day1/a", "day/a", false}, // a digit against a separator
#ifdef _WIN32
    {"day\\seg9.mp4", "day2\\seg1.mp4", true},
    {"day/seg9.mp4", "day\\seg10.mp4", true}, // the two separators alike
#endif
};

TEST(NaturalOrder, PathsByTheirFolders) {
    for (const TOrderCase& c : PathCases)
        EXPECT_EQ(NaturalPathLess(c.A, c.B), c.Less) << c.A << " < " << c.B;
}

TEST(NaturalOrder, SortsFileNames) {
    std::vector<std::string> names = {"/d/seg10.mp4", "/d/seg1.mp4", "/d/SEG3.mp4", "/d/seg2.mp4"};
    NaturalSort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"/d/seg1.mp4", "/d/seg2.mp4", "/d/SEG3.mp4", "/d/seg10.mp4"}));
    // Names of equal value come in one order, whichever order they came in.
    for (std::vector<std::string> tied : {std::vector<std::string>{"/d/a1", "/d/a01", "/d/a001"},
                                          std::vector<std::string>{"/d/a001", "/d/a1", "/d/a01"}}) {
        NaturalSort(tied);
        EXPECT_EQ(tied, (std::vector<std::string>{"/d/a001", "/d/a01", "/d/a1"}));
    }
}

} // namespace
