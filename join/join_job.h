// The join engine: turns an ordered list of segment files into one output
// file, one bounded slice per Step call. Knows nothing of any window toolkit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "file_io.h"

enum class TStepResult { Continue, Finished };

// How a finished join ended, the worst first: a lost output makes the rest
// moot, a failed write outranks a failed read, and a join that wrote no byte
// at all is not complete.
enum class TJoinOutcome { OutputLost, WriteFailed, ReadFailed, NothingJoined, Complete };

// What one Step did.
enum class TStepKind {
    EntryTaken,  // the next entry was opened (or passed over) and its first block copied
    BlockCopied, // the next block of the open input
    Finished,    // no entry was left: the output was closed
};

// What became of an entry taken.
enum class TEntryResult {
    Joined,     // it gave at least one byte
    Empty,      // it opened, but gave nothing: empty, or no more than its lead
    Missing,    // passed over: no such file
    NotRegular, // passed over: a folder, FIFO, device or socket
    Output,     // passed over: the output itself
    Unreadable, // there but refused: the join is incomplete
    ReadFailed, // it opened, but its seek or first read failed: the join is incomplete
    Gone,       // missing, though every entry was there as the join started
                // (TMissingEntry::Gone): the join is incomplete
};

// What an entry missing when the join reaches it means, as the caller of
// Start knows it.
enum class TMissingEntry {
    Skipped, // it may be missing: it is passed over in silence
    Gone,    // every entry was there before Start: it has gone since, and the
             // join is incomplete
};

struct TStepReport {
    TStepKind Kind = TStepKind::Finished;
    int32_t Index = -1;                         // EntryTaken: its place in the list
    TEntryResult Entry = TEntryResult::Missing; // EntryTaken: what became of it
    bool Whole = false;                         // EntryTaken: read (or to be read) from byte 0
    int64_t Written = 0;                        // bytes this step added to the output
    int64_t Kept = 0; // EntryTaken: bytes of it a resumed output held already, passed over
};

// The caller's input list, read live at every Step: entries added or removed
// between calls take effect at the next call.
class TInputList {
public:
    virtual ~TInputList() = default;
    virtual int Count() const = 0;
    virtual std::string Item(int Index) const = 0; // a UTF-8 path
};

class TJoinJob {
public:
    static constexpr int32_t BlockSize = 1024000;
    static constexpr int32_t SkipBytes = 40;

    // Where an input's bytes in the output start in the input: its first
    // byte when it is read whole (the first to give data), else past its lead.
    static int64_t LeadOf(bool Whole) { return Whole ? 0 : SkipBytes; }

    // What an input of Size bytes adds to the output when it reads to its
    // end: what lies past its lead; nothing for a size below 0.
    static int64_t Contribution(int64_t Size, bool Whole) {
        return Size > LeadOf(Whole) ? Size - LeadOf(Whole) : 0;
    }

    // The job's file operations come from Files, which must outlive the job;
    // tests pass a fault-injecting layer here.
    explicit TJoinJob(TFileLayer& Files = SystemFileLayer());
    ~TJoinJob(); // closes whatever is still open
    TJoinJob(const TJoinJob&) = delete;
    TJoinJob& operator=(const TJoinJob&) = delete;

    int32_t SourceHandle = -1;
    int32_t OutputHandle = -1;
    int32_t NextIndex = 0;
    // Frees Buffer as it was allocated: on a page boundary.
    struct TPageFree {
        void operator()(uint8_t* Block) const;
    };
    std::unique_ptr<uint8_t[], TPageFree>
        Buffer; // BlockSize + 1 bytes, zero-filled, page-aligned, allocated once
    bool DataWritten = false;
    bool ReadFailed = false;  // a read failed since Start; the join went on
    bool WriteFailed = false; // a write failed or fell short since Start
    int64_t BytesWritten = 0; // bytes written to the output since Start
    int64_t BytesKept = 0;    // bytes the output held at Resume, kept as they were
    bool OutputLost = false;  // the output path no longer names the file written
    TStepReport LastStep;     // what the last Step did
    // Why, as the file layer's call that failed gave it (0 when unknown):
    // the last Start that failed, and the first read (or open) and the first
    // write (or flush or close) that failed since Start.
    int CreateError = 0;
    int ReadError = 0;
    int WriteError = 0;

