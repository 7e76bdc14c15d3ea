// The messages the window and the command line both show, in UTF-8, and the
// one that ends a join with each outcome.
#pragma once

#include "join_job.h"

namespace Texts {

inline constexpr char NoFilesToJoin[] = "没有文件可供合并";
inline constexpr char OutputCreateFailed[] = "打开保存文件失败";
inline constexpr char JoinComplete[] = "合并完成!";
inline constexpr char OutputIsInput[] = "保存文件不能是要合并的文件";
inline constexpr char WriteFailed[] = "写入保存文件失败, 合并后的文件不完整";
inline constexpr char ReadFailed[] = "读取要合并的文件失败, 合并后的文件不完整";
inline constexpr char OutputLost[] = "保存文件已被删除或替换, 合并后的文件已丢失";
inline constexpr char NothingJoined[] = "没有可合并的数据, 保存文件是空的";

} // namespace Texts

// The text that ends a join with Outcome.
const char* EndMessage(TJoinOutcome Outcome);
