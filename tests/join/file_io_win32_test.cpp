// The Win32 file layer's own cases: sharing, file identity, wide paths and
// reads that span short reads. Built only for Windows; runs under Wine here.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "os_files.h"
#include "test_files.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

constexpr int64_t Block = TJoinJob::BlockSize;

// The output is held with no sharing: listed as an input it cannot be opened
// (and is known as the output), and a second create neither takes nor
// empties it.
TEST(Win32Files, HeldOutputRefusesOpenAndCreateBySharing) {
    TTempDir dir;
    const std::string out = dir / "out.mp4";
    const THandle output = Sys::CreateOutput(out);
    ASSERT_NE(output, NoHandle);
    TOpenError kind = TOpenError::None;
    int error = 0;
    EXPECT_EQ(SystemFileLayer().OpenInput(out, kind, error), NoHandle);
    EXPECT_EQ(kind, TOpenError::OwnOutput);
    ASSERT_EQ(Sys::Write(output, "held", 4), 4);
    EXPECT_EQ(Sys::CreateOutput(out), NoHandle);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    Sys::Close(output);
    EXPECT_EQ(SizeOf(out), 4);
}

TEST(Win32Files, SameIdentityThroughHardLinksAndSpellings) {
    TTempDir dir;
    WriteFile(dir / "a.mp4", Pattern(100, 1));
    WriteFile(dir / "b.mp4", Pattern(100, 1));
    ASSERT_TRUE(CreateHardLinkW(PathOf(dir / "link.mp4").c_str(), PathOf(dir / "a.mp4").c_str(), nullptr));

    const THandle a = Sys::OpenInput(dir / "a.mp4");
    const THandle again = Sys::OpenInput(dir / "./A.MP4");
    const THandle link = Sys::OpenInput(dir / "link.mp4");
    const THandle b = Sys::OpenInput(dir / "b.mp4");
    ASSERT_NE(a, NoHandle);
    ASSERT_NE(again, NoHandle);
    ASSERT_NE(link, NoHandle);
    ASSERT_NE(b, NoHandle);
    EXPECT_NE(a, again);

    EXPECT_TRUE(SystemFileLayer().SameIdentity(a, again));
    EXPECT_TRUE(SystemFileLayer().SameIdentity(a, link));
    EXPECT_FALSE(SystemFileLayer().SameIdentity(a, b));
    EXPECT_FALSE(SystemFileLayer().SameIdentity(a, NoHandle));
    for (THandle handle : {a, again, link, b})
        Sys::Close(handle);
}

