// The file operations the join engine needs, over the platform's file API:
// POSIX calls on Linux, the wide-character Win32 calls on Windows. Paths are
// UTF-8. A handle is a 32-bit value; -1 means none and is what a failed open
// or create yields. TFileLayer is the interface; SystemFileLayer() is the
// platform's own (os/os_posix.cpp, os/os_win32.cpp), and
// TForwardingFileLayer the base of every layer that changes a few of its
// calls (the command line's, and the tests' that inject faults). A new call
// is written in those four places: the interface, the forwarding base and
// the two platform files. The trash is a seam of its own (file_trash.h).
//
// A call that can fail fills its Error with why: the system's error code
// (errno on POSIX, the Win32 error on Windows), read right after the system
// call that failed and kept across whatever cleanup follows; 0 when the call
// succeeded, or failed with no system cause to tell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using THandle = int32_t;
constexpr THandle NoHandle = -1;

// The access a file is given: on POSIX its permission bits (0777). Windows
// gives none: a file keeps the access its folder gives it.
using TAccess = uint32_t;

// Why an input did not open. Missing, NotRegular and OwnOutput name entries
// that hold nothing to join; Unreadable is a file that is there but could not
// be opened (no permission, too many open files, an I/O error, a sharing
// violation, a path past the system's length limit), so the join that skips
// it is incomplete.
enum class TOpenError {
    None,
    Missing,    // no such file, or a path that cannot name one
    NotRegular, // a directory, FIFO, device or socket
    OwnOutput,  // the output of a join in this process (Windows: held unshared)
    Unreadable,
};

// Which file a path names: the volume and the file's number on it.
struct TFileIdentity {
    uint64_t Volume = 0;
    uint64_t Index = 0;
    bool operator==(const TFileIdentity& Other) const {
        return Volume == Other.Volume && Index == Other.Index;
    }
};

// What a file is at one moment: which file, how long, and when its data or
// attributes last changed (in the system's own units: nanoseconds of the
// inode's change time on POSIX, the last write time on Windows). Two equal
// states are the same file, unchanged between them as far as the system
// tells.
struct TFileState {
    TFileIdentity Id;
    int64_t Size = -1;
    int64_t Changed = 0;
    bool operator==(const TFileState& Other) const {
        return Id == Other.Id && Size == Other.Size && Changed == Other.Changed;
    }
};

// What stands at a path, links followed.
enum class TFileKind {
    Missing, // nothing there: no such file, a link to nothing, or a path that cannot name one
    Unknown, // something may be there, but it could not be asked about
    File,    // a regular file
    Folder,
    Other, // a FIFO, device or socket
};

// What Info is asked. The identity and the blocks held cost Windows more
// queries per path (the volume's serial number among them), which a list
// of thousands of entries feels; the kind and size alone do not.
enum class TInfoDepth {
    Kind,     // the kind, and a regular file's size and readability
    Identity, // Id and Held too
};

// What Info tells of a path. Size and Held are of a regular file only; Id
// is set for every kind but Missing and Unknown. Id and Held are asked by
// TInfoDepth::Identity alone: asked for less, a layer may leave them unset.
struct TFileInfo {
    TFileKind Kind = TFileKind::Unknown;
    int64_t Size = -1;
    // What the file holds on the disk, by its blocks: less than Size when it
    // is sparse or compressed; -1 when the system cannot tell.
    int64_t Held = 0;
    TFileIdentity Id;
    // A regular file that is not plainly unreadable: on Linux by its
    // permission bits (supplementary groups not looked up), always on
    // Windows. A file counted readable may still fail to open.
    bool Readable = false;

    bool Exists() const { return Kind != TFileKind::Missing && Kind != TFileKind::Unknown; }
    // The size an input is counted at: -1 where there is nothing to read.
    int64_t InputSize() const { return Kind == TFileKind::File && Readable ? Size : -1; }
};

