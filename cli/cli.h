// The command-line join: the window's join, driven back to back from a
// command line instead of a timer. Free of any platform; cli_main.cpp
// supplies the console and the interrupt.
#pragma once

#include <string>
#include <vector>

#include "file_io.h"
#include "file_trash.h"

// Exit statuses.
constexpr int ExitComplete = 0;
constexpr int ExitIncomplete = 1; // it ran, but the output lacks something
constexpr int ExitUsage = 2;      // usage error or refusal; nothing created
// Stopped by a signal (Ctrl-C's SIGINT, SIGTERM, SIGHUP): this plus its
// number, as a shell shows a program the signal ended.
constexpr int ExitSignalBase = 128;
constexpr int ExitNotTrashed = 3; // joined and verified; not every input moved to the trash

// What the program needs of its platform. Texts are UTF-8.
class TCliConsole {
public:
    virtual ~TCliConsole() = default;
    virtual void Out(const std::string& Text) = 0; // standard output
    // Ends what goes to standard output: 0 when all of it got there, else
    // the system's error code for the first write (or the flush at the
    // close) that failed.
    virtual int EndOut() = 0;
    virtual void Err(const std::string& Text) = 0; // standard error
    virtual bool ErrIsTerminal() const = 0;
    // The number of the signal that asked the program to stop (Ctrl-C is
    // SIGINT, on Windows too), or 0 while none has.
    virtual int Interrupted() const = 0;
};

// Runs the program on Args (UTF-8, without the program name), with its files
// reached through Files and its inputs moved to Bin by --trash-inputs, and
// returns its exit status.
int RunCli(const std::vector<std::string>& Args, TCliConsole& Console, TFileLayer& Files, TTrash& Bin);
