// Messages that say why: each common cause a file call fails with, injected
// through the fault layer, gives the message's own words and then its
// reason, on a second line in a message and behind "：" in Label3; a cause
// the table does not know reads in the system's own words.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "expected_texts.h"
#include "fake_view.h"
#include "fault_files.h"
#include "messages.h"
#include "test_files.h"

#ifdef _WIN32
#include <windows.h>
#ifndef ERROR_DISK_QUOTA_EXCEEDED // not in every SDK's headers
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif
#endif

namespace {

struct TReasonCase {
    int Error;
    const char* Reason;
};

// clang-format off
const TReasonCase ReasonCases[] = {
#ifdef _WIN32
    {ERROR_DISK_FULL,            "磁盘空间不足"},
    {ERROR_HANDLE_DISK_FULL,     "磁盘空间不足"},
    {ERROR_DISK_QUOTA_EXCEEDED,  "超出磁盘配额"},
    {ERROR_ACCESS_DENIED,        "没有访问权限"},
    {ERROR_WRITE_PROTECT,        "磁盘或文件系统是只读的"},
    {ERROR_CRC,                  "磁盘读写出错"},
    {ERROR_TOO_MANY_OPEN_FILES,  "打开的文件太多"},
    {ERROR_FILE_TOO_LARGE,       "文件太大"},
    {ERROR_FILENAME_EXCED_RANGE, "文件名太长"},
    {ERROR_PATH_NOT_FOUND,       "文件夹不存在"},
    {ERROR_SHARING_VIOLATION,    "文件正被其他程序使用"},
#else
    {ENOSPC,       "磁盘空间不足"},
    {EDQUOT,       "超出磁盘配额"},
    {EACCES,       "没有访问权限"},
    {EPERM,        "没有访问权限"},
    {EROFS,        "磁盘或文件系统是只读的"},
    {EIO,          "磁盘读写出错"},
    {EMFILE,       "打开的文件太多"},
    {ENFILE,       "打开的文件太多"},
    {EFBIG,        "文件太大"},
    {ENAMETOOLONG, "文件名太长"},
    {ENOENT,       "文件夹不存在"},
    {ETXTBSY,      "文件正被其他程序使用"},
#endif
};
// clang-format on

#ifdef _WIN32
constexpr int UnknownCause = ERROR_NOT_SAME_DEVICE;
#else
constexpr int UnknownCause = EXDEV;
#endif

class ReasonTest : public testing::Test {
protected:
    TTempDir Dir;
    TFaultFiles Files;
    TJoinJob Job{Files};
    TFakeView View;
    TMainForm Form{View, Job, Files};

    std::string At(const std::string& Name) const { return Dir / Name; }

    // Joins a.mp4 and b.mp4 into out.mp4 to the end; returns its message.
    std::string Join() {
        View.List = {At("a.mp4"), At("b.mp4")};
        View.OutputAnswers.push_back(At("out.mp4"));
        View.Messages.clear();
        EXPECT_EQ(Form.StartJoin(), TStartResult::Started);
        for (int i = 0; i < 100 && Form.Tick() != TStepResult::Finished; ++i) {
        }
        return View.Messages.empty() ? std::string() : View.Messages.back();
    }

    void SetUp() override {
        WriteFile(At("a.mp4"), Pattern(100, 1));
        WriteFile(At("b.mp4"), Pattern(100, 2));
    }
};

TEST_F(ReasonTest, WriteAndReadFailuresSayWhy) {
    for (const TReasonCase& c : ReasonCases) {
        Files.FaultError = c.Error;
        Files.Writes = 0;
        Files.FailWrite = 1;
        EXPECT_EQ(Join(), std::string(Expected::WriteFailed) + "\n" + c.Reason) << c.Error;
        Files.FailWrite = 0;
        Files.Reads = 0;
        Files.FailRead = 2;
        EXPECT_EQ(Join(), std::string(Expected::ReadFailed) + "\n" + c.Reason) << c.Error;
        Files.FailRead = 0;
    }
    // The first failure of a kind is the one told: a later write fails
    // otherwise, the flush here.
    Files.FaultError = UnknownCause;
    Files.Writes = 0;
    Files.FailWrite = 1;
    Files.FailFlush = true;
    EXPECT_EQ(Join(), std::string(Expected::WriteFailed) + "\n" + SystemErrorText(UnknownCause));
    EXPECT_FALSE(SystemErrorText(UnknownCause).empty());
    // A failure without a known cause keeps its words alone.
    Files.FaultError = 0;
    Files.Writes = 0;
    EXPECT_EQ(Join(), Expected::WriteFailed);
}

// The output's folder is missing: Label3 tells so behind "：", on one line.
TEST_F(ReasonTest, CreateFailureInTheStatus) {
    View.List = {At("a.mp4"), At("b.mp4")};
    View.OutputAnswers.push_back(At("no-such-folder/out.mp4"));
    EXPECT_EQ(Form.StartJoin(), TStartResult::CreateFailed);
    EXPECT_EQ(View.Label3, std::string(Expected::CreateFailed) + "：文件夹不存在");
}

} // namespace
