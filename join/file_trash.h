// The user's trash, a seam of its own beside TFileLayer: only a program that
// moves files there passes one on, and only SystemTrash() links what the
// trash needs (target join_trash: GIO on Linux, the shell on Windows).
#pragma once

#include <string>

class TTrash {
public:
    virtual ~TTrash() = default;

    // Moves the file at Path to the user's trash (the desktop's trash on
    // Linux, the Recycle Bin on Windows). Returns false, with the file left
    // where it was and why in Error, when it cannot be moved there; never
    // deletes it instead.
    virtual bool Trash(const std::string& Path, int& Error) = 0;
};

// The platform's trash, for the life of the program.
TTrash& SystemTrash();