// Identity is asked with no access to the data, so a file another program
// holds unshared, as a recorder holds its segment, is still known.
TEST(Win32Files, IdentityWithoutAccessRights) {
    TTempDir dir;
    WriteFile(dir / "held.mp4", Pattern(100, 3));
    ASSERT_TRUE(CreateHardLinkW(PathOf(dir / "link.mp4").c_str(), PathOf(dir / "held.mp4").c_str(), nullptr));
    HANDLE holder = CreateFileW(PathOf(dir / "held.mp4").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const TFileInfo held = Sys::Info(dir / "held.mp4");
    const TFileInfo link = Sys::Info(dir / "LINK.MP4");
    EXPECT_EQ(held.Kind, TFileKind::File);
    EXPECT_EQ(held.Size, 100);
    EXPECT_EQ(link.Kind, TFileKind::File);
    EXPECT_TRUE(held.Id == link.Id);
    CloseHandle(holder);
}

// Entries that hold nothing to join are told apart from files that are there
// but refused; only the latter leave the join incomplete.
TEST(Win32Files, FailedOpensNameTheirKind) {
    TTempDir dir;
    fs::create_directory(PathOf(dir / "folder.mp4"));
    WriteFile(dir / "held.mp4", Pattern(100, 3));
    // Held unshared by someone else, as a recorder holds the segment it writes.
    HANDLE holder = CreateFileW(PathOf(dir / "held.mp4").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const struct {
        std::string Path;
        TOpenError Kind;
    } cases[] = {
        {dir / "missing.mp4", TOpenError::Missing},
        {dir / "gone\\a.mp4", TOpenError::Missing},
        {"", TOpenError::Missing},
        {dir.Dir.u8string() + "\\\xff\xfe.mp4", TOpenError::Missing}, // not UTF-8
        {dir / "folder.mp4", TOpenError::NotRegular},
        {dir / "folder.mp4\\", TOpenError::NotRegular},
        {"NUL", TOpenError::NotRegular},
        {dir / "held.mp4", TOpenError::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        TOpenError kind = TOpenError::None;
        int error = 0;
        EXPECT_EQ(SystemFileLayer().OpenInput(c.Path, kind, error), NoHandle);
        EXPECT_EQ(kind, c.Kind);
    }

    WriteFile(dir / "a.mp4", Pattern(100, 1));
    WriteFile(dir / "b.mp4", Pattern(100, 2));
    TVectorList list;
    list.Items = {dir / "a.mp4", dir / "held.mp4", dir / "b.mp4"};
    auto job = std::make_unique<TJoinJob>();
    ASSERT_TRUE(job->Start(dir / "out.mp4", TMissingEntry::Skipped));
    EXPECT_EQ(RunToEnd(*job, list), 4);
    EXPECT_TRUE(job->ReadFailed);
    EXPECT_EQ(SizeOf(dir / "out.mp4"), 160);
    CloseHandle(holder);
}

// Anything but a disk file is refused as the output without blocking, and a
// pipe's server is given nothing.
TEST(Win32Files, OnlyDiskFilesAreTakenAsTheOutput) {
    TTempDir dir;
    fs::create_directory(PathOf(dir / "folder.mp4"));
    const std::wstring pipeName = L"\\\\.\\pipe\\recjoin-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 0,
                                     4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    std::string pipe(pipeName.begin(), pipeName.end());
    for (const std::string& path : {dir / "folder.mp4", std::string("NUL"), pipe}) {
        SCOPED_TRACE(path);
        auto job = std::make_unique<TJoinJob>();
        EXPECT_FALSE(job->Start(path, TMissingEntry::Skipped));
        EXPECT_EQ(job->OutputHandle, -1);
    }
    char byte;
    DWORD got = 0;
    EXPECT_FALSE(ReadFile(server, &byte, 1, &got, nullptr) && got > 0) << "the pipe was written to";
    CloseHandle(server);
}

// The end of a join: the flush, and whether the path still names the output.
TEST(Win32Files, FlushAndIsAt) {
    TTempDir dir;
    WriteFile(dir / "other.mp4", Pattern(10, 1));
    const THandle output = Sys::CreateOutput(dir / "out.mp4");
    ASSERT_NE(output, NoHandle);
    ASSERT_EQ(Sys::Write(output, "data", 4), 4);
    SystemFileLayer().StartWriteBack(output, 0, 4);
    EXPECT_TRUE(Sys::Flush(output));
    EXPECT_TRUE(SystemFileLayer().IsAt(output, dir / "out.mp4"));
    EXPECT_TRUE(SystemFileLayer().IsAt(output, dir / "./OUT.MP4"));
    EXPECT_FALSE(SystemFileLayer().IsAt(output, dir / "other.mp4"));
    EXPECT_FALSE(SystemFileLayer().IsAt(output, dir / "missing.mp4"));
    EXPECT_FALSE(SystemFileLayer().IsAt(output, dir / "gone\\out.mp4"));
    EXPECT_TRUE(Sys::Close(output));
    EXPECT_FALSE(Sys::Close(NoHandle));
    EXPECT_FALSE(Sys::Flush(NoHandle));
}

// Chinese with a Korean syllable: no single ANSI code page holds both, so only
// the conversion from UTF-8 to the wide calls reaches these names.
TEST(Win32Files, NamesOutsideAnyCodePageAreJoined) {
    TTempDir dir;
    const std::string first = dir / "录像 一.mp4";
    const std::string second = dir / "录像 한 二.mp4";
    const std::string out = dir / "合并后 한국.mp4";
    const TBytes a = Pattern(Block + 77, 4), b = Pattern(1000, 5);
    WriteFile(first, a);
    WriteFile(second, b);

    TVectorList list;
    list.Items = {first, second};
    auto job = std::make_unique<TJoinJob>();
    ASSERT_TRUE(job->Start(out, TMissingEntry::Skipped));
    EXPECT_EQ(RunToEnd(*job, list), 4);

    // Looked up by its UTF-16 name, independently of the layer.
    const fs::path wideOut = dir.Dir / L"\u5408\u5e76\u540e \ud55c\uad6d.mp4";
    ASSERT_TRUE(fs::exists(wideOut));
    TBytes expected = a;
    Append(expected, b, 40);
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(wideOut)), static_cast<int64_t>(expected.size()));
    EXPECT_TRUE(ReadFile(out) == expected);
    EXPECT_TRUE(ReadFile(first) == a);
    EXPECT_TRUE(ReadFile(second) == b);
}

TEST(Win32Files, SeekIsFromTheStartAndSixtyFourBit) {
    TTempDir dir;
    const TBytes bytes = Pattern(100, 6);
    WriteFile(dir / "a.mp4", bytes);
    const THandle handle = Sys::OpenInput(dir / "a.mp4");
    ASSERT_NE(handle, NoHandle);
    uint8_t buffer[100];
    EXPECT_EQ(Sys::Read(handle, buffer, 10), 10);
    EXPECT_EQ(Sys::Seek(handle, 40), 40);
    EXPECT_EQ(Sys::Read(handle, buffer, 100), 60);
    EXPECT_EQ(buffer[0], bytes[40]);
    EXPECT_EQ(Sys::Read(handle, buffer, 100), 0);
    EXPECT_EQ(Sys::Seek(handle, int64_t{5} << 30), int64_t{5} << 30);
    EXPECT_EQ(Sys::Read(handle, buffer, 100), 0);
    EXPECT_EQ(Sys::Seek(handle, -1), -1);
    Sys::Close(handle);
    EXPECT_EQ(Sys::Read(NoHandle, buffer, 100), -1);
    EXPECT_EQ(Sys::Write(NoHandle, buffer, 100), -1);
}

// The feeder writes small pieces into a pipe and waits until each is taken, so
// every ReadFile underneath returns short; the writer closing ends the stream.
TEST(Win32Files, ReadFillsTheBlockAcrossShortReads) {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 64));
    const TBytes data = Pattern(Block + 10, 7);
    const size_t piece = 4000;
    std::thread feeder([&] {
        for (size_t at = 0; at < data.size(); at += piece) {
            DWORD waiting = 1;
            while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr) && waiting != 0)
                SwitchToThread();
            const auto size = static_cast<DWORD>(std::min(piece, data.size() - at));
            DWORD put = 0;
            if (!WriteFile(writeEnd, data.data() + at, size, &put, nullptr) || put != size)
                break;
        }
        CloseHandle(writeEnd);
    });

    const THandle handle = FileAdopt(readEnd);
    TBytes got(Block);
    EXPECT_EQ(Sys::Read(handle, got.data(), TJoinJob::BlockSize), Block);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
    EXPECT_EQ(Sys::Read(handle, got.data(), TJoinJob::BlockSize), 10);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 10, data.begin() + Block));
    EXPECT_EQ(Sys::Read(handle, got.data(), TJoinJob::BlockSize), 0);
    // Whatever was left unread would keep the feeder waiting.
    while (Sys::Read(handle, got.data(), TJoinJob::BlockSize) > 0) {
    }
    feeder.join();
    Sys::Close(handle);
}

