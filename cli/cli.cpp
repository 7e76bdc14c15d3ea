#include "cli.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>

#include "cli_texts.h"
#include "file_io.h"
#include "join_job.h"
#include "main_form.h"
#include "natural_order.h"
#include "output_check.h"
#include "texts.h"

#ifndef RECJOIN_VERSION
#define RECJOIN_VERSION "0"
#endif

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;

class TPathList : public TInputList {
public:
    explicit TPathList(const std::vector<std::string>& Paths) : Paths(Paths) {}
    int Count() const override { return static_cast<int>(Paths.size()); }
    std::string Item(int Index) const override { return Paths[static_cast<size_t>(Index)]; }

private:
    const std::vector<std::string>& Paths;
};

struct TOptions {
    std::string Output;
    bool HasOutput = false;
    bool Quiet = false;
    bool NoSync = false;
    bool SkipMissing = false;
    bool Help = false;
    bool Version = false;
    std::vector<std::string> Inputs;
};

// Fills Options from Args. Returns false with Error set (the message, the
// offending argument appended) on a usage error.
bool ParseArgs(const std::vector<std::string>& Args, TOptions& Options, std::string& Error) {
    bool optionsEnd = false;
    auto setOutput = [&](const std::string& Option, const std::string& Value) {
        if (Value.empty()) {
            Error = std::string(Texts::CliMissingValue) + Option;
            return false;
        }
        if (Options.HasOutput) {
            Error = std::string(Texts::CliOutputTwice) + Value;
            return false;
        }
        Options.Output = Value;
        Options.HasOutput = true;
        return true;
    };
    for (size_t i = 0; i < Args.size(); ++i) {
        const std::string& arg = Args[i];
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            Options.Inputs.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "-o" || arg == "--output") {
            if (i + 1 >= Args.size()) {
                Error = std::string(Texts::CliMissingValue) + arg;
                return false;
            }
            if (!setOutput(arg, Args[++i]))
                return false;
        } else if (arg.rfind("--output=", 0) == 0) {
            if (!setOutput("--output", arg.substr(9)))
                return false;
        } else if (arg.compare(0, 2, "-o") == 0) {
            if (!setOutput("-o", arg.substr(2)))
                return false;
        } else if (arg == "-q" || arg == "--quiet") {
            Options.Quiet = true;
        } else if (arg == "--no-sync") {
            Options.NoSync = true;
        } else if (arg == "--skip-missing") {
            Options.SkipMissing = true;
        } else if (arg == "-h" || arg == "--help") {
            Options.Help = true;
        } else if (arg == "--version") {
            Options.Version = true;
        } else {
            Error = std::string(Texts::CliUnknownOption) + arg;
            return false;
        }
    }
    return true;
}

bool EndsWithMp4(const std::string& Name) {
    static const char ext[] = ".mp4";
    if (Name.size() < 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        char c = Name[Name.size() - 4 + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != ext[i])
            return false;
    }
    return true;
}

// The *.mp4 files of Folder (letters in the extension in either case; hidden
// names starting with a dot left out, as a shell's *.mp4 would), in natural
// order, appended to Files. Returns false when the folder cannot be listed.
bool ListFolder(const std::string& Folder, std::vector<std::string>& Files) {
    std::error_code ec;
    std::vector<std::string> found;
    fs::directory_iterator it(fs::u8path(Folder), ec);
    if (ec)
        return false;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        const std::string name = it->path().filename().u8string();
        if (name.empty() || name[0] == '.' || !EndsWithMp4(name))
            continue;
        std::error_code statusError;
        if (!it->is_regular_file(statusError))
            continue;
        found.push_back(it->path().u8string());
    }
    if (ec)
        return false;
    NaturalSort(found);
    Files.insert(Files.end(), found.begin(), found.end());
    return true;
}

// True when something other than a regular file stands at Path (a folder,
// FIFO, device or socket), followed through links.
bool NamesNonRegular(const std::string& Path) {
    std::error_code ec;
    const fs::file_status status = fs::status(fs::u8path(Path), ec);
    return fs::exists(status) && !fs::is_regular_file(status);
}

