// The platform's file calls behind TFileLayer: os_posix.cpp on Linux,
// os_win32.cpp on Windows. Only the layer and its own tests include this;
// everything else goes through SystemFileLayer(). Each does what the
// TFileLayer method of the same name says; Error, where given, is filled as
// the layer's is.
#pragma once

#include "file_io.h"

THandle FileOpenInput(const std::string& Path, TOpenError* Kind = nullptr, int* Error = nullptr);
THandle FileCreateOutput(const std::string& Path, TAccess* Final = nullptr, int* Error = nullptr);
int32_t FileRead(THandle Handle, void* Buffer, int32_t Count, int* Error = nullptr);
int32_t FileWrite(THandle Handle, const void* Buffer, int32_t Count, int* Error = nullptr);
int64_t FileCopyRange(THandle In, THandle Out, int64_t Count, bool& Unsupported, int* Error = nullptr);
int64_t FileSeek(THandle Handle, int64_t Offset, int* Error = nullptr);
bool FileClose(THandle Handle, int* Error = nullptr);
bool FileSameIdentity(THandle A, THandle B);
TIdentityResult FileIdentityOf(const std::string& Path, TFileIdentity& Identity);
void FileIdentities(const std::vector<std::string>& Paths, std::vector<TIdentityResult>& Results,
                    std::vector<TFileIdentity>& Ids);
bool FileNarrowAccess(TAccess& Access, THandle Input, THandle Output);
bool FileSetAccess(THandle Handle, TAccess Access);
void FileStartWriteBack(THandle Handle, int64_t Offset, int64_t Count);
void FileReserve(THandle Handle, int64_t Bytes);
void FileUnreserve(THandle Handle);
bool FileFlush(THandle Handle, int* Error = nullptr);
bool FileIsAt(THandle Handle, const std::string& Path);
int64_t FileInputSize(const std::string& Path);
bool FileIsFolder(const std::string& Path);
bool FileListFiles(const std::string& Folder, std::vector<TListedFile>& Files, int* Error = nullptr);
bool FileListMatches(const std::string& Pattern, std::vector<std::string>& Names, int& Error);
bool FileSamePath(const std::string& A, const std::string& B);
TVolumeRoom FileRoomAt(const std::string& Path);
THandle FileOpenUncached(const std::string& Path, TOpenError* Kind = nullptr, int* Error = nullptr);
bool FileStateOf(THandle Handle, TFileState& State);
bool FileStateAt(const std::string& Path, TFileState& State, bool& Link);
// Moves Path to the trash; built apart from the rest (file_trash.h), so
// that only the programs that trash link what it needs.
bool FileTrash(const std::string& Path, int& Error);
// The system's error code for a call it does not support.
int FileUnsupportedError();
// An error code of the layer's own standing for Text, a failure's words
// where the system gives no code for it (a library's own message): its
// cause is Other and FileErrorText gives Text back. The same Text gives
// the same code, for the life of the program.
int FileErrorOfText(const std::string& Text);
TFailureCause FileFailureCause(int Error);
std::string FileErrorText(int Error);