enum class TIdentityResult {
    Known,
    Missing, // nothing there: no such file, or a path that cannot name one
    Unknown, // something may be there, but it could not be asked about
};

// Info's answer as an identity: Known, with Id set, for every kind but
// Missing and Unknown.
inline TIdentityResult IdentityResultOf(const TFileInfo& Info, TFileIdentity& Id) {
    if (Info.Kind == TFileKind::Missing)
        return TIdentityResult::Missing;
    if (Info.Kind == TFileKind::Unknown)
        return TIdentityResult::Unknown;
    Id = Info.Id;
    return TIdentityResult::Known;
}

// What the file at a path can take, in bytes; -1 where the system cannot
// tell. Free and LargestFile are of the volume it is on: the room free to
// this user and the largest file its file system holds. Held is what a file
// already there takes of that room, by the blocks it holds (a sparse file
// holds fewer than its size), and gives back when it is emptied; 0 for
// none. ProcessLimit is the largest file this process may write.
struct TVolumeRoom {
    int64_t Free = -1;
    int64_t LargestFile = -1;
    int64_t Held = 0;
    int64_t ProcessLimit = -1;
};

// A regular file that a folder holds, as ListFiles finds it.
struct TListedFile {
    std::string Path;
    bool Link = false; // the folder names it by a symbolic link
};

// The largest file FAT12, FAT16 and FAT32 hold: their sizes are 32 bits.
constexpr int64_t FatLargestFile = 4LL * 1024 * 1024 * 1024 - 1;

// What reads through a handle from OpenUncached need: Buffer aligned to it
// and Count a multiple of it.
constexpr int32_t UncachedAlign = 4096;

// The common reasons a file call fails, as the system's error names them.
enum class TFailureCause {
    Other,         // none of these: the system's own text tells
    NoSpace,       // the disk is full
    Quota,         // the user's disk quota is used up
    Permission,    // access denied
    ReadOnly,      // a read-only file system or write-protected disk
    IoError,       // the device failed
    TooManyOpen,   // no file handle left
    TooLarge,      // past the largest file the system or the process allows
    NameTooLong,   // the path is longer than the system takes
    MissingFolder, // a folder on the path does not exist
    InUse,         // another program holds the file
};

// The cause a system error code (errno on POSIX, the Win32 error on
// Windows) stands for, and the system's own words for it in UTF-8.
TFailureCause FailureCauseOf(int Error);
std::string SystemErrorText(int Error);

// The seam the job and every front end reach files through.
class TFileLayer {
public:
    virtual ~TFileLayer() = default;

    // Opens an existing regular file for reading, shared for reading and
    // writing by others; never blocks on a FIFO or device. Returns -1 when
    // it cannot be opened or is not a regular file, with what kind of
    // failure in Kind (TOpenError::None on success) and why in Error.
    virtual THandle OpenInput(const std::string& Path, TOpenError& Kind, int& Error) = 0;

    // Creates the output at Path for reading and writing, held exclusively
    // for as long as it is open, and empties a regular file already there.
    // Returns -1 when it cannot be created, when another holder has it, or
    // when Path names anything but a regular file (FIFO, device, directory);
    // nothing is then emptied, and the open itself never blocks.
    // Until SetAccess, only its owner can open it, so that no one else
    // holds it open when the bytes come: a new file is created owner-only,
    // and one already there loses its bits for group and others (where the
    // system lets this user change them) before it is emptied. Final is set
    // to the access it is to have once written: for a new file what the
    // umask gives, for one already there its own bits.
    virtual THandle CreateOutput(const std::string& Path, TAccess& Final, int& Error) = 0;

    // Opens the regular file at Path, there already, to go on writing it: as
    // CreateOutput opens an output (held exclusively; until SetAccess only
    // its owner can open it; Final set to its own bits), but its first Keep
    // bytes stay as they are: only what lies past them is cut off, and the
    // position is at Keep. Expected is the file as the caller last saw it
    // (TFileState): one that is no longer that file, in that state, at
    // least Keep bytes long, is left as it is, and -1 returned with Error 0.
    // Returns -1 also when it cannot be opened (why in Error), when another
    // holder has it, or when Path names anything but a regular file; never
    // creates a file.
    virtual THandle ResumeOutput(const std::string& Path, const TFileState& Expected, int64_t Keep,
                                 TAccess& Final, int& Error) = 0;

