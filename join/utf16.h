// The program's one pair of UTF-8/UTF-16 conversions, for the Windows API.
// Both are strict: text that is not valid in its encoding (a stray byte, an
// unpaired surrogate) fails rather than become other text, so that a path
// never comes to name another file. Empty text converts to empty text.
#pragma once

#ifdef _WIN32

#include <string>

bool ToUtf16(const std::string& Text, std::wstring& Wide);
bool ToUtf8(const std::wstring& Wide, std::string& Text);

// For text known to be valid (the program's own, or the system's): the
// converted text, or an empty one where the conversion fails.
std::wstring Utf16Of(const std::string& Text);
std::string Utf8Of(const std::wstring& Wide);

#endif
