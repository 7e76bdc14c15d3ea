// The command line's own texts, in UTF-8. The messages it shares with the
// window (no files to join, the output is an input, how a join ended) are in
// core/messages.h.
#pragma once

namespace Texts {

inline constexpr char CliProgram[] = "recjoin-cli";

// What a run with no arguments prints on standard error, with CliSeeHelp:
// the line --help opens with.
inline constexpr char CliUsage[] = "用法: recjoin-cli -o 保存文件 要合并的文件...";

// Printed by --help on standard output: the opening, the option list
// (each option's names, then its text below, a line each; the list is
// made from the command line's table of options), and the exit statuses.
// Option names stay as they are typed.
inline constexpr char CliHelpOpening[] = "用法: recjoin-cli -o 保存文件 要合并的文件...\n"
                                         "\n"
                                         "把同一段连续录像的分段文件按给出的顺序合并成一个文件:\n"
                                         "第一个有内容的文件整个写入, 之后每个文件去掉开头的 40 个字节.\n"
                                         "至少要给出两个要合并的文件 (或含有它们的文件夹).\n"
                                         "要合并的文件是文件夹时, 按自然顺序合并其中的 *.mp4 文件;\n"
                                         "给出的要合并的文件是管道或设备 (不是普通文件) 时不合并.\n"
                                         "同一个文件 (经由文件夹, 链接或不同写法) 只在第一次出现处合并一次.\n"
                                         "已存在的保存文件会被覆盖.\n"
                                         "开始前先检查保存位置: 磁盘剩余空间, 文件系统允许的最大文件\n"
                                         "(FAT32 为 4 GiB - 1 字节) 或本程序允许写入的最大文件 (ulimit -f)\n"
                                         "放不下合并后的文件时, 不合并, 也不创建文件.\n"
                                         "\n"
                                         "选项:\n";
inline constexpr char CliHelpOutputValue[] = "保存文件";
inline constexpr char CliHelpOutput[] = "合并后的文件";
inline constexpr char CliHelpQuiet[] = "不显示进度和提示";
inline constexpr char CliHelpSkipMissing[] = "跳过找不到的和不是普通文件的要合并的文件,\n"
                                             "照样合并其余的文件 (仍要至少两个),\n"
                                             "结束时说明哪些文件没有合并\n"
                                             "(不加此选项时, 有这样的文件就不合并)";
inline constexpr char CliHelpNoSync[] = "写完即结束, 不等数据写入磁盘 (更快;\n"
                                        "退出时合并后的文件可能还在系统缓存中)";
inline constexpr char CliHelpSort[] = "按自然顺序合并给出的文件 (seg2 在 seg10 之前),\n"
                                      "文件夹中的文件按完整路径排在给出的文件之间;\n"
                                      "不加此选项时按给出的顺序合并";
inline constexpr char CliHelpVerify[] = "合并后从磁盘读回保存文件 (不经系统缓存),\n"
                                        "与重新读取的要合并的文件逐字节校验";
inline constexpr char CliHelpTrashInputs[] = "校验无误后把读过的要合并的文件移到回收站\n"
                                             "(包含 --verify; 从不直接删除文件; 校验后被改动\n"
                                             "或替换的文件留在原处; 链接只移走链接本身);\n"
                                             "要合并的文件 (包括文件夹中的) 不是按完整路径的\n"
                                             "自然顺序时不合并, 除非加 --sort";
inline constexpr char CliHelpCheck[] = "不合并, 不写入任何文件: 从磁盘读回已有的\n"
                                       "保存文件 (不经系统缓存), 与要合并的文件逐字节\n"
                                       "比较, 证明它就是它们合并的结果 (例如在窗口中\n"
                                       "合并之后, 清空存储卡之前; 可加 --trash-inputs)";
inline constexpr char CliHelpResume[] = "继续中断的合并 (Ctrl-C, 关闭窗口, 断电):\n"
                                        "先从磁盘读回保存文件, 与合并结果的开头逐字节\n"
                                        "比较, 一致时只写入其余部分 (其后全为零的部分\n"
                                        "重新写入); 不一致时不写入, 保存文件不变;\n"
                                        "保存文件不存在时从头合并";
inline constexpr char CliHelpHelp[] = "显示本帮助并退出";
inline constexpr char CliHelpVersion[] = "显示版本并退出";
inline constexpr char CliHelpExits[] =
    "\n"
    "退出状态:\n"
    "  0    合并完成, 合并后的文件已写入磁盘 (--no-sync 时只保证已写完;\n"
    "       --verify 时已校验无误); --check 时保存文件校验无误\n"
    "  1    合并后的文件不完整 (读取或写入失败, 文件无法打开, 保存文件丢失)\n"
    "       或是空的 (没有可合并的数据), 或校验失败 (保存文件保留, 不移动任何文件);\n"
    "       --check 时保存文件与合并结果不一致, 不完整或多出内容; 无法写入标准输出\n"
    "  2    用法错误, 找不到要合并的文件或它不是普通文件, 保存位置放不下\n"
    "       或拒绝合并, 没有创建任何文件; --check 时无法读取保存文件或要合并的文件;\n"
    "       --resume 时保存文件不是这次合并的开头, 没有写入任何内容\n"
    "  3    合并完成并已校验, 但不是所有要合并的文件都移到了回收站\n"
    "       (回收站不接受, 校验后被改动, 或只移走了链接)\n"
    "  130  合并或校验被中断 (Ctrl-C), 保存文件保留已写入的内容 (可用 --resume 继续);\n"
    "       被 SIGTERM 中断时为 143, 被 SIGHUP 中断时为 129\n";

// Usage errors; each is followed by CliSeeHelp. The option or argument
// concerned follows the text.
inline constexpr char CliUnknownOption[] = "未知的选项: ";
inline constexpr char CliMissingValue[] = "选项需要一个参数: ";
inline constexpr char CliOutputTwice[] = "只能指定一个保存文件: ";
inline constexpr char CliNoOutput[] = "没有指定保存文件 (-o 保存文件)";
inline constexpr char CliSeeHelp[] = "用 recjoin-cli --help 查看用法";
// A verify proves nothing of bytes that may not be on the disk yet.
inline constexpr char CliVerifyNoSync[] = "校验要在数据写入磁盘之后进行, 不能同时使用 --no-sync 和 ";
// --check writes nothing: an option about writing makes no sense with it.
inline constexpr char CliCheckWrites[] = "--check 只校验, 不写入任何文件, 不能同时使用 --check 和 ";

// Refusals checked before the output is created; the path follows.
inline constexpr char CliMissingInput[] = "找不到要合并的文件: ";
inline constexpr char CliNotFileInput[] = "要合并的文件不是普通文件 (管道, 设备或套接字): ";
inline constexpr char CliOutputNotFile[] = "保存文件不能是文件夹, 管道或设备: ";
inline constexpr char CliFolderUnreadable[] = "无法读取文件夹: ";
// A list that holds one file to join (once repeats, and what --skip-missing
// passes over, are left out): the one.
inline constexpr char CliOneInput[] = "至少需要两个要合并的文件, 只有一个: ";

// An input that reaches a file listed before it (through a folder, a link,
// another spelling); the path follows. Not shown with --quiet.
inline constexpr char CliRepeatLeftOut[] = "同一个文件只合并一次, 已略去: ";

// Said once before a join whose named files are not in natural order (as a
// shell's glob gives seg10 before seg2): the first pair out of order, then
// how to join in natural order. Not shown with --quiet.
inline constexpr char CliOutOfOrder[] = "要合并的文件不是按自然顺序给出的: ";
inline constexpr char CliOutOfOrderBefore[] = " 在 ";
inline constexpr char CliOutOfOrderHow[] = " 之前; 按给出的顺序合并 (要按自然顺序合并, 请加 --sort)";
// With --trash-inputs, of the whole list as joined (folders' files among
// the files named): a refusal, before anything is created.
inline constexpr char CliOutOfOrderRefused[] =
    " 之前; 加了 --trash-inputs 时不按这个顺序合并, 没有合并 (要按自然顺序合并, 请加 --sort)";

// Entries passed over while joining, as the window passes them; the path
// follows. Not shown with --quiet.
inline constexpr char CliSkippedMissing[] = "找不到要合并的文件, 已跳过: ";
inline constexpr char CliSkippedUnreadable[] = "无法打开要合并的文件, 已跳过: ";
// An input that was there at the start and is gone when the join reaches it.
inline constexpr char CliInputGone[] = "要合并的文件已不存在, 合并后的文件不完整: ";
// A named FIFO, device or socket --skip-missing left out, told at the end
// of a join that completed without it. Not shown with --quiet.
inline constexpr char CliNotFileLeftOut[] = "要合并的文件不是普通文件 (管道, 设备或套接字), 没有合并: ";

// Standard output (--help, --version) could not be written; the reason follows.
inline constexpr char CliStdoutFailed[] = "无法写入标准输出";

// The end of a join that did not complete.
inline constexpr char CliInterrupted[] = "合并被中断, 合并后的文件不完整";
// After CliInterrupted, when the output holds what was written: how to go
// on, the output's path following.
inline constexpr char CliInterruptedHow[] =
    "; 要从中断处继续, 请用同样的要合并的文件再运行一次并加上 --resume: --resume -o ";

// The join read back from the disk and checked against its inputs. Success
// is told on a terminal only, as the join's own.
inline constexpr char CliVerified[] = "合并完成, 已从磁盘读回校验无误!";
inline constexpr char CliVerifiedTrashed[] = "合并完成, 已从磁盘读回校验无误, 要合并的文件已移到回收站!";
// A failed check; the output stays for the user to look at. The path
// follows; a difference names the output's offset first, then the input
// the byte there comes from.
inline constexpr char CliVerifyDiffers[] = "校验失败, 保存文件与要合并的文件不一致: 保存文件偏移 ";
inline constexpr char CliVerifyDiffersFrom[] = " 处的字节应来自 ";
// After the input's path: where in it the byte lies, then a closing mark.
inline constexpr char CliInInputAt[] = " (该文件偏移 ";
inline constexpr char CliInInputAtEnd[] = ")";
inline constexpr char CliVerifyOutputChanged[] = "校验失败, 保存文件在合并后被删除, 替换或修改: ";
inline constexpr char CliVerifyOutputUnreadable[] = "校验失败, 无法读取保存文件: ";
inline constexpr char CliVerifyInputGone[] = "校验失败, 要合并的文件已不存在: ";
inline constexpr char CliVerifyInputChanged[] = "校验失败, 要合并的文件在合并后被修改: ";
inline constexpr char CliVerifyInputUnreadable[] = "校验失败, 无法读取要合并的文件: ";
inline constexpr char CliVerifyInterrupted[] = "校验被中断, 合并后的文件未经校验";
// After CliVerifyInterrupted: how to check it later, the output's path
// following.
inline constexpr char CliVerifyInterruptedHow[] = "; 要再校验, 请用同样的要合并的文件运行: --check -o ";

// --check: a join already on the disk read back and compared, nothing
// written. Success is told unless -q; the path follows.
inline constexpr char CliChecked[] = "校验无误, 保存文件就是要合并的文件合并的结果: ";
inline constexpr char CliCheckedTrashed[] = "校验无误, 要合并的文件已移到回收站: ";
inline constexpr char CliCheckNotAllTrashed[] = "校验无误, 但不是所有要合并的文件都移到了回收站";
// Status 1: what the output is not. A difference is CliVerifyDiffers'.
// Shorter: the bytes missing, then the input where the output stops and
// where in it, then how to go on.
inline constexpr char CliCheckShort[] = "校验失败, 保存文件不完整: 缺少 ";
inline constexpr char CliCheckShortIn[] = " 字节, 保存文件结束于 ";
inline constexpr char CliCheckShortHow[] = "; 可加 --resume 继续合并";
// Longer: the bytes past the join, then the output's path.
inline constexpr char CliCheckLong[] = "校验失败, 保存文件比合并结果多出 ";
inline constexpr char CliCheckLongOf[] = " 字节: ";
// Status 2: what could not be checked; the path follows, then a reason.
inline constexpr char CliCheckNoOutput[] = "找不到保存文件: ";
inline constexpr char CliCheckOutputUnreadable[] = "无法读取保存文件: ";
inline constexpr char CliCheckInputUnreadable[] = "无法读取要合并的文件: ";
inline constexpr char CliCheckInputGone[] = "要合并的文件在校验时已不存在: ";
inline constexpr char CliCheckInputChanged[] = "要合并的文件在校验时被改动: ";
inline constexpr char CliCheckInterrupted[] = "校验被中断: ";

// --resume. Said unless -q: the output missing, and what the read-back
// proved before the rest is written (the bytes proven, those rewritten
// when zeros followed them, and what is left to write).
inline constexpr char CliResumeFresh[] = "找不到保存文件, 从头合并: ";
inline constexpr char CliResumeProven[] = "已从磁盘读回保存文件的前 ";
inline constexpr char CliResumeProvenBytes[] = " 字节, 与合并结果一致";
inline constexpr char CliResumeZeros[] = "; 其后的 ";
inline constexpr char CliResumeZerosBytes[] = " 字节全为零, 重新写入";
inline constexpr char CliResumeRest[] = "; 继续写入其余 ";
inline constexpr char CliResumeRestBytes[] = " 字节";
// The output already holds the whole join: nothing is written.
inline constexpr char CliResumeWhole[] = "保存文件已是完整的合并结果, 无需继续, 没有写入任何内容: ";
// Refusals, status 2, the output left as it was; each names what the
// output or an input is not.
inline constexpr char CliResumeRefused[] = "; 没有继续合并, 保存文件未改动: ";
inline constexpr char CliResumeDiffers[] = "保存文件与合并结果的开头不一致: 保存文件偏移 ";
inline constexpr char CliResumeLonger[] = "保存文件比合并结果多出 ";
inline constexpr char CliResumeLongerBytes[] = " 字节, 不是这次合并的结果";
inline constexpr char CliResumeOutputUnreadable[] = "无法读取保存文件";
inline constexpr char CliResumeInputUnreadable[] = "无法读取要合并的文件: ";
inline constexpr char CliResumeInputGone[] = "要合并的文件已不存在: ";
inline constexpr char CliResumeInputChanged[] = "要合并的文件在读回时或读回后被改动: ";
inline constexpr char CliResumeOutputChanged[] = "保存文件在读回时或读回后被改动";
inline constexpr char CliResumeInterrupted[] = "读回被中断";

// An input the trash would not take: it stays where it was. The path and
// the reason follow.
inline constexpr char CliTrashFailed[] = "无法移到回收站, 文件保留在原处: ";
// An input whose file is no longer the one the check read (changed,
// replaced or removed since): it stays. The path follows.
inline constexpr char CliChangedSinceCheck[] = "要合并的文件在校验后被改动, 替换或删除, 没有移到回收站: ";
// What went to the trash for an input is not proven its file (another
// came to its path in the moment of the move, or the Recycle Bin did not
// tell what it took), and could not be put back: it stays in the trash.
// The path and the reason follow.
inline constexpr char CliTrashedUnproven[] = "无法确认移到回收站的就是校验过的文件, 它留在回收站里: ";
// A link input: the trash took the link, and the file it names stays. The
// path follows.
inline constexpr char CliTrashedLinkOnly[] = "只把链接移到了回收站, 它指向的文件仍在原处: ";
// The end of a run where any of these happened (exit status 3).
inline constexpr char CliNotAllTrashed[] = "合并完成并已校验, 但不是所有要合并的文件都移到了回收站";

// The progress line on a terminal: percent, rate and time left; with
// --verify, after the phase's name.
inline constexpr char CliPhaseJoin[] = "合并";
inline constexpr char CliPhaseVerify[] = "校验";
inline constexpr char CliProgressDone[] = "已完成";
inline constexpr char CliProgressRate[] = "速度";
inline constexpr char CliProgressLeft[] = "剩余";

} // namespace Texts
