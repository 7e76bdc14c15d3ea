#include "cli.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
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
#include "progress.h"
#include "room.h"
#include "segments.h"
#include "verify.h"
#include "wildcards.h"

#ifndef RECJOIN_VERSION
#define RECJOIN_VERSION "0"
#endif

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
        } else if (arg == "--verify") {
            Options.Verify = true;
        } else if (arg == "--trash-inputs") {
            Options.TrashInputs = true;
        } else if (arg == "--sort") {
            Options.Sort = true;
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
    TProgress(TCliConsole& Console, bool Shown)
        : Console(Console), Shown(Shown), Begun(TClock::now()), Drawn(Begun) {}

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
    const bool Shown;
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

// The message for a check of the join that found a fault, for Output and
// the Inputs read.
std::string CheckFailure(const TCheckReport& Report, const std::string& Output,
                         const std::vector<TJoinedInput>& Inputs) {
    const std::string input =
        Report.Input >= 0 ? ShownName(Inputs[static_cast<size_t>(Report.Input)].Path) : std::string();
    switch (Report.Result) {
    case TCheckResult::Differs:
        return Texts::CliVerifyDiffers + std::to_string(Report.Offset) + Texts::CliVerifyDiffersFrom + input;
    case TCheckResult::OutputChanged:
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
        return Texts::CliVerifyInterrupted;
    case TCheckResult::Same:
        break;
    }
    return std::string();
}

// Moves the inputs the check read to the trash, each only while its path
// still names the file the check read, as the check read it: one changed,
// replaced or removed since stays, as does one the trash will not take. A
// link goes as the link, and the file it names stays. Returns true when
// every input's own file went to the trash; each that did not is named.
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
        if (!Bin.Trash(input.Path, error))
            tell(StatusWithReason(Texts::CliTrashFailed + name, error));
        else if (link)
            tell(Texts::CliTrashedLinkOnly + name);
    }
    return allTrashed;
}

} // namespace

