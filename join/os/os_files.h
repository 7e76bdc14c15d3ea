// What the platform files share with the trash beside the file layer and
// with the layer's own tests. The layer itself, SystemFileLayer(), is
// declared here once and defined in os_posix.cpp on Linux and os_win32.cpp
// on Windows, so that a new call is one line here and a body in each.
#pragma once

#include <string>
#include <vector>

#include "file_io.h"
#include "file_trash.h"

// The platform's layer: each method does what TFileLayer says of it.
class TSystemFileLayer final : public TFileLayer {
public:
    THandle OpenInput(const std::string& Path, TOpenError& Kind, int& Error) override;
    THandle CreateOutput(const std::string& Path, TAccess& Final, int& Error) override;
    THandle ResumeOutput(const std::string& Path, const TFileState& Expected, int64_t Keep, TAccess& Final,
                         int& Error) override;
    int32_t Read(THandle Handle, void* Buffer, int32_t Count, int& Error) override;
    int32_t Write(THandle Handle, const void* Buffer, int32_t Count, int& Error) override;
    int64_t CopyRange(THandle In, THandle Out, int64_t Count, bool& Unsupported, int& Error) override;
    int64_t Seek(THandle Handle, int64_t Offset, int& Error) override;
    bool Close(THandle Handle, int& Error) override;
    bool SameIdentity(THandle A, THandle B) override;
    TFileInfo Info(const std::string& Path, int& Error, TInfoDepth Depth) override;
    void Identities(const std::vector<std::string>& Paths, std::vector<TIdentityResult>& Results,
                    std::vector<TFileIdentity>& Ids) override;
    bool NarrowAccess(TAccess& Access, THandle Input, THandle Output) override;
    bool SetAccess(THandle Handle, TAccess Access) override;
    void StartWriteBack(THandle Handle, int64_t Offset, int64_t Count) override;
    void Reserve(THandle Handle, int64_t Bytes) override;
    void Unreserve(THandle Handle) override;
    bool Flush(THandle Handle, int& Error) override;
    bool IsAt(THandle Handle, const std::string& Path) override;
    bool ListFiles(const std::string& Folder, std::vector<TListedFile>& Files, int& Error) override;
    bool SamePath(const std::string& A, const std::string& B) override;
    TVolumeRoom RoomAt(const std::string& Path) override;
    THandle OpenUncached(const std::string& Path, TOpenError& Kind, int& Error) override;
    bool StateOf(THandle Handle, TFileState& State) override;
    bool StateAt(const std::string& Path, TFileState& State, bool& Link) override;
    bool ListMatches(const std::string& Pattern, std::vector<std::string>& Names, int& Error) override;
};

// Moves Path to the trash, as TTrash::Trash says: trash_gio.cpp on Linux,
// trash_win32.cpp on Windows.
TTrashResult FileTrash(const std::string& Path, const TFileState& Expected, int& Error);
// An error code of the layer's own standing for Text, a failure's words
// where the system gives no code for it (a library's own message): its
// cause is Other and SystemErrorText gives Text back. The same Text gives
// the same code, for the life of the program.
int FileErrorOfText(const std::string& Text);

#ifdef _WIN32
// Takes Native, a handle the system reads through (a pipe's end), into the
// layer as an open would; for the layer's own tests. Returns -1 when no
// handle number is left.
THandle FileAdopt(void* Native);
#endif
