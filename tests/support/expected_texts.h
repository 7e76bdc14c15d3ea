// The texts the tests expect the program to show, and the rule of the join
// they expect it to follow, written out once and apart from the program's
// own, so that a changed text or rule fails a test.
#pragma once

#include <cstdint>

namespace Expected {

// The bytes every input after the first that gives data loses.
inline constexpr int64_t Lead = 40;

inline constexpr char NoFiles[] = "没有文件可供合并";
inline constexpr char CreateFailed[] = "打开保存文件失败";
inline constexpr char Joining[] = "正在合并文件, 请等候...";
inline constexpr char Complete[] = "合并完成!";
inline constexpr char OutputIsInput[] = "保存文件不能是要合并的文件";
inline constexpr char WriteFailed[] = "写入保存文件失败, 合并后的文件不完整";
inline constexpr char ReadFailed[] = "读取要合并的文件失败, 合并后的文件不完整";
inline constexpr char OutputLost[] = "保存文件已被删除或替换, 合并后的文件已丢失";
inline constexpr char NothingJoined[] = "没有可合并的数据, 保存文件是空的";
// A complete join that passed over files not found: their count between
// the two, then the first one's path.
inline constexpr char MissedBefore[] = "合并完成, 但有 ";
inline constexpr char MissedAfter[] = " 个要合并的文件找不到, 没有合并: ";
// A join stopped by clearing the list: the count of files its output holds
// between the two, or the output empty.
inline constexpr char StoppedBefore[] = "合并已停止 (文件列表已清空), 保存文件只包含已合并的 ";
inline constexpr char StoppedAfter[] = " 个文件";
inline constexpr char StoppedEmpty[] = "合并已停止 (文件列表已清空), 保存文件是空的";
// Label3 while a long list is checked before its join starts.
inline constexpr char Preparing[] = "正在检查要合并的文件, 请等候...";
// A join refused for want of room: the figures follow.
inline constexpr char NoRoom[] = "保存位置的磁盘空间不足, 没有合并: ";
inline constexpr char TooLarge[] = "合并后的文件超过保存位置的文件系统允许的最大文件, 没有合并: ";
inline constexpr char OverLimit[] = "合并后的文件超过本程序允许写入的最大文件 (ulimit -f), 没有合并: ";
// A reason added to a failure.
inline constexpr char NoSuchFolder[] = "文件夹不存在";
inline constexpr char InUse[] = "文件正被其他程序使用";

} // namespace Expected