int RunCli(const std::vector<std::string>& Args, TCliConsole& Console, TFileLayer& Files, TTrash& Bin) {
    auto fail = [&](const std::string& Message, int Status) {
        Console.Err(Prefixed(Message) + "\n");
        return Status;
    };
    if (Args.empty()) {
        Console.Err(std::string(Texts::CliUsage) + "\n" + Texts::CliSeeHelp + "\n");
        return ExitUsage;
    }
    TOptions options;
    std::string error;
    if (!ParseArgs(Args, options, error))
        return fail(error + "\n" + Texts::CliSeeHelp, ExitUsage);
    // What is printed must arrive, as a script may read it: a full disk or a
    // closed pipe makes the run fail.
    auto print = [&](const std::string& Text) {
        Console.Out(Text);
        if (const int error = Console.EndOut())
            return fail(StatusWithReason(Texts::CliStdoutFailed, error), ExitIncomplete);
        return ExitComplete;
    };
    if (options.Help)
        return print(Texts::CliHelp);
    if (options.Version)
        return print(std::string(Texts::CliProgram) + " " + RECJOIN_VERSION + "\n");
    if (!options.HasOutput)
        return fail(std::string(Texts::CliNoOutput) + "\n" + Texts::CliSeeHelp, ExitUsage);
    const bool verify = options.Verify || options.TrashInputs;
    if (verify && options.NoSync)
        return fail(std::string(Texts::CliVerifyNoSync) + (options.Verify ? "--verify" : "--trash-inputs") +
                        "\n" + Texts::CliSeeHelp,
                    ExitUsage);
    const std::string& output = options.Output;

    std::string unlisted;
    int unlistedError = 0;
    if (!ExpandWildcards(Files, options.Inputs, unlisted, unlistedError))
        return fail(StatusWithReason(Texts::WildcardFolderUnreadable + ShownName(unlisted), unlistedError),
                    ExitUsage);
    if (options.Sort)
        NaturalSort(options.Inputs);
    std::vector<std::string> inputs;
    std::vector<bool> named; // named itself, not found in a folder named
    for (const std::string& path : options.Inputs) {
        int error = 0;
        const bool folder = Files.Info(path, error).Kind == TFileKind::Folder;
        if (!folder)
            inputs.push_back(path);
        else if (!FolderSegments(Files, path, inputs, error))
            return fail(StatusWithReason(Texts::CliFolderUnreadable + ShownName(path), error), ExitUsage);
        named.resize(inputs.size(), !folder);
    }
    std::vector<TIdentityResult> found;
    std::vector<TFileIdentity> identities;
    Files.Identities(inputs, found, identities);
    // A name mistyped in a script must not pass for a whole join: every
    // missing input is named, and nothing is created.
    if (!options.SkipMissing) {
        std::string missing;
        for (size_t i = 0; i < inputs.size(); ++i)
            if (found[i] == TIdentityResult::Missing)
                missing += Prefixed(Texts::CliMissingInput + ShownName(inputs[i])) + "\n";
        if (!missing.empty()) {
            Console.Err(missing);
            return ExitUsage;
        }
    }
    // A file reached twice (a folder and one of its files, a link) is
    // joined once, at its first place.
    TFileRepeats repeats;
    const std::vector<bool> repeated = repeats.Mark(found, identities);
    LeaveOut(named, repeated);
    for (const std::string& path : LeaveOut(inputs, repeated))
        if (!options.Quiet)
            Console.Err(Prefixed(Texts::CliRepeatLeftOut + ShownName(path)) + "\n");
    // Refusals come before the output is created, so a refused run leaves
    // every file as it was; what is wrong with the output is told first, as
    // another input would not mend it.
    int asked = 0;
    const TFileKind outputKind = Files.Info(output, asked).Kind;
    if (outputKind == TFileKind::Folder || outputKind == TFileKind::Other)
        return fail(Texts::CliOutputNotFile + ShownName(output), ExitUsage);
    if (Files.Info(ContainingFolder(output), asked).Kind == TFileKind::Missing)
        return fail(std::string(Texts::OutputCreateFailed) + Texts::NameSeparator + ShownName(output) +
                        Texts::ReasonSeparator + Texts::ReasonMissingFolder,
                    ExitUsage);
    const TPathList list(inputs);
    if (OutputNamesInput(Files, output, list))
        return fail(std::string(Texts::OutputIsInput) + Texts::NameSeparator + ShownName(output), ExitUsage);
    if (inputs.empty())
        return fail(Texts::NoFilesToJoin, ExitUsage);
    if (inputs.size() == 1)
        return fail(Texts::CliOneInput + ShownName(inputs[0]), ExitUsage);

    // A shell's glob lists seg10 before seg2: the order given stands, but
    // the user hears of it once. Inputs are trashed only after a join in
    // natural order (or one asked for with --sort), as the wrong order
    // verified is still the wrong join.
    std::vector<std::string> namedFiles;
    for (size_t i = 0; i < inputs.size(); ++i)
        if (named[i])
            namedFiles.push_back(inputs[i]);
    if (const int pair = FirstOutOfOrder(namedFiles); pair >= 0 && (options.TrashInputs || !options.Quiet)) {
        const auto first = static_cast<size_t>(pair);
        const std::string order = Texts::CliOutOfOrder + ShownName(namedFiles[first]) +
                                  Texts::CliOutOfOrderBefore + ShownName(namedFiles[first + 1]);
        if (options.TrashInputs)
            return fail(order + Texts::CliOutOfOrderRefused, ExitUsage);
        Console.Err(Prefixed(order + Texts::CliOutOfOrderHow) + "\n");
    }

    const bool shown = !options.Quiet && Console.ErrIsTerminal();
    TProgress line(Console, shown);
    if (verify)
        line.Phase(Texts::CliPhaseJoin);
    const bool fresh = Files.Info(output, asked).Kind == TFileKind::Missing;
    TJoinProgress progress;
    {
        std::vector<int64_t> sizes;
        sizes.reserve(inputs.size());
        for (const std::string& path : inputs)
            sizes.push_back(Files.Info(path, asked).InputSize());
        progress.Begin(std::move(sizes));
    }
    // A join that plainly cannot fit where its output goes is refused
    // before its first byte, not once the disk is full.
    const TVolumeRoom room = Files.RoomAt(output);
    if (const TRoomVerdict verdict = RoomFor(progress.Expected(), room); verdict != TRoomVerdict::Fits)
        return fail(RoomRefusal(verdict, progress.Expected(), room) + ": " + ShownName(output), ExitUsage);
    TCliFiles files(Files);
    files.NoSync = options.NoSync;
    // Entries passed over are told as the join reaches them.
    auto tell = [&](const TStepReport& Step) {
        if (options.Quiet || Step.Kind != TStepKind::EntryTaken)
            return;
        const char* text = Step.Entry == TEntryResult::Missing      ? Texts::CliSkippedMissing
                           : Step.Entry == TEntryResult::Gone       ? Texts::CliInputGone
                           : Step.Entry == TEntryResult::Unreadable ? Texts::CliSkippedUnreadable
                                                                    : nullptr;
        if (text == nullptr)
            return;
        line.Break();
        Console.Err(Prefixed(text + ShownName(inputs[static_cast<size_t>(Step.Index)])) + "\n");
    };
    // Stopped before the join began: nothing is created.
    if (const int signal = Console.Interrupted())
        return fail(Texts::CliInterrupted, ExitSignalBase + signal);
    TJoinJob job(files);
    // Unless told to pass over missing inputs, every one was found above.
    job.ListChecked = !options.SkipMissing;
    if (!job.Start(output))
        return fail(StatusWithReason(std::string(Texts::OutputCreateFailed) + Texts::NameSeparator +
                                         ShownName(output),
                                     job.CreateError),
                    ExitUsage);
    // A new output gets its room set aside up front, which makes the copy
    // faster; one already there is left to grow as it is written.
    if (fresh)
        job.Reserve(progress.Expected());
    // The file written, so that the check knows it again.
    TFileIdentity written;
    const bool writtenKnown = IdentityResultOf(Files.Info(output, asked), written) == TIdentityResult::Known;
    TJoinCheck check(files);

    TMissedEntries missed;
    bool finished = false;
    while (!Console.Interrupted()) {
        finished = job.StepPiece(list, Piece) == TStepResult::Finished;
        progress.Follow(job.LastStep);
        missed.Follow(job.LastStep, list);
        tell(job.LastStep);
        if (verify)
            check.Follow(job.LastStep, job.LastStep.Kind == TStepKind::EntryTaken
                                           ? inputs[static_cast<size_t>(job.LastStep.Index)]
                                           : std::string());
        if (finished)
            break;
        line.Update(progress.Done(), progress.Expected(), false);
    }
    // The output keeps what was written, and the room set aside past it is
    // given back as the job closes it.
    if (!finished) {
        line.Break();
        return fail(Texts::CliInterrupted, ExitSignalBase + Console.Interrupted());
    }
    line.Update(progress.Done(), progress.Expected(), true);
    const TJoinOutcome outcome = job.Outcome();
    // The check's phase follows on the same line.
    if (outcome != TJoinOutcome::Complete || !verify || missed.Count() > 0)
        line.Break();
    if (outcome != TJoinOutcome::Complete)
        return fail(StatusWithReason(EndMessage(outcome), OutcomeError(job)), ExitIncomplete);
    // Inputs passed over as missing are summed up at the end, as a warning
    // that the output is not the join of the whole list.
    if (missed.Count() > 0 && !options.Quiet)
        Console.Err(Prefixed(CompleteMessage(missed.Count(), ShownName(missed.First()))) + "\n");
    if (!verify) {
        if (shown && missed.Count() == 0)
            Console.Err(Prefixed(Texts::JoinComplete) + "\n");
        return ExitComplete;
    }

    // The join read back from the disk and set against its inputs.
    line.Phase(Texts::CliPhaseVerify);
    const int64_t total = check.Total();
    const TCheckReport report = check.Check(output, writtenKnown ? &written : nullptr, [&](int64_t Done) {
        line.Update(Done, total, false);
        return Console.Interrupted() == 0;
    });
    if (report.Result != TCheckResult::Same) {
        line.Break();
        return fail(CheckFailure(report, output, check.Inputs()), report.Result == TCheckResult::Stopped
                                                                      ? ExitSignalBase + Console.Interrupted()
                                                                      : ExitIncomplete);
    }
    line.Update(total, total, true);
    line.Break();
    if (!options.TrashInputs) {
        if (shown)
            Console.Err(Prefixed(Texts::CliVerified) + "\n");
        return ExitComplete;
    }

    // Proven on the disk: the inputs read go to the trash, never further,
    // each file once as the list names it once.
    const bool allTrashed = TrashChecked(files, Bin, check.Inputs(), Console);
    if (!allTrashed)
        return fail(Texts::CliNotAllTrashed, ExitNotTrashed);
    if (shown)
        Console.Err(Prefixed(Texts::CliVerifiedTrashed) + "\n");
    return ExitComplete;
}
