/*
 * Both orders come from one loop, Less, which walks two strings in step and treats digit runs as
 * numbers; a flag adds the rule that puts separators first. If the walk finds no difference, the
 * exact bytes decide, so only identical strings tie. The sorts and the order check pass these
 * comparisons to the standard algorithms.
 */
#include "natural_order.h"

#include <algorithm>

#include "ascii.h"

namespace {

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

// Unsigned, so that bytes from 0x80 up sort after ASCII even where char is signed.
unsigned char Folded(char C) {
    return static_cast<unsigned char>(AsciiLower(C));
}

bool IsSeparator(char C) {
#ifdef _WIN32
    return C == '/' || C == '\\';
#else
    return C == '/';
#endif
}

// NaturalLess; with Paths, a separator comes before every other byte, and
// the two of Windows compare alike.
bool Less(const std::string& A, const std::string& B, bool Paths) {
    size_t i = 0;
    size_t j = 0;
    while (i < A.size() && j < B.size()) {
        // Equal bytes outside digits, as most of a shared folder is, pass at once.
        if (A[i] == B[j] && !IsDigit(A[i])) {
            ++i;
            ++j;
            continue;
        }
        if (IsDigit(A[i]) && IsDigit(B[j])) {
            size_t endA = i;
            size_t endB = j;
            while (endA < A.size() && IsDigit(A[endA]))
                ++endA;
            while (endB < B.size() && IsDigit(B[endB]))
                ++endB;
            // Leading zeros aside, the longer run is the larger value.
            while (i < endA - 1 && A[i] == '0')
                ++i;
            // Stops at the last digit, so a run of zeros keeps one: 000 and 0 both compare as 0.
            while (j < endB - 1 && B[j] == '0')
                ++j;
            if (endA - i != endB - j)
                return endA - i < endB - j;
            // At equal length, digit order is numeric order. Nothing is converted to an integer,
            // so no run is too long.
            if (const int order = A.compare(i, endA - i, B, j, endB - j); order != 0)
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        if (Paths && (IsSeparator(A[i]) || IsSeparator(B[j]))) {
            if (IsSeparator(A[i]) != IsSeparator(B[j]))
                return IsSeparator(A[i]);
            ++i;
            ++j;
            continue;
        }
        const unsigned char a = Folded(A[i]);
        const unsigned char b = Folded(B[j]);
        if (a != b)
            return a < b;
        ++i;
        ++j;
    }
    // What is left is compared, not the whole sizes, which skipped zeros can make differ.
    if (A.size() - i != B.size() - j)
        return A.size() - i < B.size() - j;
    // Reached by seg007 and seg7, for example: seg007 comes first, as '0' is below '7'.
    return A < B;
}

} // namespace

bool NaturalLess(const std::string& A, const std::string& B) {
    return Less(A, B, false);
}

bool NaturalPathLess(const std::string& A, const std::string& B) {
    return Less(A, B, true);
}

void NaturalSort(std::vector<std::string>& Paths) {
    std::stable_sort(Paths.begin(), Paths.end(), NaturalLess);
}

void NaturalPathSort(std::vector<std::string>& Paths) {
    std::stable_sort(Paths.begin(), Paths.end(), NaturalPathLess);
}

int FirstOutOfOrder(const std::vector<std::string>& Paths) {
    const auto pair = std::is_sorted_until(Paths.begin(), Paths.end(), NaturalPathLess);
    // The iterator stands on the later entry of the pair, hence the 1 taken off: b, c, a stops at
    // 2 and gives 1.
    return pair == Paths.end() ? -1 : static_cast<int>(pair - Paths.begin()) - 1;
}
