// The proof of a join on the disk: its output read back, past the system's
// cache, and set byte for byte against its inputs as they are now, under
// the join's own rule. Free of any platform: it reaches files through the
// file layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "file_io.h"
#include "join_job.h"

// An input the join read (it gave data, or opened and gave nothing), in
// join order.
struct TJoinedInput {
    std::string Path;
    bool Whole = false; // read from its first byte, else from past its lead
    int64_t Bytes = 0;  // what it added to the output
    // The file as the check opened it to read it, before its first byte
    // was read; Known is false until then, or when it could not be asked.
    TFileState Checked;
    bool CheckedKnown = false;
};

enum class TCheckResult {
    Same,             // the output holds exactly what its inputs give
    Differs,          // a byte differs: Offset and Input tell which
    OutputChanged,    // the output is gone, replaced, shorter or longer
    OutputUnreadable, // the output could not be opened or read: Error
    InputGone,        // Input is no longer there
    InputChanged,     // Input is shorter or longer than when it was joined
    InputUnreadable,  // Input could not be opened or read: Error
    Stopped,          // the caller stopped the check
};

struct TCheckReport {
    TCheckResult Result = TCheckResult::Same;
    int64_t Offset = -1; // Differs: the output's first byte that differs
    int Input = -1;      // the input concerned, as an index into Inputs()
    int Error = 0;       // the file layer's error for an unreadable file; 0 if none known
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

    const std::vector<TJoinedInput>& Inputs() const { return Joined; }
    // What the output should hold, in bytes.
    int64_t Total() const;

    // Reads the output at Output back from the disk and sets it against the
    // inputs read again, noting in each input's Checked the file it read.
    // Written is the identity of the file the join wrote (nullptr when not
    // known): another file at Output is a changed output. Going gets the
    // bytes checked so far after each piece; the check stops when it returns
    // false. Returns the first fault found, or Same.
    TCheckReport Check(const std::string& Output, const TFileIdentity* Written,
                       const std::function<bool(int64_t Done)>& Going);

private:
    TFileLayer& Files;
    std::vector<TJoinedInput> Joined;
};
