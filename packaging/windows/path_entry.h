// One folder in a PATH list, added and taken out again exactly: the
// installer's helper keeps its edits to PATH to this, so that an uninstall
// leaves the list as the install found it.
#pragma once

#include <algorithm>
#include <cwctype>
#include <string>

namespace PathEntry {

inline bool SameEntry(const std::wstring& A, const std::wstring& B) {
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (std::towlower(A[i]) != std::towlower(B[i]))
            return false;
    return true;
}

// Where the first entry of List equal to Folder (in any case) starts, or
// npos.
inline size_t Find(const std::wstring& List, const std::wstring& Folder) {
    size_t start = 0;
    for (;;) {
        const size_t end = List.find(L';', start);
        if (SameEntry(List.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start),
                      Folder))
            return start;
        if (end == std::wstring::npos)
            return std::wstring::npos;
        start = end + 1;
    }
}

// Appends Folder after one separator of its own, so that Remove can take
// exactly that separator back, even after an empty entry. False when the
// list holds it already.
inline bool Add(std::wstring& List, const std::wstring& Folder) {
    if (Folder.empty() || Find(List, Folder) != std::wstring::npos)
        return false;
    List = List.empty() ? Folder : List + L';' + Folder;
    return true;
}

// Takes out the first entry equal to Folder with one separator: the one
// before it, or the one after it when it comes first. False when there is
// none.
inline bool Remove(std::wstring& List, const std::wstring& Folder) {
    if (Folder.empty())
        return false;
    const size_t start = Find(List, Folder);
    if (start == std::wstring::npos)
        return false;
    if (start > 0)
        List.erase(start - 1, Folder.size() + 1);
    else
        List.erase(0, std::min(List.size(), Folder.size() + 1));
    return true;
}

} // namespace PathEntry
