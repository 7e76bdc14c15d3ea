// The proof of a join on the disk: its output read back, past the system's
// cache, and set byte for byte against its inputs as they are now, under
// the join's own rule. One reader for every use: the verify after a join,
// the check of a join made before (by the window too), and the proof of a
// stopped join's output before it is resumed. Free of any platform: it
// reaches files through the file layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "file_io.h"
#include "join_job.h"

// An input the join reads (it gives data, or opens and gives nothing), in
// join order.
struct TJoinedInput {
    std::string Path;
    bool Whole = false; // read from its first byte, else from past its lead
    int64_t Bytes = 0;  // what it adds to the output
    // The file as the check opened it to read it, before its first byte
    // was read; Known is false until then, or when it could not be asked.
    TFileState Checked;
    bool CheckedKnown = false;
};

enum class TCheckResult {
    Same,             // the output holds exactly what its inputs give
    Differs,          // a byte differs: Offset and Input tell which
    Shorter,          // the output ends early, at Offset; up to there it is the join
    Longer,           // the output holds the whole join, then more past Offset
    OutputChanged,    // the output is gone or replaced since the join wrote it
    OutputUnreadable, // the output could not be opened or read: Error
    InputGone,        // Input is no longer there
    InputChanged,     // Input is shorter or longer than when it was joined
    InputUnreadable,  // Input could not be opened or read: Error
    Stopped,          // the caller stopped the check
};

struct TCheckReport {
    TCheckResult Result = TCheckResult::Same;
    // Differs: the output's first byte that differs; Shorter: the output's
    // size, the first byte it lacks; Longer: the join's size.
    int64_t Offset = -1;
    int Input = -1;           // the input concerned, as an index into Inputs()
    int64_t InputOffset = -1; // Differs, Shorter: where Offset's byte lies in Input
    int Error = 0;            // the file layer's error for an unreadable file; 0 if none known
    // Differs, when the check was asked to look: from Offset to its end the
    // output holds zeros alone, as a stopped system leaves blocks it had
    // sized but not written.
    bool ZerosPast = false;
    // The output as the check opened it, before reading it; Known is false
    // when it was not opened or could not be asked.
    TFileState Output;
    bool OutputKnown = false;
};

// What the output is held to.
enum class TCheckScope {
    Whole,  // the whole join, nothing more
    Prefix, // the start of the join, as a stopped join leaves it: an output
            // that differs is looked at for zeros past the difference
};

class TJoinCheck {
public:
    // Bytes read at a time from each side: many pages, for few calls and
    // full read-ahead, and a multiple of what unbuffered reads need.
    static constexpr int32_t Piece = 4 * 1024 * 1024;

    explicit TJoinCheck(TFileLayer& Files);
    TJoinCheck(const TJoinCheck&) = delete;
    TJoinCheck& operator=(const TJoinCheck&) = delete;

    // After every step of the join, with Path the entry the step names (for
    // a step that takes one): notes the inputs read and what each added.
    void Follow(const TStepReport& Step, const std::string& Path);

    // Notes the inputs a join of Paths would read, as the files are now and
    // under the engine's rules, without a join: a path where nothing is, or
    // something other than a file, is passed over; the first to give data
    // is read whole, every later one past its lead. Returns what becomes of
    // each path as the join would take it: Joined, Empty, Missing,
    // NotRegular, or Unreadable for a file whose size cannot be had (its
    // open's error in Error, the first only).
    std::vector<TEntryResult> Plan(const std::vector<std::string>& Paths, int& Error);

    const std::vector<TJoinedInput>& Inputs() const { return Joined; }
    // What the output should hold, in bytes.
    int64_t Total() const;

    // Reads the output at Output back from the disk and sets it against the
    // inputs read again, noting in each input's Checked the file it read.
    // Written is the identity of the file the join wrote (nullptr when not
    // known, as for a join made before): another file at Output, or one of
    // another size than the join wrote, is a changed output. Going gets the
    // bytes checked so far after each piece; the check stops when it returns
    // false. Returns the first fault found, or Same.
    TCheckReport Check(const std::string& Output, const TFileIdentity* Written,
                       const std::function<bool(int64_t Done)>& Going,
                       TCheckScope Scope = TCheckScope::Whole);

private:
    TFileLayer& Files;
    std::vector<TJoinedInput> Joined;
};