// The job's files, telling the program which entries it passes over. The
// output goes to the disk block by block as it is written, so the flush at
// the end has little left to wait for; with NoSync the program leaves both
// to the system and ends as soon as the last block is written. Unless
// SkipMissing, every input was there at the start, so one missing now went
// away during the join and leaves it incomplete.
class TCliFiles : public TFileLayer {
public:
    std::function<void(const char* Text, const std::string& Path)> OnSkipped;
    bool NoSync = false;
    bool SkipMissing = false;

    THandle OpenInput(const std::string& Path, TOpenError& Error) override {
        const THandle handle = TFileLayer::OpenInput(Path, Error);
        if (Error == TOpenError::Missing && !SkipMissing) {
            Error = TOpenError::Unreadable;
            OnSkipped(Texts::CliInputGone, Path);
        } else if (Error == TOpenError::Missing) {
            OnSkipped(Texts::CliSkippedMissing, Path);
        } else if (Error == TOpenError::Unreadable) {
            OnSkipped(Texts::CliSkippedUnreadable, Path);
        }
        return handle;
    }
    void StartWriteBack(THandle Handle, int64_t Offset, int64_t Count) override {
        if (!NoSync)
            TFileLayer::StartWriteBack(Handle, Offset, Count);
    }
    bool Flush(THandle Handle) override { return NoSync || TFileLayer::Flush(Handle); }
};

// The progress line on a terminal, rewritten in place.
class TProgress {
public:
    TProgress(TCliConsole& Console, bool Shown, int64_t Total)
        : Console(Console), Shown(Shown), Total(Total), Begun(TClock::now()), Drawn(Begun) {}

    // Draws the line when it is due, or at once with Now.
    void Update(int64_t Written, bool Now) {
        if (!Shown)
            return;
        const TClock::time_point now = TClock::now();
        if (!Now && now - Drawn < std::chrono::milliseconds(200))
            return;
        Drawn = now;
        const double seconds = std::chrono::duration<double>(now - Begun).count();
        const int64_t total = std::max(Total, Written);
        const int percent = total > 0 ? static_cast<int>(Written * 100 / total) : 100;
        const double rate = seconds > 0.05 ? static_cast<double>(Written) / seconds : 0.0;
        char line[160];
        if (rate > 0) {
            std::snprintf(line, sizeof line, "\r%s %3d%%, %s %.1f MB/s, %s %s    ", Texts::CliProgressDone,
                          percent, Texts::CliProgressRate, rate / 1e6, Texts::CliProgressLeft,
                          Duration(static_cast<double>(total - Written) / rate).c_str());
        } else {
            std::snprintf(line, sizeof line, "\r%s %3d%%, %s -- MB/s, %s --:--    ", Texts::CliProgressDone,
                          percent, Texts::CliProgressRate, Texts::CliProgressLeft);
        }
        Console.Err(line);
        Open = true;
    }

    // Ends the line, so that a message starts on one of its own.
    void Break() {
        if (Open)
            Console.Err("\n");
        Open = false;
    }

private:
    TCliConsole& Console;
    const bool Shown;
    const int64_t Total;
    const TClock::time_point Begun;
    TClock::time_point Drawn;
    bool Open = false;

    static std::string Duration(double Seconds) {
        const auto s = static_cast<long long>(Seconds + 0.5);
        char text[32];
        if (s >= 3600)
            std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
        else
            std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
        return text;
    }
};

// Name as a message shows it: control characters (C0, DEL and C1) escaped
// as `ls -b` escapes them, so that a name can neither move the cursor nor
// retitle or clear the terminal. Other bytes pass as they are.
std::string ShownName(const std::string& Name) {
    std::string shown;
    shown.reserve(Name.size());
    auto octal = [&](unsigned char Byte) {
        char text[5];
        std::snprintf(text, sizeof text, "\\%03o", static_cast<unsigned>(Byte));
        shown += text;
    };
    for (size_t i = 0; i < Name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(Name[i]);
        // C1 controls are U+0080 to U+009F: 0xC2 then 0x80 to 0x9F in UTF-8.
        const auto next = i + 1 < Name.size() ? static_cast<unsigned char>(Name[i + 1]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            octal(byte);
            octal(next);
            ++i;
            continue;
        }
        if (byte >= 0x20 && byte != 0x7F) {
            shown += Name[i];
            continue;
        }
        static const char named[] = "\\a\\b\\t\\n\\v\\f\\r";
        if (byte >= '\a' && byte <= '\r')
            shown.append(named + 2 * (byte - '\a'), 2);
        else
            octal(byte);
    }
    return shown;
}

