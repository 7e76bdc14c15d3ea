// Why a file call failed, as a user reads it: every common cause that calls
// for something different of the user (make room, ask for rights, close the
// other program...) in words of its own, none empty, and a cause without
// words of its own in the system's.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "messages.h"

#ifdef _WIN32
#include <windows.h>
#ifndef ERROR_DISK_QUOTA_EXCEEDED // not in every SDK's headers
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif
#endif

namespace {

// The causes, those that mean the same to a user grouped together.
// clang-format off
const std::vector<std::vector<int>> Causes = {
#ifdef _WIN32
    {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL}, {ERROR_DISK_QUOTA_EXCEEDED}, {ERROR_ACCESS_DENIED},
    {ERROR_WRITE_PROTECT}, {ERROR_CRC}, {ERROR_TOO_MANY_OPEN_FILES}, {ERROR_FILE_TOO_LARGE},
    {ERROR_FILENAME_EXCED_RANGE}, {ERROR_PATH_NOT_FOUND}, {ERROR_SHARING_VIOLATION},
#else
    {ENOSPC}, {EDQUOT}, {EACCES, EPERM}, {EROFS}, {EIO}, {EMFILE, ENFILE}, {EFBIG}, {ENAMETOOLONG},
    {ENOENT}, {ETXTBSY},
#endif
};
// clang-format on

#ifdef _WIN32
constexpr int UnknownCause = ERROR_NOT_SAME_DEVICE;
#else
constexpr int UnknownCause = EXDEV;
#endif

TEST(FailureReason, EachCauseInWordsOfItsOwn) {
    std::set<std::string> told;
    for (const std::vector<int>& group : Causes) {
        const std::string reason = FailureReason(group.front());
        EXPECT_FALSE(reason.empty()) << group.front();
        for (const int error : group)
            EXPECT_EQ(FailureReason(error), reason) << error;
        EXPECT_TRUE(told.insert(reason).second) << group.front() << " reads as another cause: " << reason;
    }
    const std::string unknown = FailureReason(UnknownCause);
    EXPECT_FALSE(unknown.empty());
    EXPECT_EQ(told.count(unknown), 0u) << unknown;
    EXPECT_EQ(FailureReason(0), "");
}

} // namespace
