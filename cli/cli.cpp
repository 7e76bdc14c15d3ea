#include "cli.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "cli_texts.h"
#include "file_io.h"
#include "file_repeats.h"
#include "join_job.h"
#include "messages.h"
#include "natural_order.h"
#include "output_check.h"
#include "path_names.h"
#include "product.h"
#include "progress.h"
#include "read_back.h"
#include "room.h"
#include "segments.h"
#include "wildcards.h"

namespace {

using TClock = std::chrono::steady_clock;

// What one step copies at most: large, for few calls and a copy inside the
// system, and small enough that Ctrl-C and the progress line are answered
// within a fraction of a second.
constexpr int64_t Piece = 64 * 1024 * 1024;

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
    bool Verify = false;      // --verify as typed
    bool TrashInputs = false; // which also verifies
    bool Sort = false;
    bool Check = false;  // --check: prove the output, write nothing
    bool Resume = false; // --resume: go on with a stopped join
    bool Help = false;
    bool Version = false;
    std::vector<std::string> Inputs;
};

// One option: its names as typed, and the field it sets. An option that
// takes a value sets Value to it and Given to true; one that does not sets
// Given alone. --help lists the options in this order.
struct TOption {
    const char* Short;     // "-x", or nullptr
    const char* Long;      // "--name"
    const char* ValueName; // what --help calls the value; nullptr for none
    const char* Help;      // lines, each listed below the names
    bool TOptions::*Given;
    std::string TOptions::*Value; // nullptr for an option without one
};

const TOption Options[] = {
    {"-o", "--output", Texts::CliHelpOutputValue, Texts::CliHelpOutput, &TOptions::HasOutput,
     &TOptions::Output},
    {"-q", "--quiet", nullptr, Texts::CliHelpQuiet, &TOptions::Quiet, nullptr},
    {nullptr, "--skip-missing", nullptr, Texts::CliHelpSkipMissing, &TOptions::SkipMissing, nullptr},
    {nullptr, "--no-sync", nullptr, Texts::CliHelpNoSync, &TOptions::NoSync, nullptr},
    {nullptr, "--sort", nullptr, Texts::CliHelpSort, &TOptions::Sort, nullptr},
    {nullptr, "--verify", nullptr, Texts::CliHelpVerify, &TOptions::Verify, nullptr},
    {nullptr, "--trash-inputs", nullptr, Texts::CliHelpTrashInputs, &TOptions::TrashInputs, nullptr},
    {nullptr, "--check", nullptr, Texts::CliHelpCheck, &TOptions::Check, nullptr},
    {nullptr, "--resume", nullptr, Texts::CliHelpResume, &TOptions::Resume, nullptr},
    {"-h", "--help", nullptr, Texts::CliHelpHelp, &TOptions::Help, nullptr},
    {nullptr, "--version", nullptr, Texts::CliHelpVersion, &TOptions::Version, nullptr},
};

// The columns a terminal gives Text: two for each wide (CJK) character.
size_t ColumnsOf(const std::string& Text) {
    size_t columns = 0;
    for (const char c : Text) {
        const auto byte = static_cast<unsigned char>(c);
        columns += (byte & 0xC0) == 0x80 ? 0 : byte >= 0xE0 ? 2 : 1;
    }
    return columns;
}

// What --help prints: the option list made from Options.
std::string HelpText() {
    // Where each option's text starts.
    constexpr size_t TextColumn = 26;
    const std::string indent(TextColumn, ' ');
    std::string help = Texts::CliHelpOpening;
    for (const TOption& option : Options) {
        std::string names =
            std::string(option.Short != nullptr ? "  " + std::string(option.Short) + ", " : "      ") +
            option.Long;
        if (option.ValueName != nullptr)
            names += std::string(" ") + option.ValueName;
        help += names + std::string(TextColumn - std::min(TextColumn - 1, ColumnsOf(names)), ' ');
        for (const char c : std::string(option.Help))
            help += c == '\n' ? "\n" + indent : std::string(1, c);
        help += "\n";
    }
    return help + Texts::CliHelpExits;
}

// The option Arg names, and the value it carries itself ("-oFILE",
// "--output=FILE"); nullptr when it names none.
const TOption* OptionNamed(const std::string& Arg, std::optional<std::string>& Attached) {
    for (const TOption& option : Options) {
        if (Arg == option.Long || (option.Short != nullptr && Arg == option.Short))
            return &option;
        if (option.Value == nullptr)
            continue;
        const std::string withValue = std::string(option.Long) + "=";
        if (Arg.rfind(withValue, 0) == 0) {
            Attached = Arg.substr(withValue.size());
            return &option;
        }
        if (option.Short != nullptr && Arg.rfind(option.Short, 0) == 0) {
            Attached = Arg.substr(std::string(option.Short).size());
            return &option;
        }
    }
    return nullptr;
}

