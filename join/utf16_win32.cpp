/*
 * Each strict conversion calls the Windows API twice, first to measure the result and then to fill
 * a string of that size; the two convenience forms wrap them.
 */
#include "utf16.h"

#include <climits>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

bool ToUtf16(const std::string& Text, std::wstring& Wide) {
    Wide.clear();
    if (Text.empty())
        return true;
    // The API takes its lengths as int, so a longer text is refused before the cast could change
    // its size.
    if (Text.size() > INT_MAX)
        return false;
    const int size = static_cast<int>(Text.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Text.data(), size, nullptr, 0);
    if (length <= 0)
        return false;
    // With an explicit input size no terminator is counted: the two bytes of "é" give a length of
    // 1.
    Wide.assign(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Text.data(), size, &Wide[0], length) != length) {
        Wide.clear();
        return false;
    }
    return true;
}

bool ToUtf8(const std::wstring& Wide, std::string& Text) {
    Text.clear();
    if (Wide.empty())
        return true;
    if (Wide.size() > INT_MAX)
        return false;
    const int size = static_cast<int>(Wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, Wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return false;
    Text.assign(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, Wide.data(), size, &Text[0], length, nullptr,
                            nullptr) != length) {
        // Drops the zero-filled buffer, so a failure leaves Text empty.
        Text.clear();
        return false;
    }
    return true;
}

std::wstring Utf16Of(const std::string& Text) {
    std::wstring wide;
    ToUtf16(Text, wide);
    return wide;
}

std::string Utf8Of(const std::wstring& Wide) {
    std::string text;
    // The status can be ignored, since every failure leaves text empty.
    ToUtf8(Wide, text);
    return text;
}
