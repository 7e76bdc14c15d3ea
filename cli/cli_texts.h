// The command line's own texts, in UTF-8. The messages it shares with the
// window (no files to join, the output is an input, how a join ended) are in
// core/messages.h.
#pragma once

namespace Texts {

inline constexpr char CliProgram[] = "recjoin-cli";

// Printed by --help on standard output. Option names stay as they are typed.
inline constexpr char CliHelp[] = "用法: recjoin-cli -o 保存文件 要合并的文件...\n"
                                  "\n"
                                  "把同一段连续录像的分段文件按给出的顺序合并成一个文件:\n"
                                  "第一个有内容的文件整个写入, 之后每个文件去掉开头的 40 个字节.\n"
                                  "要合并的文件是文件夹时, 按自然顺序合并其中的 *.mp4 文件.\n"
                                  "同一个文件 (经由文件夹, 链接或不同写法) 只在第一次出现处合并一次.\n"
                                  "已存在的保存文件会被覆盖.\n"
                                  "\n"
                                  "选项:\n"
                                  "  -o, --output 保存文件   合并后的文件\n"
                                  "  -q, --quiet             不显示进度和提示\n"
                                  "      --skip-missing      跳过找不到的文件, 照样合并其余的文件\n"
                                  "                          (不加此选项时, 有文件找不到就不合并)\n"
                                  "      --no-sync           写完即结束, 不等数据写入磁盘 (更快;\n"
                                  "                          退出时合并后的文件可能还在系统缓存中)\n"
                                  "  -h, --help              显示本帮助并退出\n"
                                  "      --version           显示版本并退出\n"
                                  "\n"
                                  "退出状态:\n"
                                  "  0    合并完成, 合并后的文件已写入磁盘 (--no-sync 时只保证已写完)\n"
                                  "  1    合并后的文件不完整 (读取或写入失败, 文件无法打开, 保存文件丢失)\n"
                                  "       或是空的 (没有可合并的数据); 无法写入标准输出\n"
                                  "  2    用法错误, 找不到要合并的文件或拒绝合并, 没有创建任何文件\n"
                                  "  130  合并被中断 (Ctrl-C), 保存文件保留已写入的内容;\n"
                                  "       被 SIGTERM 中断时为 143, 被 SIGHUP 中断时为 129\n";

// Usage errors; each is followed by CliSeeHelp. The option or argument
// concerned follows the text.
inline constexpr char CliUnknownOption[] = "未知的选项: ";
inline constexpr char CliMissingValue[] = "选项需要一个参数: ";
inline constexpr char CliOutputTwice[] = "只能指定一个保存文件: ";
inline constexpr char CliNoOutput[] = "没有指定保存文件 (-o 保存文件)";
inline constexpr char CliSeeHelp[] = "用 recjoin-cli --help 查看用法";

// Refusals checked before the output is created; the path follows.
inline constexpr char CliMissingInput[] = "找不到要合并的文件: ";
inline constexpr char CliOutputNotFile[] = "保存文件不能是文件夹, 管道或设备: ";
inline constexpr char CliFolderUnreadable[] = "无法读取文件夹: ";

// An input that reaches a file listed before it (through a folder, a link,
// another spelling); the path follows. Not shown with --quiet.
inline constexpr char CliRepeatLeftOut[] = "同一个文件只合并一次, 已略去: ";

// Entries passed over while joining, as the window passes them; the path
// follows. Not shown with --quiet.
inline constexpr char CliSkippedMissing[] = "找不到要合并的文件, 已跳过: ";
inline constexpr char CliSkippedUnreadable[] = "无法打开要合并的文件, 已跳过: ";
// An input that was there at the start and is gone when the join reaches it.
inline constexpr char CliInputGone[] = "要合并的文件已不存在, 合并后的文件不完整: ";

// Standard output (--help, --version) could not be written; the reason follows.
inline constexpr char CliStdoutFailed[] = "无法写入标准输出";

// The end of a join that did not complete.
inline constexpr char CliInterrupted[] = "合并被中断, 合并后的文件不完整";

// The progress line on a terminal: percent, rate and time left.
inline constexpr char CliProgressDone[] = "已完成";
inline constexpr char CliProgressRate[] = "速度";
inline constexpr char CliProgressLeft[] = "剩余";

} // namespace Texts