// Fills Options from Args. Returns false with Error set (the message, the
// offending argument appended) on a usage error.
bool ParseArgs(const std::vector<std::string>& Args, TOptions& Parsed, std::string& Error) {
    bool optionsEnd = false;
    for (size_t i = 0; i < Args.size(); ++i) {
        const std::string& arg = Args[i];
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            Parsed.Inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        std::optional<std::string> attached;
        const TOption* option = OptionNamed(arg, attached);
        if (option == nullptr) {
            Error = std::string(Texts::CliUnknownOption) + arg;
            return false;
        }
        if (option->Value == nullptr) {
            Parsed.*option->Given = true;
            continue;
        }
        // The name as typed, without a value given with it.
        const std::string name = attached && arg[1] == '-' ? option->Long : attached ? option->Short : arg;
        if (!attached && i + 1 < Args.size())
            attached = Args[++i];
        if (!attached || attached->empty()) {
            Error = std::string(Texts::CliMissingValue) + name;
            return false;
        }
        // The output is the one option with a value, and one output is all
        // a join writes.
        if (Parsed.*option->Given) {
            Error = std::string(Texts::CliOutputTwice) + *attached;
            return false;
        }
        Parsed.*option->Value = *attached;
        Parsed.*option->Given = true;
    }
    return true;
}

// The job's files over the layer the program was given. The output goes to
// the disk block by block as it is written, so the flush at the end has
// little left to wait for; with NoSync the program leaves both to the
// system and ends as soon as the last block is written.
class TCliFiles : public TForwardingFileLayer {
public:
    using TForwardingFileLayer::TForwardingFileLayer;
    bool NoSync = false;

    void StartWriteBack(THandle Handle, int64_t Offset, int64_t Count) override {
        if (!NoSync)
            Inner.StartWriteBack(Handle, Offset, Count);
    }
    bool Flush(THandle Handle, int& Error) override {
        Error = 0;
        return NoSync || Inner.Flush(Handle, Error);
    }
};

// The progress line on a terminal, rewritten in place.
class TProgress {
public:
    explicit TProgress(TCliConsole& Console) : Console(Console), Begun(TClock::now()), Drawn(Begun) {}

    // Starts the line's clock; it is drawn only when Shown.
    void Begin(bool Shown) {
        this->Shown = Shown;
        Begun = TClock::now();
        Drawn = Begun;
    }

    // Names the phase the line shows and starts its clock; the line is
    // rewritten in place, so the phases follow each other on it.
    void Phase(const char* Name) {
        Label = std::string(Name) + ": ";
        Begun = TClock::now();
        Drawn = Begun;
    }

