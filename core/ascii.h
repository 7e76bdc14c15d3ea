// ASCII case, for names compared without case and titles made lower case.
// A UTF-8 sequence has no byte below 0x80 after its first, so other
// characters pass unchanged.
#pragma once

inline char AsciiLower(char C) {
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}
