// Natural order of file names, for files that arrive several at once.
#pragma once

#include <string>
#include <vector>

// True when A comes before B. Runs of ASCII digits compare by value (seg2
// before seg10, leading zeros aside); ASCII letters compare without case;
// every other byte, so every non-ASCII character, compares by its UTF-8
// bytes, which is code point order, with no case folding and no locale.
// Names equal that way are ordered by their exact bytes.
bool NaturalLess(const std::string& A, const std::string& B);

// Sorts Paths into natural order; equal names keep their order.
void NaturalSort(std::vector<std::string>& Paths);

// True when path A comes before path B: as NaturalLess, except that a
// separator ('/', and on Windows '\' as well, the two alike) comes before
// every other character. A folder's files then come before those of a
// folder whose name extends its own (day/seg9.mp4 before day-2/seg1.mp4
// and day2/seg1.mp4), where the folder's own name sorts among the paths
// beside it.
bool NaturalPathLess(const std::string& A, const std::string& B);

// Sorts Paths by NaturalPathLess; equal paths keep their order.
void NaturalPathSort(std::vector<std::string>& Paths);

// The first place where Paths leaves the order of NaturalPathLess: the
// index i of the first pair whose Paths[i + 1] comes before Paths[i].
// Returns -1 when they are in that order.
int FirstOutOfOrder(const std::vector<std::string>& Paths);
