// The user's trash, a seam of its own beside TFileLayer: only a program that
// moves files there passes one on, and only SystemTrash() links what the
// trash needs (target join_trash: its own desktop trash on Linux, the shell
// on Windows).
#pragma once

#include <string>

#include "file_io.h"

// What became of a file given to the trash.
enum class TTrashResult {
    Trashed,
    // The path no longer names the file expected, or it changed: it stays
    // where it is, as does whatever stands there instead.
    Changed,
    // The trash would not take it (why in Error); it stays where it was.
    Failed,
    // What the move took is not proven the file expected (another came to
    // the path in the moment before it, or the trash cannot tell what it
    // took), and could not be put back (why in Error): it is in the trash,
    // its record saying where it came from.
    Stranded,
};

class TTrash {
public:
    virtual ~TTrash() = default;

    // Moves the file at Path to the user's trash (the desktop's trash on
    // Linux, the Recycle Bin on Windows), only while Path names the file
    // whose state (links followed) is Expected, and only that file: what
    // is moved is compared with what was seen, up to the moment of the
    // move. A symbolic link goes as the link. Never deletes a file instead.
    virtual TTrashResult Trash(const std::string& Path, const TFileState& Expected, int& Error) = 0;
};

// The platform's trash, for the life of the program.
TTrash& SystemTrash();