    // Starts a join into a file created (or emptied) at Path, Missing telling
    // what an entry missing when reached means; a join still running is
    // abandoned first (its output keeps what was written, on Linux readable
    // by its owner alone). Returns false, with no join running and
    // CreateError set, when the output cannot be created (also when Path
    // names a FIFO, device or directory).
    bool Start(const std::string& Path, TMissingEntry Missing);

    // Goes on with a join whose first Keep bytes the output at Path holds
    // already, as the caller proved, having last seen the file as Proven:
    // opens it as the file layer's ResumeOutput does (never emptied, cut to
    // Keep), then steps as Start's join would, each entry opened, narrowing
    // the access and reporting as ever, but what it gives within the first
    // Keep bytes passed over by a seek instead of copied (TStepReport::Kept).
    // Should an entry within them fail, nothing more is written: what
    // follows would land in the wrong place. Returns false as Start does,
    // CreateError 0 when the file is no longer as Proven.
    bool Resume(const std::string& Path, const TFileState& Proven, int64_t Keep, TMissingEntry Missing);

    // One slice of the join: opens the next entry or copies one block. An
    // entry that is not a regular file, or is missing when Start was told
    // TMissingEntry::Skipped, is skipped in silence; one that exists but
    // cannot be opened, or is missing when Start was told
    // TMissingEntry::Gone, is skipped and sets ReadFailed. Each input opened
    // takes from the output's final access the permissions it lacks itself.
    // LastStep then tells what the call did.
    // Returns Finished once no entry is left, with the output given its
    // final access (until then only its owner can open it), flushed to the
    // disk and closed: a failed flush or close sets WriteFailed, and a path
    // that no longer names the output sets OutputLost.
    TStepResult Step(const TInputList& List);

    // One slice of the join for a caller that is not paced, such as the
    // command line: as Step in every rule, failure and report, but the open
    // input goes in pieces of up to Piece bytes, copied inside the system
    // where the file layer can, and through Buffer where it cannot.
    TStepResult StepPiece(const TInputList& List, int64_t Piece);

    // Sets aside room for Bytes of output, for a caller that knows how much
    // the join will write; what is not written is given back when the
    // output is closed, at the end or when the join is abandoned.
    void Reserve(int64_t Bytes);

    bool Running() const { return OutputHandle != -1; }

    // True when the next Step would finish the join, List being as it is.
    bool WouldFinish(const TInputList& List) const;

    // What the join that ran since the last Start came to; meant for after
    // Step returned Finished.
    TJoinOutcome Outcome() const;

private:
    TFileLayer& Files;
    std::string OutputPath;
    TMissingEntry MissingEntry = TMissingEntry::Skipped; // as the last Start was told
    int64_t KeepLeft = 0; // of BytesKept, what the entries taken have not yet passed over
    void Begin(const std::string& Path, TMissingEntry Missing);
    void CloseSource();
    void CloseOutput();
    void GiveBackRoom();
    void FailRead(int Error);
    void FailWrite(int Error);
    void FinishOutput();
    TAccess FinalAccess = 0; // what the output is given at the end
    int64_t Reserved = 0;    // bytes of room set aside since Start
    int64_t PieceSize = 0;   // StepPiece's piece; 0 for Step's blocks
    bool InSystem = false;   // the open input is copied inside the system
    int32_t CopyBlock();
    int64_t CopyPiece();
    int64_t CopyNext();
    TStepResult Advance(const TInputList& List);
    TEntryResult TakeEntry(const std::string& Path);
};