    // Reads until Count bytes are in Buffer, the end of the file is reached
    // or a read fails, retrying interrupted and short reads. Returns the
    // count read (0 at end of file), or -1 when a read failed.
    virtual int32_t Read(THandle Handle, void* Buffer, int32_t Count, int& Error) = 0;

    // Writes all Count bytes, retrying interrupted and partial writes.
    // Returns Count, or -1 when a write failed or made no progress.
    virtual int32_t Write(THandle Handle, const void* Buffer, int32_t Count, int& Error) = 0;

    // Copies up to Count bytes from In's position to Out's, inside the
    // system where it can, moving both positions. Returns the count copied
    // (0 at the end of In), or -1; Unsupported is then set when the system
    // cannot copy between these two files at all (other file systems, no
    // such call), so that the caller reads and writes instead.
    virtual int64_t CopyRange(THandle In, THandle Out, int64_t Count, bool& Unsupported, int& Error) = 0;

    // Moves to absolute Offset from the start. Returns the new position, or -1.
    virtual int64_t Seek(THandle Handle, int64_t Offset, int& Error) = 0;

    // Closes Handle. Returns false when the close reported an error (a write
    // that had not reached the disk failed), or for -1.
    virtual bool Close(THandle Handle, int& Error) = 0;

    // True when both handles are open on the same file (same volume and file
    // number), however each was reached: through a symlink, a hard link, or
    // another spelling of the path.
    virtual bool SameIdentity(THandle A, THandle B) = 0;

    // What Path names, asked without opening it for its data, so neither a
    // descriptor limit nor a sharing mode stands in the way; links are
    // followed. Error tells why the kind is Missing or Unknown; 0 otherwise.
    virtual TFileInfo Info(const std::string& Path, int& Error, TInfoDepth Depth) = 0;

    // The identity of each of Paths at once, as IdentityResultOf makes it of
    // Info's answer (Ids[i] set only when Results[i] is Known). On Linux a
    // folder holding many of them is read once instead, where its file
    // system lists files by the numbers stat gives and no mount point lies
    // in it: a regular file listed there takes the folder's device and its
    // listed number. Every other path is asked on its own.
    virtual void Identities(const std::vector<std::string>& Paths, std::vector<TIdentityResult>& Results,
                            std::vector<TFileIdentity>& Ids) = 0;

    // Narrows Access so that whoever the output's group or others bits let
    // in could also open Input: it loses every bit Input lacks, its group's
    // and others' bits each bounded by what Input gives everyone who may
    // hold them (by Input's group bits, its others' bits, or both where its
    // group is not Output's or Output has an ACL), and it is left to its
    // owner alone where Input has an ACL. Returns false when the bits,
    // groups or ACLs could not be read. On Windows does nothing and returns
    // true.
    virtual bool NarrowAccess(TAccess& Access, THandle Input, THandle Output) = 0;

    // Gives the file at Handle the access Access. Returns false when it could
    // not be changed. On Windows does nothing and returns true.
    virtual bool SetAccess(THandle Handle, TAccess Access) = 0;

    // Asks the system to start writing Count bytes from Offset to the disk
    // without waiting for it, so that a later flush has little left to do.
    // Does nothing where the system offers no such request.
    virtual void StartWriteBack(THandle Handle, int64_t Offset, int64_t Count) = 0;

    // Sets aside room on the disk for the first Bytes of the file at Handle
    // without changing its size, so that the writes that follow find their
    // blocks ready and a stopped join still leaves an exact prefix. Best
    // effort: where the system or file system cannot, or the room is not
    // there, nothing is kept reserved and the writes tell. Does nothing on
    // Windows.
    virtual void Reserve(THandle Handle, int64_t Bytes) = 0;

