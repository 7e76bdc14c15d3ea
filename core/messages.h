// The messages the window and the command line both show, in UTF-8, and the
// one that ends a join with each outcome.
#pragma once

#include <string>

#include "join_job.h"
#include "product.h"

namespace Texts {

// The programs' names in their version information: the window's, the
// command line's, and who makes them (set in CMake, configured into
// product.h and the Windows resources).
inline constexpr const auto& ProductName = Product::Name;
inline constexpr const auto& CliProductName = Product::CliName;
inline constexpr const auto& Publisher = Product::Publisher;

inline constexpr char NoFilesToJoin[] = "没有文件可供合并";
inline constexpr char OutputCreateFailed[] = "打开保存文件失败";
inline constexpr char JoinComplete[] = "合并完成!";
inline constexpr char OutputIsInput[] = "保存文件不能是要合并的文件";
inline constexpr char WriteFailed[] = "写入保存文件失败, 合并后的文件不完整";
inline constexpr char ReadFailed[] = "读取要合并的文件失败, 合并后的文件不完整";
inline constexpr char OutputLost[] = "保存文件已被删除或替换, 合并后的文件已丢失";
inline constexpr char NothingJoined[] = "没有可合并的数据, 保存文件是空的";
// A join that completed without the listed files it could not find: the
// count goes between the two, the first such file's path follows.
inline constexpr char MissedCountBefore[] = "合并完成, 但有 ";
inline constexpr char MissedCountAfter[] = " 个要合并的文件找不到, 没有合并: ";
// A join stopped by clearing the list before it was through: the output
// keeps the files joined until then, their count between the two, or is
// empty.
inline constexpr char StoppedCountBefore[] = "合并已停止 (文件列表已清空), 保存文件只包含已合并的 ";
inline constexpr char StoppedCountAfter[] = " 个文件";
inline constexpr char StoppedEmpty[] = "合并已停止 (文件列表已清空), 保存文件是空的";

// A join its output's place cannot take, refused before anything is
// created or emptied: the figures follow.
inline constexpr char NoRoom[] = "保存位置的磁盘空间不足, 没有合并: ";
inline constexpr char TooLargeForVolume[] = "合并后的文件超过保存位置的文件系统允许的最大文件, 没有合并: ";
inline constexpr char TooLargeForProcess[] =
    "合并后的文件超过本程序允许写入的最大文件 (ulimit -f), 没有合并: ";
inline constexpr char RoomNeeded[] = "需要 ";
inline constexpr char RoomFree[] = "可用 ";
inline constexpr char RoomLimit[] = "上限 ";
inline constexpr char Bytes[] = "字节";

// Why a file call failed, for the common causes.
inline constexpr char ReasonNoSpace[] = "磁盘空间不足";
inline constexpr char ReasonQuota[] = "超出磁盘配额";
inline constexpr char ReasonPermission[] = "没有访问权限";
inline constexpr char ReasonReadOnly[] = "磁盘或文件系统是只读的";
inline constexpr char ReasonIoError[] = "磁盘读写出错";
inline constexpr char ReasonTooManyOpen[] = "打开的文件太多";
inline constexpr char ReasonTooLarge[] = "文件太大";
inline constexpr char ReasonNameTooLong[] = "文件名太长";
inline constexpr char ReasonMissingFolder[] = "文件夹不存在";
inline constexpr char ReasonInUse[] = "文件正被其他程序使用";
// Between a text and its reason: a message puts the reason on a second
// line, a one-line status behind "：".
inline constexpr char ReasonLine[] = "\n";
inline constexpr char ReasonSeparator[] = "：";
// Between a text and the name it is about (and a program's name and its
// message).
inline constexpr char NameSeparator[] = ": ";

// A wildcard argument (Windows) whose folder cannot be listed; the argument
// follows, then the reason.
inline constexpr char WildcardFolderUnreadable[] = "无法读取文件夹: ";

} // namespace Texts

// The text that ends a join with Outcome.
const char* EndMessage(TJoinOutcome Outcome);

// The entries a join passed over because they were not there, followed
// from its Step reports: how many, and the path of the first.
class TMissedEntries {
public:
    // After each Step over List; Step's entry is still at its place in it.
    void Follow(const TStepReport& Step, const TInputList& List);
    int Count() const { return Missed; }
    const std::string& First() const { return FirstPath; }

private:
    int Missed = 0;
    std::string FirstPath;
};

// The end of a join that completed having passed over Missed entries not
// found, the first shown as FirstName: "合并完成!" for a list joined whole,
// else that it is complete without them, with how many and the first.
std::string CompleteMessage(int Missed, const std::string& FirstName);

// The end of a join stopped before its list was through, whose output holds
// the data of Joined entries.
std::string StoppedMessage(int Joined);

// Why a file call failed with the system's Error: the table's words for the
// common causes, the system's own otherwise; empty for 0 (not known).
std::string FailureReason(int Error);

// Text with its reason for a message: on a second line.
std::string MessageWithReason(const std::string& Text, int Error);
// Text with its reason for a one-line status: behind "：".
std::string StatusWithReason(const std::string& Text, int Error);

// The error behind the outcome of Job's join that ended: the first failed
// write for WriteFailed, the first failed read for ReadFailed; 0 otherwise.
int OutcomeError(const TJoinJob& Job);