// Marks Path hidden or system by Attributes, as a Windows program does:
// Wine takes a leading dot for hidden only in files no Windows program
// made.
void Hide(const std::string& Path, DWORD Attributes) {
    ASSERT_TRUE(SetFileAttributesW(PathOf(Path).c_str(), Attributes));
}

// A pattern takes the long names it matches, in any case, and no more: the
// system also matches it against 8.3 short names (Wine makes one for every
// long name not 8.3 itself: "seg3.mp4x" is SEG3~XYZ.MP4), and Windows by
// its DOS rules lets '?' match nothing before a dot. Hidden and system
// entries are left out; a folder matched is listed.
TEST(Win32Files, PatternsMatchLongNamesOnly) {
    TTempDir dir;
    for (const char* name : {"seg1.mp4", "SEG2.MP4", "seg10.mp4", "seg.mp4", "seg3.mp4x", "seg5.mp4~",
                             "seg 六.mp4", "Été1.mp4", "seg6.mp4", "seg7.mp4"})
        WriteFile(dir / name, Pattern(10, 1));
    Hide(dir / "seg6.mp4", FILE_ATTRIBUTE_HIDDEN);
    Hide(dir / "seg7.mp4", FILE_ATTRIBUTE_SYSTEM);
    fs::create_directories(PathOf(dir / "seg8.mp4"));
    const struct {
        const char* Pattern;
        std::vector<std::string> Names;
    } rows[] = {
        {"seg*.mp4", {"SEG2.MP4", "seg 六.mp4", "seg.mp4", "seg1.mp4", "seg10.mp4", "seg8.mp4"}},
        {"SEG?.MP4", {"SEG2.MP4", "seg1.mp4", "seg8.mp4"}},
        {"*.mp4x", {"seg3.mp4x"}},
        {"seg3*", {"seg3.mp4x"}},
        {"*~", {"seg5.mp4~"}},
        {"éTÉ*", {"Été1.mp4"}},
        {"SEG3~*", {}},
        {"*.mp", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Pattern);
        std::vector<std::string> names;
        int error = -1;
        ASSERT_TRUE(SystemFileLayer().ListMatches(dir / row.Pattern, names, error));
        EXPECT_EQ(error, 0);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, row.Names);
    }
}

// A folder's listing leaves hidden and system files out, as a pattern
// does.
TEST(Win32Files, ListFilesLeavesHiddenAndSystemFilesOut) {
    TTempDir dir;
    for (const char* name : {"seg1.mp4", "seg2.mp4", "seg3.mp4", "seg4.mp4"})
        WriteFile(dir / name, Pattern(10, 1));
    Hide(dir / "seg2.mp4", FILE_ATTRIBUTE_HIDDEN);
    Hide(dir / "seg3.mp4", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    std::vector<TListedFile> files;
    int error = -1;
    ASSERT_TRUE(SystemFileLayer().ListFiles(dir.Dir.u8string(), files, error));
    std::vector<std::string> listed;
    for (const TListedFile& file : files)
        listed.push_back(file.Path);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{dir / "seg1.mp4", dir / "seg4.mp4"}));
}

} // namespace
