// Messages that say why: a cause a file call fails with, injected through
// the fault layer, gives the message's own words and then its reason, on a
// second line in a message and behind "：" in Label3; a cause without words
// of its own reads in the system's. tests/core holds the words of each.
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
#endif

namespace {

#ifdef _WIN32
constexpr int DiskFull = ERROR_DISK_FULL;
constexpr int InUse = ERROR_SHARING_VIOLATION;
constexpr int UnknownCause = ERROR_NOT_SAME_DEVICE;
#else
constexpr int DiskFull = ENOSPC;
constexpr int InUse = ETXTBSY;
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
    Files.FaultError = DiskFull;
    Files.FailWrite = 1;
    EXPECT_EQ(Join(), std::string(Expected::WriteFailed) + "\n磁盘空间不足");
    Files.FailWrite = 0;
    Files.FaultError = InUse;
    Files.Reads = 0;
    Files.FailRead = 2;
    EXPECT_EQ(Join(), std::string(Expected::ReadFailed) + "\n文件正被其他程序使用");
    Files.FailRead = 0;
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
