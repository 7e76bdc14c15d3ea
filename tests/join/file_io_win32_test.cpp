// The Win32 file layer's own cases: sharing, file identity, wide paths and
// reads that span short reads. Built only for Windows; runs under Wine here.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "test_files.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

constexpr int64_t Block = TJoinJob::BlockSize;

// The output is held with no sharing: listed as an input it cannot be opened,
// and a second create neither takes nor empties it.
TEST(Win32Files, HeldOutputRefusesOpenAndCreateBySharing) {
    TTempDir dir;
    const std::string out = dir / "out.mp4";
    const THandle output = FileCreateOutput(out);
    ASSERT_NE(output, NoHandle);
    EXPECT_EQ(FileOpenInput(out), NoHandle);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    ASSERT_EQ(FileWrite(output, "held", 4), 4);
    EXPECT_EQ(FileCreateOutput(out), NoHandle);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    FileClose(output);
    EXPECT_EQ(SizeOf(out), 4);
}

TEST(Win32Files, SameIdentityThroughHardLinksAndSpellings) {
    TTempDir dir;
    WriteFile(dir / "a.mp4", Pattern(100, 1));
    WriteFile(dir / "b.mp4", Pattern(100, 1));
    ASSERT_TRUE(CreateHardLinkW(PathOf(dir / "link.mp4").c_str(), PathOf(dir / "a.mp4").c_str(), nullptr));

    const THandle a = FileOpenInput(dir / "a.mp4");
    const THandle again = FileOpenInput(dir / "./A.MP4");
    const THandle link = FileOpenInput(dir / "link.mp4");
    const THandle b = FileOpenInput(dir / "b.mp4");
    ASSERT_NE(a, NoHandle);
    ASSERT_NE(again, NoHandle);
    ASSERT_NE(link, NoHandle);
    ASSERT_NE(b, NoHandle);
    EXPECT_NE(a, again);

    EXPECT_TRUE(FileSameIdentity(a, again));
    EXPECT_TRUE(FileSameIdentity(a, link));
    EXPECT_FALSE(FileSameIdentity(a, b));
    EXPECT_FALSE(FileSameIdentity(a, NoHandle));
    for (THandle handle : {a, again, link, b})
        FileClose(handle);
}

TEST(Win32Files, OnlyDiskFilesOpenAsInputs) {
    TTempDir dir;
    fs::create_directory(PathOf(dir / "folder.mp4"));
    EXPECT_EQ(FileOpenInput(dir / "folder.mp4"), NoHandle);
    EXPECT_EQ(FileOpenInput(dir / "folder.mp4\\"), NoHandle);
    EXPECT_EQ(FileOpenInput("NUL"), NoHandle);
    EXPECT_EQ(FileOpenInput(""), NoHandle);
    EXPECT_EQ(FileOpenInput(dir.Dir.u8string() + "\\\xff\xfe.mp4"), NoHandle); // not UTF-8
    EXPECT_EQ(FileCreateOutput(dir / "folder.mp4"), NoHandle);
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
    ASSERT_TRUE(job->Start(out));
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
    const THandle handle = FileOpenInput(dir / "a.mp4");
    ASSERT_NE(handle, NoHandle);
    uint8_t buffer[100];
    EXPECT_EQ(FileRead(handle, buffer, 10), 10);
    EXPECT_EQ(FileSeek(handle, 40), 40);
    EXPECT_EQ(FileRead(handle, buffer, 100), 60);
    EXPECT_EQ(buffer[0], bytes[40]);
    EXPECT_EQ(FileRead(handle, buffer, 100), 0);
    EXPECT_EQ(FileSeek(handle, int64_t{5} << 30), int64_t{5} << 30);
    EXPECT_EQ(FileRead(handle, buffer, 100), 0);
    EXPECT_EQ(FileSeek(handle, -1), -1);
    FileClose(handle);
    EXPECT_EQ(FileRead(NoHandle, buffer, 100), -1);
    EXPECT_EQ(FileWrite(NoHandle, buffer, 100), -1);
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

    const THandle handle = HandleToLong(readEnd);
    TBytes got(Block);
    EXPECT_EQ(FileRead(handle, got.data(), TJoinJob::BlockSize), Block);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
    EXPECT_EQ(FileRead(handle, got.data(), TJoinJob::BlockSize), 10);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 10, data.begin() + Block));
    EXPECT_EQ(FileRead(handle, got.data(), TJoinJob::BlockSize), 0);
    // Whatever was left unread would keep the feeder waiting.
    while (FileRead(handle, got.data(), TJoinJob::BlockSize) > 0) {
    }
    feeder.join();
    FileClose(handle);
}

} // namespace
