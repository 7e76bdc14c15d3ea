// The installer's PATH edits: the folder added after one separator of its
// own and taken out with exactly that one, so that the list comes back as it
// was whatever its shape; entries compared whole and in any case.
#include <gtest/gtest.h>

#include <string>

#include "path_entry.h"

namespace {

const std::wstring Folder = L"C:\\Program Files\\recjoin";

struct TRoundCase {
    std::wstring Before, Added;
};

TEST(PathEntry, AddedAndTakenOutExactly) {
    const TRoundCase cases[] = {
        {L"", Folder},
        {L"C:\\Windows", L"C:\\Windows;" + Folder},
        {L"A;B;", L"A;B;;" + Folder},
        {L";A;;B", L";A;;B;" + Folder},
        // Longer than any fixed buffer an installer script would have.
        {std::wstring(5000, L'x'), std::wstring(5000, L'x') + L";" + Folder},
        // Names that merely start or end like the folder are other entries.
        {Folder + L"2;" + Folder + L"\\", Folder + L"2;" + Folder + L"\\;" + Folder},
    };
    for (const TRoundCase& c : cases) {
        std::wstring list = c.Before;
        EXPECT_TRUE(PathEntry::Add(list, Folder));
        EXPECT_EQ(list, c.Added);
        EXPECT_TRUE(PathEntry::Remove(list, Folder));
        EXPECT_EQ(list, c.Before);
    }
}

TEST(PathEntry, OnlyWhatIsThere) {
    std::wstring list = L"A;c:\\program files\\RECJOIN;B";
    EXPECT_FALSE(PathEntry::Add(list, Folder));
    EXPECT_EQ(list, L"A;c:\\program files\\RECJOIN;B");
    // The first of two goes, with the separator before it.
    list = L"A;" + Folder + L";B;" + Folder;
    EXPECT_TRUE(PathEntry::Remove(list, Folder));
    EXPECT_EQ(list, L"A;B;" + Folder);
    // First in the list: the separator after it goes.
    list = Folder + L";A";
    EXPECT_TRUE(PathEntry::Remove(list, Folder));
    EXPECT_EQ(list, L"A");
    list = L"A;B";
    EXPECT_FALSE(PathEntry::Remove(list, Folder));
    EXPECT_EQ(list, L"A;B");
    EXPECT_FALSE(PathEntry::Add(list, L""));
}

} // namespace
