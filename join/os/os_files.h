// What the platform files share with the trash beside the file layer and
// with the layer's own tests; the layer itself is SystemFileLayer(), defined
// in os_posix.cpp on Linux and os_win32.cpp on Windows.
#pragma once

#include <string>

#include "file_io.h"

// Moves Path to the trash, as TTrash::Trash says: trash_gio.cpp on Linux,
// trash_win32.cpp on Windows.
bool FileTrash(const std::string& Path, int& Error);
// An error code of the layer's own standing for Text, a failure's words
// where the system gives no code for it (a library's own message): its
// cause is Other and SystemErrorText gives Text back. The same Text gives
// the same code, for the life of the program.
int FileErrorOfText(const std::string& Text);

#ifdef _WIN32
// Takes Native, a handle the system reads through (a pipe's end), into the
// layer as an open would; for the layer's own tests. Returns -1 when no
// handle number is left.
THandle FileAdopt(void* Native);
#endif
