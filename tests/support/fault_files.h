// The one fault-injecting file layer of every test program and bench: passes
// each call to the system's layer, counts the handles it has open, and fails
// the calls a test names. It is a trash of its own too, which moves nothing.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "file_io.h"
#include "file_trash.h"

class TFaultFiles : public TForwardingFileLayer, public TTrash {
public:
    using TForwardingFileLayer::TForwardingFileLayer;

    int Open = 0;      // handles opened through this layer and not yet closed
    int FailRead = 0;  // the read that fails, counted from 1; 0 for none
    int FailWrite = 0; // the write that fails, counted from 1; 0 for none
    int FailSeek = 0;  // the seek that fails, counted from 1; 0 for none
    int Reads = 0;
    int Writes = 0;
    int Seeks = 0;
    // Files that exist but will not open for reading, as without permission.
    std::set<std::string> Unreadable;
    // Files that look readable when asked about but fail to open.
    std::set<std::string> FailOpen;
    // Paths whose open fails with the kind given, whatever is there.
    std::map<std::string, TOpenError> OpenFailures;
    // Paths that cannot be asked about, as past a folder that cannot be
    // searched.
    std::set<std::string> UnknownIdentity;
    // Folders that cannot be listed.
    std::set<std::string> Unlistable;
    // The system copies nothing between files: every byte goes through
    // Read and Write, on every platform alike.
    bool NoSystemCopy = false;
    bool FailFlush = false;
    bool AccessUnknown = false;   // no input's permission bits can be read
    bool OutputGone = false;      // the output path is taken to name another file
    bool FailOutputClose = false; // the output is closed, but the close reports a failure
    int Flushes = 0;
    // Bytes that reached the output, by writes and the system's copies.
    int64_t OutputWritten = 0;
    // The system error the failures injected here report; 0, as by default,
    // for none known.
    int FaultError = 0;
    // The room the output's volume is said to have, and the process's
    // file-size limit, for the system's answer; what a file already there
    // holds stays the system's answer.
    std::optional<TVolumeRoom> Room;
    // The output's byte at this offset reaches the disk altered (every bit
    // flipped), as a faulty disk or cable would do it; -1 for none. The
    // system then copies nothing itself, so that every byte passes Write.
    int64_t CorruptAt = -1;
    // What is done once the output is closed: the end of the join, before a
    // check reads it back.
    std::function<void()> AfterOutputClosed;
    // What is done once the output is opened to be read back past the
    // cache: a check has begun, and asked its inputs' sizes.
    std::function<void()> ReadBackOpened;
    // What is done once the output read back past the cache is closed: the
    // end of a check, before its inputs go to the trash.
    std::function<void()> AfterReadBack;
    // Paths opened to be read past the cache, in order.
    std::vector<std::string> Uncached;
    // The trash's: the paths it took in order, and those it refuses with
    // FaultError.
    std::vector<std::string> Trashed;
    std::set<std::string> TrashRefused;
    // Paths where another file stands in the moment of the move: put back
    // (TrashSwapped), or left in the trash with FaultError (TrashStranded).
    std::set<std::string> TrashSwapped;
    std::set<std::string> TrashStranded;

