// Start-up of the command line: the arguments as UTF-8, the console the
// messages go to, and Ctrl-C (and on Linux SIGTERM and SIGHUP), which stops
// the join between two blocks.
#include <atomic>
#include <csignal>
#include <string>
#include <vector>

#include "cli.h"
#include "file_io.h"
#include "file_trash.h"
#include "utf16.h"

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

std::atomic<bool> Stop{false};

BOOL WINAPI OnConsoleControl(DWORD Event) {
    if (Event != CTRL_C_EVENT && Event != CTRL_BREAK_EVENT)
        return FALSE;
    Stop = true;
    return TRUE;
}

// A console shows the text in UTF-16 whatever its code page; a pipe or file
// gets the UTF-8 bytes.
class TWinConsole : public TCliConsole {
public:
    void Out(const std::string& Text) override {
        const DWORD error = Write(STD_OUTPUT_HANDLE, Text);
        if (OutError == 0)
            OutError = static_cast<int>(error);
    }
    void Err(const std::string& Text) override { Write(STD_ERROR_HANDLE, Text); }
    int EndOut() override { return OutError; }
    bool ErrIsTerminal() const override {
        DWORD mode;
        return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
    }
    int Interrupted() const override { return Stop ? SIGINT : 0; }

private:
    int OutError = 0; // the first failed write's Win32 error

    // Returns 0, or the Win32 error of a write that failed; nowhere to
    // write (no console, no handle given) is no failure.
    static DWORD Write(DWORD Which, const std::string& Text) {
        const HANDLE handle = GetStdHandle(Which);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE || Text.empty())
            return 0;
        DWORD mode;
        DWORD done = 0;
        if (GetConsoleMode(handle, &mode)) {
            const std::wstring wide = Utf16Of(Text);
            if (!WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr))
                return GetLastError();
            return 0;
        }
        if (!WriteFile(handle, Text.data(), static_cast<DWORD>(Text.size()), &done, nullptr))
            return GetLastError();
        return done == Text.size() ? 0 : ERROR_HANDLE_DISK_FULL;
    }
};

} // namespace

int wmain(int argc, wchar_t* argv[]) {
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    std::vector<std::string> args;
    // An argument that is not valid UTF-16 names no file: it goes in empty.
    for (int i = 1; i < argc; ++i)
        args.push_back(Utf8Of(argv[i]));
    TWinConsole console;
    return RunCli(args, console, SystemFileLayer(), SystemTrash());
}

#else

#include <cerrno>
#include <unistd.h>

namespace {

// The first signal that asked to stop.
volatile std::sig_atomic_t Stop = 0;

extern "C" void OnInterrupt(int Signal) {
    if (Stop == 0)
        Stop = Signal;
}

class TPosixConsole : public TCliConsole {
public:
    void Out(const std::string& Text) override {
        const int error = Write(STDOUT_FILENO, Text);
        if (OutError == 0)
            OutError = error;
    }
    void Err(const std::string& Text) override { Write(STDERR_FILENO, Text); }
    bool ErrIsTerminal() const override { return isatty(STDERR_FILENO) == 1; }
    int Interrupted() const override { return Stop; }
    // Closing a copy of the descriptor reports what a file system holds back
    // until a close (NFS), and leaves standard output open.
    int EndOut() override {
        const int copy = dup(STDOUT_FILENO);
        if (copy >= 0 && close(copy) != 0 && errno != EINTR && OutError == 0)
            OutError = errno;
        return OutError;
    }

private:
    int OutError = 0; // the first failed write's errno

    // Returns 0, or the errno of the write that failed.
    static int Write(int Fd, const std::string& Text) {
        size_t done = 0;
        while (done < Text.size()) {
            const ssize_t n = write(Fd, Text.data() + done, Text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno;
            if (n == 0)
                return EIO;
            done += static_cast<size_t>(n);
        }
        return 0;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    // Before any file is opened: with a standard descriptor closed, the
    // output would get its number and the messages would land in the video.
    if (!FileKeepStandardDescriptors())
        return ExitUsage;
    // A message that cannot be written is lost; the join is not.
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signal);
    // A kill, a logout or a closed terminal ends the join as Ctrl-C does:
    // the output cut to what was written, no room left reserved past it. A
    // hangup that nohup set to be ignored stays ignored.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction hangup = {};
    if (sigaction(SIGHUP, nullptr, &hangup) != 0 || hangup.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &action, nullptr);
    // Past a file-size limit a write fails and is reported, instead of the
    // signal ending the program without a word.
    FileIgnoreSizeLimitSignal();
    std::vector<std::string> args(argv + 1, argv + argc);
    TPosixConsole console;
    return RunCli(args, console, SystemFileLayer(), SystemTrash());
}

#endif