    // Frees the blocks set aside past the end of the file at Handle; its
    // size and bytes stay as they are.
    virtual void Unreserve(THandle Handle) = 0;

    // Waits until what was written through Handle is on the disk. Returns
    // false when that failed.
    virtual bool Flush(THandle Handle, int& Error) = 0;

    // True when Path still names the file open at Handle; false when it
    // names nothing (deleted, its folder removed) or another file (renamed
    // over). An answer that cannot be had (a path not searchable) counts as
    // true.
    virtual bool IsAt(THandle Handle, const std::string& Path) = 0;

    // Appends the regular files in Folder (links followed; not recursive;
    // on Windows hidden and system ones left out), in the order the system
    // lists them, each path Folder joined to its name by the system's
    // separator. Returns false, having appended nothing, when Folder cannot
    // be listed, with why in Error.
    virtual bool ListFiles(const std::string& Folder, std::vector<TListedFile>& Files, int& Error) = 0;

    // True when A and B name the same place, neither needing to exist.
    // Relative paths are taken from the current folder. On Linux the folders
    // are followed through links where they exist (so "link/../a" is the "a"
    // beside the link's target) and by spelling below that; on Windows, as
    // the system itself reads paths, ".." is taken by spelling and case is
    // ignored.
    virtual bool SamePath(const std::string& A, const std::string& B) = 0;

    // The room on the volume that the file at Path is on, or would be on:
    // Path need not exist (its folder is asked then); links are followed,
    // a link to nothing to where its target would be made.
    virtual TVolumeRoom RoomAt(const std::string& Path) = 0;

    // Opens Path for reading as OpenInput does, so that what is read through
    // the handle comes from the disk, not from what the system holds of the
    // file in memory: on Linux its cached pages are dropped (those of a
    // file flushed to the disk all go), on Windows the file is opened
    // unbuffered. Reads through it take a Buffer and Count as UncachedAlign
    // says; at the end of the file they return the bytes left.
    virtual THandle OpenUncached(const std::string& Path, TOpenError& Kind, int& Error) = 0;

    // The state of the file open at Handle. Returns false when it cannot be
    // asked.
    virtual bool StateOf(THandle Handle, TFileState& State) = 0;

    // The state of the file Path names, links followed, and in Link whether
    // Path itself is a symbolic link. Returns false when Path names nothing
    // or cannot be asked about.
    virtual bool StateAt(const std::string& Path, TFileState& State, bool& Link) = 0;

    // Appends the names (without their folder) of the files and folders in
    // Pattern's folder whose long names its last part, holding '*' (any
    // run of characters) or '?' (exactly one), matches, case ignored as
    // the file system ignores it; never by a short 8.3 name. Hidden and
    // system entries are left out, as a folder's listing leaves them out.
    // Returns true having appended nothing when nothing matches or the
    // folder does not exist; false, with why in Error, when the folder
    // cannot be listed. Windows only: elsewhere the shell expands
    // wildcards, and this always fails with the system's code for an
    // unsupported call.
    virtual bool ListMatches(const std::string& Pattern, std::vector<std::string>& Names, int& Error) = 0;
};

// The platform's own layer, for the life of the program.
TFileLayer& SystemFileLayer();

// A layer that passes every call to Inner: the base of a layer that changes
// some calls and leaves the rest, so that a call added to TFileLayer later
// reaches Inner without anyone writing it out again.
class TForwardingFileLayer : public TFileLayer {
public:
    explicit TForwardingFileLayer(TFileLayer& Inner = SystemFileLayer()) : Inner(Inner) {}