    THandle OpenInput(const std::string& Path, TOpenError& Kind, int& Error) override {
        const auto failure = OpenFailures.find(Path);
        if (failure != OpenFailures.end() || Unreadable.count(Path) != 0 || FailOpen.count(Path) != 0) {
            Kind = failure != OpenFailures.end() ? failure->second : TOpenError::Unreadable;
            return Injected(Error);
        }
        return Opened(Inner.OpenInput(Path, Kind, Error));
    }
    THandle CreateOutput(const std::string& Path, TAccess& Final, int& Error) override {
        Output = Opened(Inner.CreateOutput(Path, Final, Error));
        OutputAt = 0;
        return Output;
    }
    THandle ResumeOutput(const std::string& Path, const TFileState& Expected, int64_t Keep, TAccess& Final,
                         int& Error) override {
        Output = Opened(Inner.ResumeOutput(Path, Expected, Keep, Final, Error));
        OutputAt = Keep;
        return Output;
    }
    int32_t Read(THandle Handle, void* Buffer, int32_t Count, int& Error) override {
        return ++Reads == FailRead ? Injected(Error) : Inner.Read(Handle, Buffer, Count, Error);
    }
    int64_t Seek(THandle Handle, int64_t Offset, int& Error) override {
        return ++Seeks == FailSeek ? Injected(Error) : Inner.Seek(Handle, Offset, Error);
    }
    int32_t Write(THandle Handle, const void* Buffer, int32_t Count, int& Error) override {
        if (++Writes == FailWrite)
            return Injected(Error);
        if (Handle != Output || CorruptAt < OutputAt || CorruptAt >= OutputAt + Count) {
            const int32_t written = Inner.Write(Handle, Buffer, Count, Error);
            OutputAt += Handle == Output && written > 0 ? written : 0;
            OutputWritten += Handle == Output && written > 0 ? written : 0;
            return written;
        }
        std::vector<unsigned char> altered(static_cast<const unsigned char*>(Buffer),
                                           static_cast<const unsigned char*>(Buffer) + Count);
        altered[static_cast<size_t>(CorruptAt - OutputAt)] ^= 0xFF;
        const int32_t written = Inner.Write(Handle, altered.data(), Count, Error);
        OutputAt += written > 0 ? written : 0;
        OutputWritten += written > 0 ? written : 0;
        return written;
    }
    int64_t CopyRange(THandle In, THandle Out, int64_t Count, bool& Unsupported, int& Error) override {
        if (!NoSystemCopy && CorruptAt < 0) {
            const int64_t copied = Inner.CopyRange(In, Out, Count, Unsupported, Error);
            OutputWritten += Out == Output && copied > 0 ? copied : 0;
            return copied;
        }
        Unsupported = true;
        return Injected(Error);
    }
    bool Close(THandle Handle, int& Error) override {
        if (Handle != NoHandle)
            --Open;
        const bool closed = Inner.Close(Handle, Error);
        // Its number may come again, for another file.
        const bool output = Handle != NoHandle && Handle == Output;
        if (output)
            Output = NoHandle;
        if (output && AfterOutputClosed)
            AfterOutputClosed();
        const bool readBack = Handle != NoHandle && Handle == ReadBack;
        if (readBack)
            ReadBack = NoHandle;
        if (readBack && AfterReadBack)
            AfterReadBack();
        if (closed && FailOutputClose && output)
            return Injected(Error) == 0;
        return closed;
    }
    bool Flush(THandle Handle, int& Error) override {
        ++Flushes;
        const bool flushed = Inner.Flush(Handle, Error);
        return flushed && FailFlush ? Injected(Error) == 0 : flushed;
    }
    bool NarrowAccess(TAccess& Access, THandle Input, THandle Output) override {
        return !AccessUnknown && Inner.NarrowAccess(Access, Input, Output);
    }
    bool IsAt(THandle Handle, const std::string& Path) override {
        return !OutputGone && Inner.IsAt(Handle, Path);
    }
    // A path that looks readable to Info fails to open where FailOpen says.
    TFileInfo Info(const std::string& Path, int& Error, TInfoDepth Depth) override {
        if (UnknownIdentity.count(Path) != 0) {
            Injected(Error);
            return TFileInfo();
        }
        TFileInfo info = Inner.Info(Path, Error, Depth);
        info.Readable = info.Readable && Unreadable.count(Path) == 0 && OpenFailures.count(Path) == 0;
        return info;
    }
    void Identities(const std::vector<std::string>& Paths, std::vector<TIdentityResult>& Results,
                    std::vector<TFileIdentity>& Ids) override {
        Inner.Identities(Paths, Results, Ids);
        for (size_t i = 0; i < Paths.size(); ++i)
            if (UnknownIdentity.count(Paths[i]) != 0)
                Results[i] = TIdentityResult::Unknown;
    }
    bool ListFiles(const std::string& Folder, std::vector<TListedFile>& Files, int& Error) override {
        return Unlistable.count(Folder) == 0 ? Inner.ListFiles(Folder, Files, Error) : Injected(Error) == 0;
    }
    // A wildcard in a folder of Unlistable cannot be matched either.
    bool ListMatches(const std::string& Pattern, std::vector<std::string>& Names, int& Error) override {
        const size_t slash = Pattern.find_last_of("/\\");
        if (slash != std::string::npos && Unlistable.count(Pattern.substr(0, slash)) != 0) {
            Error = FaultError;
            return false;
        }
        return Inner.ListMatches(Pattern, Names, Error);
    }
    TVolumeRoom RoomAt(const std::string& Path) override {
        TVolumeRoom room = Inner.RoomAt(Path);
        if (Room) {
            const int64_t held = room.Held;
            room = *Room;
            room.Held = held;
        }
        return room;
    }
    THandle OpenUncached(const std::string& Path, TOpenError& Kind, int& Error) override {
        Uncached.push_back(Path);
        if (Unreadable.count(Path) != 0) {
            Kind = TOpenError::Unreadable;
            return Injected(Error);
        }
        ReadBack = Opened(Inner.OpenUncached(Path, Kind, Error));
        if (ReadBack != NoHandle && ReadBackOpened)
            ReadBackOpened();
        return ReadBack;
    }
    // Takes a file only while Path names it as Expected says, as the
    // system's trash does.
    TTrashResult Trash(const std::string& Path, const TFileState& Expected, int& Error) override {
        Error = 0;
        TFileState now;
        bool link = false;
        if (TrashRefused.count(Path) != 0) {
            Injected(Error);
            return TTrashResult::Failed;
        }
        if (TrashSwapped.count(Path) != 0 || !Inner.StateAt(Path, now, link) || !(now == Expected))
            return TTrashResult::Changed;
        if (TrashStranded.count(Path) != 0) {
            Injected(Error);
            return TTrashResult::Stranded;
        }
        Trashed.push_back(Path);
        return TTrashResult::Trashed;
    }

private:
    THandle Output = NoHandle;
    int64_t OutputAt = 0; // where the next write to the output goes
    THandle ReadBack = NoHandle;
    // A failure injected here: FaultError as its cause, and -1 as a failed
    // call returns.
    int Injected(int& Error) const {
        Error = FaultError;
        return -1;
    }
    THandle Opened(THandle Handle) {
        Open += Handle != NoHandle;
        return Handle;
    }
};