// What the listed inputs are expected to add, as the window counts it.
int64_t ExpectedTotal(const std::vector<std::string>& Inputs) {
    std::vector<int64_t> sizes;
    sizes.reserve(Inputs.size());
    for (const std::string& path : Inputs)
        sizes.push_back(std::max<int64_t>(0, FileInputSize(path)));
    return ExpectedBytes(sizes.data(), sizes.size(), true);
}

} // namespace

int RunCli(const std::vector<std::string>& Args, TCliConsole& Console) {
    auto fail = [&](const std::string& Message, int Status) {
        Console.Err(Message + "\n");
        return Status;
    };
    TOptions options;
    std::string error;
    if (!ParseArgs(Args, options, error))
        return fail(error + "\n" + Texts::CliSeeHelp, ExitUsage);
    if (options.Help) {
        Console.Out(Texts::CliHelp);
        return ExitComplete;
    }
    if (options.Version) {
        Console.Out(std::string(Texts::CliProgram) + " " + RECJOIN_VERSION + "\n");
        return ExitComplete;
    }
    if (!options.HasOutput)
        return fail(std::string(Texts::CliNoOutput) + "\n" + Texts::CliSeeHelp, ExitUsage);
    const std::string& output = options.Output;

    std::vector<std::string> inputs;
    for (const std::string& path : options.Inputs) {
        if (!FileIsFolder(path)) {
            inputs.push_back(path);
        } else if (!ListFolder(path, inputs)) {
            return fail(Texts::CliFolderUnreadable + ShownName(path), ExitUsage);
        }
    }
    // A name mistyped in a script must not pass for a whole join: every
    // missing input is named, and nothing is created.
    if (!options.SkipMissing) {
        std::string missing;
        for (const std::string& path : inputs) {
            TFileIdentity identity;
            if (FileIdentityOf(path, identity) == TIdentityResult::Missing)
                missing += Texts::CliMissingInput + ShownName(path) + "\n";
        }
        if (!missing.empty()) {
            Console.Err(missing);
            return ExitUsage;
        }
    }
    if (inputs.size() < 2)
        return fail(Texts::NoFilesToJoin, ExitUsage);
    // Refusals come before the output is created, so a refused run leaves
    // every file as it was.
    if (NamesNonRegular(output))
        return fail(Texts::CliOutputNotFile + ShownName(output), ExitUsage);
    const TPathList list(inputs);
    if (OutputNamesInput(SystemFileLayer(), output, list))
        return fail(std::string(Texts::OutputIsInput) + ": " + ShownName(output), ExitUsage);

    const bool shown = !options.Quiet && Console.ErrIsTerminal();
    TProgress progress(Console, shown, shown ? ExpectedTotal(inputs) : 0);
    TCliFiles files;
    files.NoSync = options.NoSync;
    files.SkipMissing = options.SkipMissing;
    files.OnSkipped = [&](const char* Text, const std::string& Path) {
        if (options.Quiet)
            return;
        progress.Break();
        Console.Err(Text + ShownName(Path) + "\n");
    };
    // Stopped before the join began: nothing is created.
    if (Console.Interrupted())
        return fail(Texts::CliInterrupted, ExitInterrupted);
    TJoinJob job(files);
    if (!job.Start(output))
        return fail(std::string(Texts::OutputCreateFailed) + ": " + ShownName(output), ExitUsage);

    bool finished = false;
    while (!Console.Interrupted()) {
        if (job.Step(list) == TStepResult::Finished) {
            finished = true;
            break;
        }
        progress.Update(job.BytesWritten, false);
    }
    if (!finished) {
        progress.Break();
        return fail(Texts::CliInterrupted, ExitInterrupted);
    }
    progress.Update(job.BytesWritten, true);
    progress.Break();
    if (const TJoinOutcome outcome = job.Outcome(); outcome != TJoinOutcome::Complete)
        return fail(EndMessage(outcome), ExitIncomplete);
    if (shown)
        Console.Err(std::string(Texts::JoinComplete) + "\n");
    return ExitComplete;
}