    THandle OpenInput(const std::string& Path, TOpenError& Kind, int& Error) override {
        return Inner.OpenInput(Path, Kind, Error);
    }
    THandle CreateOutput(const std::string& Path, TAccess& Final, int& Error) override {
        return Inner.CreateOutput(Path, Final, Error);
    }
    THandle ResumeOutput(const std::string& Path, const TFileState& Expected, int64_t Keep, TAccess& Final,
                         int& Error) override {
        return Inner.ResumeOutput(Path, Expected, Keep, Final, Error);
    }
    int32_t Read(THandle Handle, void* Buffer, int32_t Count, int& Error) override {
        return Inner.Read(Handle, Buffer, Count, Error);
    }
    int32_t Write(THandle Handle, const void* Buffer, int32_t Count, int& Error) override {
        return Inner.Write(Handle, Buffer, Count, Error);
    }
    int64_t CopyRange(THandle In, THandle Out, int64_t Count, bool& Unsupported, int& Error) override {
        return Inner.CopyRange(In, Out, Count, Unsupported, Error);
    }
    int64_t Seek(THandle Handle, int64_t Offset, int& Error) override {
        return Inner.Seek(Handle, Offset, Error);
    }
    bool Close(THandle Handle, int& Error) override { return Inner.Close(Handle, Error); }
    bool SameIdentity(THandle A, THandle B) override { return Inner.SameIdentity(A, B); }
    TFileInfo Info(const std::string& Path, int& Error, TInfoDepth Depth) override {
        return Inner.Info(Path, Error, Depth);
    }
    void Identities(const std::vector<std::string>& Paths, std::vector<TIdentityResult>& Results,
                    std::vector<TFileIdentity>& Ids) override {
        Inner.Identities(Paths, Results, Ids);
    }
    bool NarrowAccess(TAccess& Access, THandle Input, THandle Output) override {
        return Inner.NarrowAccess(Access, Input, Output);
    }
    bool SetAccess(THandle Handle, TAccess Access) override { return Inner.SetAccess(Handle, Access); }
    void StartWriteBack(THandle Handle, int64_t Offset, int64_t Count) override {
        Inner.StartWriteBack(Handle, Offset, Count);
    }
    void Reserve(THandle Handle, int64_t Bytes) override { Inner.Reserve(Handle, Bytes); }
    void Unreserve(THandle Handle) override { Inner.Unreserve(Handle); }
    bool Flush(THandle Handle, int& Error) override { return Inner.Flush(Handle, Error); }
    bool IsAt(THandle Handle, const std::string& Path) override { return Inner.IsAt(Handle, Path); }
    bool ListFiles(const std::string& Folder, std::vector<TListedFile>& Files, int& Error) override {
        return Inner.ListFiles(Folder, Files, Error);
    }
    bool SamePath(const std::string& A, const std::string& B) override { return Inner.SamePath(A, B); }
    TVolumeRoom RoomAt(const std::string& Path) override { return Inner.RoomAt(Path); }
    THandle OpenUncached(const std::string& Path, TOpenError& Kind, int& Error) override {
        return Inner.OpenUncached(Path, Kind, Error);
    }
    bool StateOf(THandle Handle, TFileState& State) override { return Inner.StateOf(Handle, State); }
    bool StateAt(const std::string& Path, TFileState& State, bool& Link) override {
        return Inner.StateAt(Path, State, Link);
    }
    bool ListMatches(const std::string& Pattern, std::vector<std::string>& Names, int& Error) override {
        return Inner.ListMatches(Pattern, Names, Error);
    }

protected:
    TFileLayer& Inner;
};

// Start-up of a program, once, before any file is opened; process-wide, so
// never called by the job.

// Makes a write past the process's file-size limit fail (EFBIG) instead of
// ending the process with SIGXFSZ. Does nothing on Windows.
void FileIgnoreSizeLimitSignal();

// Makes sure descriptors 0, 1 and 2 are open, opening /dev/null onto any
// that is closed, so that no file the program opens later gets one of their
// numbers and receives what is meant for the terminal. Returns false when
// one could not be opened (the program should then end before opening any
// file). Does nothing on Windows.
bool FileKeepStandardDescriptors();