    // Draws the line when it is due, or at once with Now.
    void Update(int64_t Written, int64_t Total, bool Now) {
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
            std::snprintf(line, sizeof line, "\r%s%s %3d%%, %s %.1f MB/s, %s %s    ", Label.c_str(),
                          Texts::CliProgressDone, percent, Texts::CliProgressRate, rate / 1e6,
                          Texts::CliProgressLeft,
                          Duration(static_cast<double>(total - Written) / rate).c_str());
        } else {
            std::snprintf(line, sizeof line, "\r%s%s %3d%%, %s -- MB/s, %s --:--    ", Label.c_str(),
                          Texts::CliProgressDone, percent, Texts::CliProgressRate, Texts::CliProgressLeft);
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
    bool Shown = false;
    TClock::time_point Begun;
    TClock::time_point Drawn;
    std::string Label; // the phase's name and a colon; empty for a join alone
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

// A message as the command line shows it: after the program's name.
std::string Prefixed(const std::string& Message) {
    return std::string(Texts::CliProgram) + Texts::NameSeparator + Message;
}

// The input a fault of the check lies in, and where in it.
std::string InInput(const TCheckReport& Report, const std::vector<TJoinedInput>& Inputs) {
    if (Report.Input < 0)
        return std::string();
    return ShownName(Inputs[static_cast<size_t>(Report.Input)].Path) + Texts::CliInInputAt +
           std::to_string(Report.InputOffset) + Texts::CliInInputAtEnd;
}

// The message for a check of the join that found a fault, for Output and
// the Inputs read.
std::string CheckFailure(const TCheckReport& Report, const std::string& Output,
                         const std::vector<TJoinedInput>& Inputs) {
    const std::string input =
        Report.Input >= 0 ? ShownName(Inputs[static_cast<size_t>(Report.Input)].Path) : std::string();
    switch (Report.Result) {
    case TCheckResult::Differs:
        return Texts::CliVerifyDiffers + std::to_string(Report.Offset) + Texts::CliVerifyDiffersFrom +
               InInput(Report, Inputs);
    case TCheckResult::OutputChanged:
    case TCheckResult::Shorter:
    case TCheckResult::Longer:
        return Texts::CliVerifyOutputChanged + ShownName(Output);
    case TCheckResult::OutputUnreadable:
        return StatusWithReason(Texts::CliVerifyOutputUnreadable + ShownName(Output), Report.Error);
    case TCheckResult::InputGone:
        return Texts::CliVerifyInputGone + input;
    case TCheckResult::InputChanged:
        return Texts::CliVerifyInputChanged + input;
    case TCheckResult::InputUnreadable:
        return StatusWithReason(Texts::CliVerifyInputUnreadable + input, Report.Error);
    case TCheckResult::Stopped:
        return Texts::CliVerifyInterrupted + std::string(Texts::CliVerifyInterruptedHow) + ShownName(Output);
    case TCheckResult::Same:
        break;
    }
    return std::string();
}

// Moves the inputs the check read to the trash, each only while its path
// still names the file the check read, as the check read it, up to the
// trash's move: one changed, replaced or removed since stays, as does one
// the trash will not take. A link goes as the link, and the file it names
// stays. Returns true when every input's own file went to the trash; each
// that did not is named.
bool TrashChecked(TFileLayer& Files, TTrash& Bin, const std::vector<TJoinedInput>& Inputs,
                  TCliConsole& Console) {
    bool allTrashed = true;
    auto tell = [&](const std::string& Message) {
        allTrashed = false;
        Console.Err(Prefixed(Message) + "\n");
    };
    for (const TJoinedInput& input : Inputs) {
        const std::string name = ShownName(input.Path);
        TFileState now;
        bool link = false;
        if (!input.CheckedKnown || !Files.StateAt(input.Path, now, link) || !(now == input.Checked)) {
            tell(Texts::CliChangedSinceCheck + name);
            continue;
        }
        int error = 0;
        switch (Bin.Trash(input.Path, input.Checked, error)) {
        case TTrashResult::Trashed:
            if (link)
                tell(Texts::CliTrashedLinkOnly + name);
            break;
        case TTrashResult::Changed:
            tell(Texts::CliChangedSinceCheck + name);
            break;
        case TTrashResult::Failed:
            tell(StatusWithReason(Texts::CliTrashFailed + name, error));
            break;
        case TTrashResult::Stranded:
            tell(StatusWithReason(Texts::CliTrashedUnproven + name, error));
            break;
        }
    }
    return allTrashed;
}

// What a run knows of one input, besides its path.
struct TEntry {
    bool Named = false;   // named itself, not found in a folder named
    bool NotFile = false; // named, and a FIFO, device or socket
    TIdentityResult Found = TIdentityResult::Unknown;
};

// What a run has come to, handed from phase to phase.
struct TRun {
    TRun(const std::vector<std::string>& Args, TCliConsole& Console, TFileLayer& Files, TTrash& Bin)
        : Args(Args), Console(Console), Files(Files), Bin(Bin), JobFiles(Files), Line(Console), List(Inputs),
          Check(JobFiles) {}

    const std::vector<std::string>& Args;
    TCliConsole& Console;
    TFileLayer& Files;  // as the program was given them
    TTrash& Bin;        // where --trash-inputs moves the inputs
    TCliFiles JobFiles; // what the join and the check reach them through
    TOptions Options;
    bool Verify = false; // --verify, or --trash-inputs
    bool Shown = false;  // progress and the end are told on a terminal
    TProgress Line;
    std::vector<std::string> Inputs; // what is joined, in order
    std::vector<TEntry> Entries;     // what is known of each of Inputs
    const TPathList List;            // Inputs, as the job reads them
    // What --skip-missing passes over before the join, as the lines that
    // would have refused it: told when the rest is refused all the same.
    std::string PassedOver;
    std::vector<std::string> NotFiles; // named inputs left out as no regular file
    TJoinProgress Progress;
    bool Fresh = false; // no output was there before
    std::optional<TJoinJob> Job;
    TMissedEntries Missed;
    // The file the join wrote, so that the check knows it again.
    TFileIdentity Written;
    bool WrittenKnown = false;
    TJoinCheck Check;
    // --resume onto an output there: the bytes of it proven and kept (-1
    // for a join from the start), and the file as the proof read it.
    int64_t Keep = -1;
    TFileState Proven;

    // Tells Message after the program's name; returns Status.
    int Fail(const std::string& Message, int Status) {
        Console.Err(Prefixed(Message) + "\n");
        return Status;
    }
    // Tells a usage error, then where help is.
    int Usage(const std::string& Message) { return Fail(Message + "\n" + Texts::CliSeeHelp, ExitUsage); }
    // Tells Message on a terminal alone, as the end of a run that went well.
    int Done(const char* Message) {
        if (Shown)
            Console.Err(Prefixed(Message) + "\n");
        return ExitComplete;
    }
    // Tells Message unless -q.
    void Say(const std::string& Message) {
        if (!Options.Quiet)
            Console.Err(Prefixed(Message) + "\n");
    }
};

// A phase of a run: nothing to go on, or the run's exit status.
using TPhase = std::optional<int>;
constexpr TPhase GoOn = std::nullopt;

// Text on standard output, which must arrive, as a script may read it: a
// full disk or a closed pipe makes the run fail.
TPhase Print(TRun& Run, const std::string& Text) {
    Run.Console.Out(Text);
    if (const int error = Run.Console.EndOut())
        return Run.Fail(StatusWithReason(Texts::CliStdoutFailed, error), ExitIncomplete);
    return ExitComplete;
}

// The options, and what they ask for alone: help, the version, or a usage
// error.
TPhase ReadOptions(TRun& Run) {
    if (Run.Args.empty()) {
        Run.Console.Err(std::string(Texts::CliUsage) + "\n" + Texts::CliSeeHelp + "\n");
        return ExitUsage;
    }
    TOptions& options = Run.Options;
    std::string error;
    if (!ParseArgs(Run.Args, options, error))
        return Run.Usage(error);
    if (options.Help)
        return Print(Run, HelpText());
    if (options.Version)
        return Print(Run, std::string(Texts::CliProgram) + " " + Product::Version + "\n");
    if (!options.HasOutput)
        return Run.Usage(Texts::CliNoOutput);
    if (options.Check && (options.Resume || options.NoSync))
        return Run.Usage(Texts::CliCheckWrites + std::string(options.Resume ? "--resume" : "--no-sync"));
    Run.Verify = options.Verify || options.TrashInputs;
    if (Run.Verify && options.NoSync)
        return Run.Usage(Texts::CliVerifyNoSync +
                         std::string(options.Verify ? "--verify" : "--trash-inputs"));
    Run.JobFiles.NoSync = options.NoSync;
    return GoOn;
}

// The inputs as the join takes them: wildcards matched, sorted when asked,
// each folder replaced by its segments.
TPhase ExpandFolders(TRun& Run) {
    TOptions& options = Run.Options;
    std::string unlisted;
    int unlistedError = 0;
    if (!ExpandWildcards(Run.Files, options.Inputs, unlisted, unlistedError))
        return Run.Fail(
            StatusWithReason(Texts::WildcardFolderUnreadable + ShownName(unlisted), unlistedError),
            ExitUsage);
    if (options.Sort)
        NaturalPathSort(options.Inputs);
    for (const std::string& path : options.Inputs) {
        int error = 0;
        const TFileKind kind = Run.Files.Info(path, error, TInfoDepth::Kind).Kind;
        if (kind != TFileKind::Folder)
            Run.Inputs.push_back(path);
        else if (!FolderSegments(Run.Files, path, Run.Inputs, error))
            return Run.Fail(StatusWithReason(Texts::CliFolderUnreadable + ShownName(path), error), ExitUsage);
        TEntry entry;
        entry.Named = kind != TFileKind::Folder;
        entry.NotFile = kind == TFileKind::Other;
        Run.Entries.resize(Run.Inputs.size(), entry);
    }
    return GoOn;
}

// Puts Run's inputs in natural order of their whole paths, each entry's
// facts along with it.
void SortInputs(TRun& Run) {
    std::vector<size_t> order(Run.Inputs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t A, size_t B) { return NaturalPathLess(Run.Inputs[A], Run.Inputs[B]); });
    std::vector<std::string> inputs;
    std::vector<TEntry> entries;
    for (const size_t i : order) {
        inputs.push_back(std::move(Run.Inputs[i]));
        entries.push_back(Run.Entries[i]);
    }
    Run.Inputs = std::move(inputs);
    Run.Entries = std::move(entries);
}

// Missing inputs and named ones that are no regular file refused (with
// --skip-missing passed over), and files reached twice left out.
TPhase FindInputs(TRun& Run) {
    std::vector<TIdentityResult> found;
    std::vector<TFileIdentity> identities;
    Run.Files.Identities(Run.Inputs, found, identities);
    // A name mistyped in a script, or a FIFO or device named, must not pass
    // for a whole join: each is named, and nothing is created.
    std::string unjoinable;
    std::vector<bool> notFile(Run.Inputs.size());
    for (size_t i = 0; i < Run.Inputs.size(); ++i) {
        Run.Entries[i].Found = found[i];
        notFile[i] = Run.Entries[i].NotFile && found[i] != TIdentityResult::Missing;
        if (found[i] == TIdentityResult::Missing)
            unjoinable += Prefixed(Texts::CliMissingInput + ShownName(Run.Inputs[i])) + "\n";
        else if (notFile[i])
            unjoinable += Prefixed(Texts::CliNotFileInput + ShownName(Run.Inputs[i])) + "\n";
    }
    if (!Run.Options.SkipMissing && !unjoinable.empty()) {
        Run.Console.Err(unjoinable);
        return ExitUsage;
    }
    Run.PassedOver = unjoinable;
    // Never opened: opening a device may do something of its own.
    LeaveOut(Run.Entries, notFile);
    LeaveOut(identities, notFile);
    Run.NotFiles = LeaveOut(Run.Inputs, notFile);
    LeaveOut(found, notFile);
    // A file reached twice (a folder and one of its files, a link) is
    // joined once, at its first place.
    TFileRepeats repeats;
    const std::vector<bool> repeated = repeats.Mark(found, identities);
    LeaveOut(Run.Entries, repeated);
    for (const std::string& path : LeaveOut(Run.Inputs, repeated))
        if (!Run.Options.Quiet)
            Run.Console.Err(Prefixed(Texts::CliRepeatLeftOut + ShownName(path)) + "\n");
    // The paths given were sorted first, so that the repeat kept is the one
    // a folder's order puts first; what is joined then goes in natural
    // order of the whole paths, a file named inside a folder named among
    // the folder's segments.
    if (Run.Options.Sort)
        SortInputs(Run);
    return GoOn;
}

// Refusals come before the output is created, so a refused run leaves
// every file as it was; what is wrong with the output is told first, as
// another input would not mend it.
TPhase Refusals(TRun& Run) {
    const std::string& output = Run.Options.Output;
    int asked = 0;
    const TFileKind outputKind = Run.Files.Info(output, asked, TInfoDepth::Kind).Kind;
    if (outputKind == TFileKind::Folder || outputKind == TFileKind::Other)
        return Run.Fail(Texts::CliOutputNotFile + ShownName(output), ExitUsage);
    if (Run.Files.Info(ContainingFolder(output), asked, TInfoDepth::Kind).Kind == TFileKind::Missing)
        return Run.Fail(std::string(Texts::OutputCreateFailed) + Texts::NameSeparator + ShownName(output) +
                            Texts::ReasonSeparator + Texts::ReasonMissingFolder,
                        ExitUsage);
    if (OutputNamesInput(Run.Files, output, Run.List))
        return Run.Fail(std::string(Texts::OutputIsInput) + Texts::NameSeparator + ShownName(output),
                        ExitUsage);
    // Two inputs at least, of those that are there; what --skip-missing
    // passed over is named first.
    std::vector<std::string> there;
    for (size_t i = 0; i < Run.Inputs.size(); ++i)
        if (Run.Entries[i].Found != TIdentityResult::Missing)
            there.push_back(Run.Inputs[i]);
    if (there.size() < 2)
        Run.Console.Err(Run.PassedOver);
    if (there.empty())
        return Run.Fail(Texts::NoFilesToJoin, ExitUsage);
    if (there.size() == 1)
        return Run.Fail(Texts::CliOneInput + ShownName(there[0]), ExitUsage);
    return GoOn;
}

// A shell's glob lists seg10 before seg2: the order of the files named
// stands, but the user hears of it once. Inputs are trashed only after a
// join in natural order of the whole list, folders' segments among the
// files (as --sort gives it), as the wrong order verified is still the
// wrong join. Only inputs that are there are told of.
TPhase Order(TRun& Run) {
    const TOptions& options = Run.Options;
    std::vector<std::string> told;
    for (size_t i = 0; i < Run.Inputs.size(); ++i)
        if (Run.Entries[i].Found != TIdentityResult::Missing && (options.TrashInputs || Run.Entries[i].Named))
            told.push_back(Run.Inputs[i]);
    const int pair = FirstOutOfOrder(told);
    if (pair < 0 || (!options.TrashInputs && options.Quiet))
        return GoOn;
    const auto first = static_cast<size_t>(pair);
    const std::string order = Texts::CliOutOfOrder + ShownName(told[first]) + Texts::CliOutOfOrderBefore +
                              ShownName(told[first + 1]);
    if (options.TrashInputs)
        return Run.Fail(order + Texts::CliOutOfOrderRefused, ExitUsage);
    Run.Console.Err(Prefixed(order + Texts::CliOutOfOrderHow) + "\n");
    return GoOn;
}

// A join that plainly cannot fit where its output goes is refused before
// its first byte, not once the disk is full.
TPhase Room(TRun& Run) {
    const std::string& output = Run.Options.Output;
    Run.Shown = !Run.Options.Quiet && Run.Console.ErrIsTerminal();
    Run.Line.Begin(Run.Shown);
    if (Run.Verify || Run.Keep >= 0)
        Run.Line.Phase(Texts::CliPhaseJoin);
    int asked = 0;
    Run.Fresh = Run.Files.Info(output, asked, TInfoDepth::Kind).Kind == TFileKind::Missing;
    std::vector<int64_t> sizes;
    sizes.reserve(Run.Inputs.size());
    for (const std::string& path : Run.Inputs)
        sizes.push_back(Run.Files.Info(path, asked, TInfoDepth::Kind).InputSize());
    Run.Progress.Begin(std::move(sizes));
    // A resume writes the rest alone, and its output keeps what it holds.
    const int64_t expected = Run.Progress.Expected() - std::max<int64_t>(Run.Keep, 0);
    TVolumeRoom room = Run.Files.RoomAt(output);
    if (Run.Keep >= 0)
        room.Held = 0;
    if (const TRoomVerdict verdict = RoomFor(expected, room); verdict != TRoomVerdict::Fits)
        return Run.Fail(RoomRefusal(verdict, expected, room) + ": " + ShownName(output), ExitUsage);
    return GoOn;
}

// Tells an entry the join passed over, as it reaches it.
void TellPassedOver(TRun& Run, const TStepReport& Step) {
    if (Run.Options.Quiet || Step.Kind != TStepKind::EntryTaken)
        return;
    const char* text = Step.Entry == TEntryResult::Missing      ? Texts::CliSkippedMissing
                       : Step.Entry == TEntryResult::Gone       ? Texts::CliInputGone
                       : Step.Entry == TEntryResult::Unreadable ? Texts::CliSkippedUnreadable
                                                                : nullptr;
    if (text == nullptr)
        return;
    Run.Line.Break();
    Run.Console.Err(Prefixed(text + ShownName(Run.Inputs[static_cast<size_t>(Step.Index)])) + "\n");
}

// The join, step after step until it ends or is stopped.
TPhase Join(TRun& Run) {
    const std::string& output = Run.Options.Output;
    // Stopped before the join began: nothing is created.
    if (const int signal = Run.Console.Interrupted())
        return Run.Fail(Texts::CliInterrupted, ExitSignalBase + signal);
    TJoinJob& job = Run.Job.emplace(Run.JobFiles);
    // Unless told to pass over missing inputs, every one was found above.
    const TMissingEntry missing = Run.Options.SkipMissing ? TMissingEntry::Skipped : TMissingEntry::Gone;
    const bool opened =
        Run.Keep >= 0 ? job.Resume(output, Run.Proven, Run.Keep, missing) : job.Start(output, missing);
    // Changed since the proof read it: nothing was opened for writing.
    if (!opened && Run.Keep >= 0 && job.CreateError == 0)
        return Run.Fail(Texts::CliResumeOutputChanged + std::string(Texts::CliResumeRefused) +
                            ShownName(output),
                        ExitUsage);
    if (!opened)
        return Run.Fail(StatusWithReason(std::string(Texts::OutputCreateFailed) + Texts::NameSeparator +
                                             ShownName(output),
                                         job.CreateError),
                        ExitUsage);
    // A new output gets its room set aside up front, which makes the copy
    // faster; one already there is left to grow as it is written.
    if (Run.Fresh)
        job.Reserve(Run.Progress.Expected());
    int asked = 0;
    Run.WrittenKnown = IdentityResultOf(Run.Files.Info(output, asked, TInfoDepth::Identity), Run.Written) ==
                       TIdentityResult::Known;
    while (!Run.Console.Interrupted()) {
        const bool finished = job.StepPiece(Run.List, Piece) == TStepResult::Finished;
        const TStepReport& step = job.LastStep;
        Run.Progress.Follow(step);
        Run.Missed.Follow(step, Run.List);
        TellPassedOver(Run, step);
        if (Run.Verify)
            Run.Check.Follow(step, step.Kind == TStepKind::EntryTaken
                                       ? Run.Inputs[static_cast<size_t>(step.Index)]
                                       : std::string());
        if (finished)
            return GoOn;
        Run.Line.Update(Run.Progress.Done(), Run.Progress.Expected() - std::max<int64_t>(Run.Keep, 0), false);
    }
    // The output keeps what was written, and the room set aside past it is
    // given back as the job closes it; a resume goes on from there.
    Run.Line.Break();
    return Run.Fail(Texts::CliInterrupted + std::string(Texts::CliInterruptedHow) + ShownName(output),
                    ExitSignalBase + Run.Console.Interrupted());
}

// How the join ended; a run without a check ends here.
TPhase JoinEnd(TRun& Run) {
    const TMissedEntries& missed = Run.Missed;
    Run.Line.Update(Run.Progress.Done(), Run.Progress.Expected() - std::max<int64_t>(Run.Keep, 0), true);
    const TJoinOutcome outcome = Run.Job->Outcome();
    const bool whole = missed.Count() == 0 && Run.NotFiles.empty();
    // The check's phase follows on the same line.
    if (outcome != TJoinOutcome::Complete || !Run.Verify || !whole)
        Run.Line.Break();
    if (outcome != TJoinOutcome::Complete)
        return Run.Fail(StatusWithReason(EndMessage(outcome), OutcomeError(*Run.Job)), ExitIncomplete);
    // Inputs passed over are told at the end, as a warning that the output
    // is not the join of the whole list.
    if (!Run.Options.Quiet) {
        for (const std::string& path : Run.NotFiles)
            Run.Console.Err(Prefixed(Texts::CliNotFileLeftOut + ShownName(path)) + "\n");
        if (missed.Count() > 0)
            Run.Console.Err(Prefixed(CompleteMessage(missed.Count(), ShownName(missed.First()))) + "\n");
    }
    if (!Run.Verify)
        return whole ? Run.Done(Texts::JoinComplete) : ExitComplete;
    return GoOn;
}

// The join read back from the disk and set against its inputs; a run that
// trashes nothing ends here.
TPhase Verify(TRun& Run) {
    Run.Line.Phase(Texts::CliPhaseVerify);
    const int64_t total = Run.Check.Total();
    const TCheckReport report =
        Run.Check.Check(Run.Options.Output, Run.WrittenKnown ? &Run.Written : nullptr, [&](int64_t Done) {
            Run.Line.Update(Done, total, false);
            return Run.Console.Interrupted() == 0;
        });
    if (report.Result != TCheckResult::Same) {
        Run.Line.Break();
        return Run.Fail(CheckFailure(report, Run.Options.Output, Run.Check.Inputs()),
                        report.Result == TCheckResult::Stopped ? ExitSignalBase + Run.Console.Interrupted()
                                                               : ExitIncomplete);
    }
    Run.Line.Update(total, total, true);
    Run.Line.Break();
    if (!Run.Options.TrashInputs)
        return Run.Done(Texts::CliVerified);
    return GoOn;
}

// Proven on the disk: the inputs read go to the trash, never further, each
// file once as the list names it once.
TPhase Trash(TRun& Run) {
    const bool checked = Run.Options.Check;
    if (!TrashChecked(Run.JobFiles, Run.Bin, Run.Check.Inputs(), Run.Console))
        return Run.Fail(checked ? Texts::CliCheckNotAllTrashed : Texts::CliNotAllTrashed, ExitNotTrashed);
    if (checked)
        Run.Say(Texts::CliCheckedTrashed + ShownName(Run.Options.Output));
    return checked ? ExitComplete : Run.Done(Texts::CliVerifiedTrashed);
}

// The join the inputs make, planned in Check as the engine would make it,
// without writing it; with Tell, the inputs it passes over as missing are
// told as a join tells them. Ends the run when an input cannot be read, as
// nothing can be proven without it (Refused names what that stops), or
// when the inputs give nothing at all.
TPhase PlanJoin(TRun& Run, TJoinCheck& Check, const std::string& Refused, bool Tell) {
    int error = 0;
    const std::vector<TEntryResult> plan = Check.Plan(Run.Inputs, error);
    for (size_t i = 0; i < plan.size(); ++i) {
        const std::string name = ShownName(Run.Inputs[i]);
        if (plan[i] == TEntryResult::Unreadable)
            return Run.Fail(StatusWithReason(Texts::CliCheckInputUnreadable + name, error) + Refused,
                            ExitUsage);
        // Found as the run began: gone since, unless it may be missing.
        if (plan[i] == TEntryResult::Missing && !Run.Options.SkipMissing)
            return Run.Fail(Texts::CliCheckInputGone + name + Refused, ExitUsage);
        if (plan[i] == TEntryResult::Missing && Tell)
            Run.Say(Texts::CliSkippedMissing + name);
    }
    if (Check.Total() == 0)
        return Run.Fail(EndMessage(TJoinOutcome::NothingJoined), ExitIncomplete);
    return GoOn;
}

// The output read back past the cache and set against Check, with the
// verify's progress line on a terminal.
TCheckReport ReadBack(TRun& Run, TJoinCheck& Check, TCheckScope Scope) {
    Run.Shown = !Run.Options.Quiet && Run.Console.ErrIsTerminal();
    Run.Line.Begin(Run.Shown);
    Run.Line.Phase(Texts::CliPhaseVerify);
    const int64_t total = Check.Total();
    const TCheckReport report = Check.Check(
        Run.Options.Output, nullptr,
        [&](int64_t Done) {
            Run.Line.Update(Done, total, false);
            return Run.Console.Interrupted() == 0;
        },
        Scope);
    if (report.Result == TCheckResult::Same)
        Run.Line.Update(total, total, true);
    Run.Line.Break();
    return report;
}

// --check: the output already on the disk read back and set against the
// join its inputs make; nothing is written. A good check ends with the
// trash when asked.
TPhase CheckJoin(TRun& Run) {
    if (!Run.Options.Check)
        return GoOn;
    const std::string& output = Run.Options.Output;
    const std::string name = ShownName(output);
    if (const TPhase status = PlanJoin(Run, Run.Check, std::string(), true))
        return status;
    int asked = 0;
    if (Run.Files.Info(output, asked, TInfoDepth::Kind).Kind == TFileKind::Missing)
        return Run.Fail(Texts::CliCheckNoOutput + name, ExitUsage);
    const TCheckReport report = ReadBack(Run, Run.Check, TCheckScope::Whole);
    const std::vector<TJoinedInput>& inputs = Run.Check.Inputs();
    const std::string input =
        report.Input >= 0 ? ShownName(inputs[static_cast<size_t>(report.Input)].Path) : "";
    switch (report.Result) {
    case TCheckResult::Same:
        if (Run.Options.TrashInputs)
            return Trash(Run);
        Run.Say(Texts::CliChecked + name);
        return ExitComplete;
    case TCheckResult::Differs:
        return Run.Fail(Texts::CliVerifyDiffers + std::to_string(report.Offset) +
                            Texts::CliVerifyDiffersFrom + InInput(report, inputs),
                        ExitIncomplete);
    case TCheckResult::Shorter:
        return Run.Fail(Texts::CliCheckShort + std::to_string(Run.Check.Total() - report.Offset) +
                            Texts::CliCheckShortIn + InInput(report, inputs) + Texts::CliCheckShortHow,
                        ExitIncomplete);
    case TCheckResult::Longer:
        return Run.Fail(Texts::CliCheckLong + std::to_string(report.Output.Size - report.Offset) +
                            Texts::CliCheckLongOf + name,
                        ExitIncomplete);
    case TCheckResult::OutputChanged:
        return Run.Fail(Texts::CliCheckNoOutput + name, ExitUsage);
    case TCheckResult::OutputUnreadable:
        return Run.Fail(StatusWithReason(Texts::CliCheckOutputUnreadable + name, report.Error), ExitUsage);
    case TCheckResult::InputGone:
        return Run.Fail(Texts::CliCheckInputGone + input, ExitUsage);
    case TCheckResult::InputChanged:
        return Run.Fail(Texts::CliCheckInputChanged + input, ExitUsage);
    case TCheckResult::InputUnreadable:
        return Run.Fail(StatusWithReason(Texts::CliCheckInputUnreadable + input, report.Error), ExitUsage);
    case TCheckResult::Stopped:
        break;
    }
    return Run.Fail(Texts::CliCheckInterrupted + name, ExitSignalBase + Run.Console.Interrupted());
}

// Why a proof of the output as the start of the join failed: empty when it
// did not, and Keep then set to the bytes to keep.
std::string ProofFault(const TCheckReport& Report, const TJoinCheck& Proof, int64_t& Keep) {
    const std::vector<TJoinedInput>& inputs = Proof.Inputs();
    const std::string input =
        Report.Input >= 0 ? ShownName(inputs[static_cast<size_t>(Report.Input)].Path) : std::string();
    switch (Report.Result) {
    case TCheckResult::Same:
        Keep = Proof.Total();
        return std::string();
    case TCheckResult::Shorter:
        Keep = Report.Offset;
        return std::string();
    case TCheckResult::Differs:
        // Zeros past the proven bytes are what a stopped system leaves of
        // blocks it had not written: written again, within the join's size.
        if (Report.ZerosPast && Report.OutputKnown && Report.Output.Size <= Proof.Total()) {
            Keep = Report.Offset;
            return std::string();
        }
        return Texts::CliResumeDiffers + std::to_string(Report.Offset) + Texts::CliVerifyDiffersFrom +
               InInput(Report, inputs);
    case TCheckResult::Longer:
        return Texts::CliResumeLonger + std::to_string(Report.Output.Size - Report.Offset) +
               Texts::CliResumeLongerBytes;
    case TCheckResult::OutputChanged:
        return Texts::CliResumeOutputChanged;
    case TCheckResult::OutputUnreadable:
        return StatusWithReason(Texts::CliResumeOutputUnreadable, Report.Error);
    case TCheckResult::InputGone:
        return Texts::CliResumeInputGone + input;
    case TCheckResult::InputChanged:
        return Texts::CliResumeInputChanged + input;
    case TCheckResult::InputUnreadable:
        return StatusWithReason(Texts::CliResumeInputUnreadable + input, Report.Error);
    case TCheckResult::Stopped:
        break;
    }
    return Texts::CliResumeInterrupted;
}

// --resume onto an output there: it is read back past the cache and proven
// the start of the join before a byte is written; Keep is then what stays.
// An output that is anything else is left as it was, bytes and times.
TPhase ProveOutput(TRun& Run) {
    if (!Run.Options.Resume)
        return GoOn;
    const std::string& output = Run.Options.Output;
    const std::string name = ShownName(output);
    const std::string refused = Texts::CliResumeRefused + name;
    int asked = 0;
    if (Run.Files.Info(output, asked, TInfoDepth::Kind).Kind == TFileKind::Missing) {
        Run.Say(Texts::CliResumeFresh + name);
        return GoOn;
    }
    TJoinCheck proof(Run.JobFiles);
    if (const TPhase status = PlanJoin(Run, proof, refused, false))
        return status;
    const TCheckReport report = ReadBack(Run, proof, TCheckScope::Prefix);
    int64_t keep = -1;
    const std::string fault = ProofFault(report, proof, keep);
    if (report.Result == TCheckResult::Stopped)
        return Run.Fail(fault + refused, ExitSignalBase + Run.Console.Interrupted());
    if (!fault.empty())
        return Run.Fail(fault + refused, ExitUsage);
    if (!report.OutputKnown)
        return Run.Fail(Texts::CliResumeOutputChanged + refused, ExitUsage);
    if (keep == proof.Total()) {
        Run.Say(Texts::CliResumeWhole + name);
        if (Run.Options.TrashInputs && !TrashChecked(Run.JobFiles, Run.Bin, proof.Inputs(), Run.Console))
            return Run.Fail(Texts::CliCheckNotAllTrashed, ExitNotTrashed);
        return ExitComplete;
    }
    // An input changed since the proof read it is not what was proven.
    for (const TJoinedInput& input : proof.Inputs()) {
        TFileState now;
        bool link = false;
        if (input.CheckedKnown && (!Run.Files.StateAt(input.Path, now, link) || !(now == input.Checked)))
            return Run.Fail(Texts::CliResumeInputChanged + ShownName(input.Path) + refused, ExitUsage);
    }
    Run.Keep = keep;
    Run.Proven = report.Output;
    std::string said = Texts::CliResumeProven + std::to_string(keep) + Texts::CliResumeProvenBytes;
    if (report.Output.Size > keep)
        said +=
            Texts::CliResumeZeros + std::to_string(report.Output.Size - keep) + Texts::CliResumeZerosBytes;
    Run.Say(said + Texts::CliResumeRest + std::to_string(proof.Total() - keep) + Texts::CliResumeRestBytes +
            Texts::NameSeparator + name);
    return GoOn;
}

// The phases of a run, in order; each goes on, or ends the run.
TPhase (*const Phases[])(TRun&) = {ReadOptions, ExpandFolders, FindInputs, Refusals, Order,  CheckJoin,
                                   ProveOutput, Room,          Join,       JoinEnd,  Verify, Trash};

} // namespace

int RunCli(const std::vector<std::string>& Args, TCliConsole& Console, TFileLayer& Files, TTrash& Bin) {
    TRun run(Args, Console, Files, Bin);
    for (const auto phase : Phases)
        if (const TPhase status = phase(run))
            return *status;
    return ExitComplete;
}
