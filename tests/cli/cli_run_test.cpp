// recjoin-cli run in process: RunCli over a table of argument lists, with
// standard output and error captured and faults injected through the file
// layer. Each row checks the exit status, a message and the output's bytes.
// The command line's own logic lives here; what only a real process shows
// (signals, closed descriptors, terminals, FIFOs, mounts, the process's
// limits and modes, how arguments arrive) stays in cli-table.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cli.h"
#include "fault_files.h"
#include "test_files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The bytes every later input loses, as the tests count them.
constexpr int64_t Lead = 40;
constexpr int64_t Block = 1024000;

#ifdef _WIN32
constexpr int DiskFull = ERROR_DISK_FULL;
constexpr int DeviceError = ERROR_CRC;
constexpr int Denied = ERROR_ACCESS_DENIED;
#else
constexpr int DiskFull = ENOSPC;
constexpr int DeviceError = EIO;
constexpr int Denied = EACCES;
#endif

// The console as a test sees it: what went where, a terminal or not, and a
// Ctrl-C that comes at the Nth time the program asks.
class TCapturedConsole : public TCliConsole {
public:
    std::string Output, Errors;
    bool Terminal = false;
    int InterruptAt = 0;  // the question answered "yes" first, counted from 1; 0: never
    bool Stopped = false; // every question from now on answered "yes"
    void Out(const std::string& Text) override { Output += Text; }
    int EndOut() override { return 0; }
    void Err(const std::string& Text) override { Errors += Text; }
    bool ErrIsTerminal() const override { return Terminal; }
    // Ctrl-C is SIGINT, 2, on every system.
    int Interrupted() const override {
        return Stopped || (InterruptAt != 0 && ++Asked >= InterruptAt) ? 2 : 0;
    }

private:
    mutable int Asked = 0;
};

// One row. Faults are words, each of them set on the layer or the console:
//   read=N write=N  the Nth read or write fails      flush  the flush fails
//   nocopy          every byte is read and written    lost   the output is renamed over
//   unreadable=F    F is there but will not open      gone=F F is missing when reached
//   unlistable=D    folder D cannot be listed
//   held=F          (Windows) another program holds F unshared
//   space io denied the cause the injected failures report
//   interrupt=N     Ctrl-C at the Nth question        tty    standard error is a terminal
//   corrupt=N       the output's byte N reaches the disk altered
//   free=N limit=N  the output's volume has N bytes free, takes files of N bytes at most
//   old=N           out.mp4 is there first, N bytes long
//   grow=F remove=F F grows by a byte, or goes, once the output is closed
//   replace         out.mp4 is replaced by another file once it is closed
//   refuse=F        the trash will not take F         checkstop  Ctrl-C once the output is closed
//   lastswap=F stranded=F  another file is at F in the trash's move: put back, or
//                   left in the trash (with the injected cause)
//   appended=F rewritten=F swapped=F  once the check is done (before the trash), F grows by
//                   a byte, is written again in place, or a copy of it is renamed over it
//   symlink=L:F     L is a symbolic link to F        hardlink=L:F  L is a hard link to F
//   copy=F:G        G is a copy of F                 mkdir=D       folder D is made
//   seek=N          the Nth seek fails
//   renamed         out.mp4 is replaced by a copy of itself once it is closed
//   checkgrow=F checkremove=F  F grows by a byte, or goes, once the check has
//                   begun (after it asked the inputs' sizes)
//   out=F:O,G:O     out.mp4 is there first, holding these pieces (FILE:OFFSET, as Output)
//   cut=N zeros=N   out.mp4 is cut to N bytes, or N zero bytes are added to it
//   flip=F:N        byte N of F is altered          append=F  F is a byte longer
// and what the layer must have seen:
//   readback        out.mp4 was read back past the cache
//   wrote=N         N bytes reached the output in all
//   trashed=F,G     the files given to the trash, in order ("none" for none)
// Err is a text standard error must hold ("" for none at all); Out one that
// standard output must hold. Output is "-" when out.mp4 must not exist,
// "*" when it must be there, whatever it holds, "=FILE" when FILE must be
// as it was (its bytes and its time), else the FILE:OFFSET pieces out.mp4 must hold in order (FILE
// from OFFSET on).
struct TRow {
    const char* Name;
    const char* Faults;
    const char* Args;
    int Status;
    const char* Err;
    const char* Out;
    const char* Output;
};

// What joins a folder's path and a file listed in it, and a device every
// system has.
#ifdef _WIN32
#define SEP "\\"
#define DEVICE "NUL"
#else
#define SEP "/"
#define DEVICE "/dev/zero"
#endif

// clang-format off
const TRow Rows[] = {
    // name                           faults            arguments                                   status err                                                  out               output
    {"two inputs",                    "",               "-o out.mp4 a.mp4 b.mp4",                   0, "",                                                      "",               "a.mp4:0 b.mp4:40"},
    {"every block read and written",  "nocopy",         "-o out.mp4 a.mp4 b.mp4 c.mp4",             0, "",                                                      "",               "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"help",                          "",               "--help",                                   0, "",                                                      "用法: recjoin-cli -o 保存文件", "-"},
    {"no output",                     "",               "a.mp4 b.mp4",                              2, "recjoin-cli: 没有指定保存文件",                       "",               "-"},
    {"unknown option",                "",               "--fast -o out.mp4 a.mp4 b.mp4",            2, "未知的选项: --fast\n用 recjoin-cli --help 查看用法",   "",               "-"},
    {"help: two inputs at least",     "",               "--help",                                   0, "",                                                      "至少要给出两个要合并的文件", "-"},
    {"no inputs",                     "",               "-o out.mp4",                               2, "recjoin-cli: 没有文件可供合并\n",                     "",               "-"},
    {"one input",                     "",               "-o out.mp4 a.mp4",                         2, "recjoin-cli: 至少需要两个要合并的文件, 只有一个: a.mp4\n", "",           "-"},
    {"one input named twice",         "",               "-o out.mp4 a.mp4 ./a.mp4",                 2, "至少需要两个要合并的文件, 只有一个: a.mp4",             "",               "-"},
    {"one input, output a folder",    "",               "-o day a.mp4",                             2, "recjoin-cli: 保存文件不能是文件夹, 管道或设备: day\n", "",               "-"},
    {"one input, output in a missing folder", "",       "-o no/out.mp4 a.mp4",                      2, "recjoin-cli: 打开保存文件失败: no/out.mp4：文件夹不存在\n", "",          "-"},
    {"output is an input",            "",               "-o a.mp4 b.mp4 a.mp4",                     2, "保存文件不能是要合并的文件: a.mp4",                    "",               "-"},
    {"output is a folder",            "",               "-o day a.mp4 b.mp4",                       2, "保存文件不能是文件夹, 管道或设备: day",                "",               "-"},
    {"output in a missing folder",    "",               "-o no/out.mp4 a.mp4 b.mp4",                2, "打开保存文件失败: no/out.mp4：文件夹不存在",           "",               "-"},
    {"missing inputs all named",      "",               "-o out.mp4 nope.mp4 b.mp4 gone.mp4",       2, "找不到要合并的文件: nope.mp4\nrecjoin-cli: 找不到要合并的文件: gone.mp4", "", "-"},
    {"missing inputs skipped",        "",               "--skip-missing -o out.mp4 nope.mp4 b.mp4 c.mp4", 0, "找不到要合并的文件, 已跳过: nope.mp4",           "",               "b.mp4:0 c.mp4:40"},
    {"skipped inputs summed up",      "",               "--skip-missing -o out.mp4 a.mp4 nope.mp4 b.mp4 gone.mp4", 0, "已跳过: gone.mp4\nrecjoin-cli: 合并完成, 但有 2 个要合并的文件找不到, 没有合并: nope.mp4\n", "", "a.mp4:0 b.mp4:40"},
    {"quiet skips in silence",        "",               "-q --skip-missing -o out.mp4 nope.mp4 b.mp4 c.mp4", 0, "",                                         "",               "b.mp4:0 c.mp4:40"},
    {"a file named twice joins once", "",              "-o out.mp4 a.mp4 b.mp4 ./a.mp4",            0, "同一个文件只合并一次, 已略去: ./a.mp4",                 "",               "a.mp4:0 b.mp4:40"},
    {"leads of 40 and 41 bytes",      "",               "-o out.mp4 b.mp4 forty.mp4 c.mp4",         0, "不是按自然顺序给出的",                                                      "",               "b.mp4:0 c.mp4:40"},
    {"empty first input",             "",               "-o out.mp4 empty.mp4 b.mp4 c.mp4",         0, "不是按自然顺序给出的",                                                      "",               "b.mp4:0 c.mp4:40"},
    {"folder in natural order",       "",               "-o out.mp4 day b.mp4",                     0, "",                                                      "",               "day/seg1.mp4:0 day/seg2.mp4:40 day/Seg3.MP4:40 day/seg10.mp4:40 b.mp4:40"},
    {"empty folder",                  "",               "-o out.mp4 none b.mp4 c.mp4",              0, "",                                                      "",               "b.mp4:0 c.mp4:40"},
    {"folder that cannot be read",    "unlistable=day denied", "-o out.mp4 b.mp4 day c.mp4",        2, "recjoin-cli: 无法读取文件夹: day：没有访问权限\n",    "",               "-"},
    {"folder's files before the next", "",              "-o out.mp4 b.mp4 day c.mp4",               0, "",                                                      "",               "b.mp4:0 day/seg1.mp4:40 day/seg2.mp4:40 day/Seg3.MP4:40 day/seg10.mp4:40 c.mp4:40"},
    {"nothing joined",                "",               "-o out.mp4 empty.mp4 nil.mp4",             1, "没有可合并的数据, 保存文件是空的",                     "",               ""},
    {"unreadable input says why",     "unreadable=b.mp4 denied", "-o out.mp4 a.mp4 b.mp4 c.mp4",    1, "无法打开要合并的文件, 已跳过: b.mp4\nrecjoin-cli: 读取要合并的文件失败, 合并后的文件不完整：没有访问权限", "", "a.mp4:0 c.mp4:40"},
    {"read fails mid-input",          "nocopy read=2 io", "-o out.mp4 a.mp4 b.mp4",                 1, "读取要合并的文件失败, 合并后的文件不完整：磁盘读写出错", "",              "a.mp4:0:1024000 b.mp4:40"},
    {"write fails",                   "nocopy write=1 space", "-o out.mp4 a.mp4 b.mp4",             1, "写入保存文件失败, 合并后的文件不完整：磁盘空间不足",   "",               "a.mp4:1024000 b.mp4:40"},
    {"flush fails",                   "flush io",       "-o out.mp4 a.mp4 b.mp4",                   1, "写入保存文件失败, 合并后的文件不完整：磁盘读写出错",   "",               "a.mp4:0 b.mp4:40"},
    {"no-sync asks no flush",         "flush io",       "--no-sync -o out.mp4 a.mp4 b.mp4",         0, "",                                                      "",               "a.mp4:0 b.mp4:40"},
    {"output renamed over",           "lost",           "-o out.mp4 a.mp4 b.mp4",                   1, "保存文件已被删除或替换, 合并后的文件已丢失",           "",               "a.mp4:0 b.mp4:40"},
    {"input gone mid-join",           "gone=c.mp4",     "-o out.mp4 a.mp4 b.mp4 c.mp4",             1, "要合并的文件已不存在, 合并后的文件不完整: c.mp4\nrecjoin-cli: 读取要合并的文件失败, 合并后的文件不完整\n", "", "a.mp4:0 b.mp4:40"},
    {"gone while skipping missing",   "gone=c.mp4",     "--skip-missing -o out.mp4 a.mp4 b.mp4 c.mp4", 0, "找不到要合并的文件, 已跳过: c.mp4\nrecjoin-cli: 合并完成, 但有 1 个要合并的文件找不到, 没有合并: c.mp4", "", "a.mp4:0 b.mp4:40"},
    {"interrupted before the start",  "interrupt=1",    "-o out.mp4 a.mp4 b.mp4",                   130, "合并被中断, 合并后的文件不完整",                     "",               "-"},
    {"interrupted mid-join",          "interrupt=3",    "-o out.mp4 b.mp4 c.mp4 a.mp4",             130, "合并被中断, 合并后的文件不完整",                     "",               "b.mp4:0"},
    {"on a terminal",                 "tty",            "-o out.mp4 a.mp4 b.mp4",                   0, "已完成 100%",                                           "",               "a.mp4:0 b.mp4:40"},
    {"terminal, the end told",        "tty",            "-o out.mp4 a.mp4 b.mp4",                   0, "\nrecjoin-cli: 合并完成!\n",                           "",               "a.mp4:0 b.mp4:40"},
    {"verified, read back past the cache", "readback",  "--verify -o out.mp4 a.mp4 b.mp4 c.mp4",    0, "",                                                      "",               "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"verify: a phase of the line",   "tty",            "--verify -o out.mp4 a.mp4 b.mp4",          0, "\r合并: 已完成 100%, ",                                 "",               "a.mp4:0 b.mp4:40"},
    {"verify: the end told",          "tty",            "--verify -o out.mp4 a.mp4 b.mp4",          0, "\r校验: 已完成 100%, 速度 ",                             "",               "a.mp4:0 b.mp4:40"},
    {"verify: success told",          "tty",            "--verify -o out.mp4 a.mp4 b.mp4",          0, "\nrecjoin-cli: 合并完成, 已从磁盘读回校验无误!\n",     "",               "a.mp4:0 b.mp4:40"},
    {"a byte altered on the way out", "corrupt=1500000", "--verify -o out.mp4 a.mp4 b.mp4",         1, "recjoin-cli: 校验失败, 保存文件与要合并的文件不一致: 保存文件偏移 1500000 处的字节应来自 a.mp4", "", "*"},
    {"unseen without --verify",       "corrupt=1500000", "-o out.mp4 a.mp4 b.mp4",                  0, "",                                                      "",               "*"},
    {"a failed join trashes nothing", "nocopy write=1 space trashed=none", "--trash-inputs -o out.mp4 a.mp4 b.mp4", 1, "写入保存文件失败, 合并后的文件不完整：磁盘空间不足", "", "a.mp4:1024000 b.mp4:40"},
    {"a failed verify trashes nothing", "corrupt=2048460 trashed=none", "--trash-inputs -o out.mp4 a.mp4 b.mp4", 1, "保存文件偏移 2048460 处的字节应来自 b.mp4", "",           "*"},
    {"input grown since the join",    "grow=c.mp4 trashed=none", "--trash-inputs -o out.mp4 a.mp4 b.mp4 c.mp4", 1, "校验失败, 要合并的文件在合并后被修改: c.mp4",  "",               "a.mp4:0 b.mp4:40 c.mp4:40:1"},
    {"input gone since the join",     "remove=b.mp4",   "--verify -o out.mp4 a.mp4 b.mp4 c.mp4",    1, "校验失败, 要合并的文件已不存在: b.mp4",                 "",               "*"},
    {"output replaced since the join", "replace",       "--verify -o out.mp4 a.mp4 b.mp4",          1, "校验失败, 保存文件在合并后被删除, 替换或修改: out.mp4", "",               "*"},
    {"interrupted while verifying",   "checkstop",      "--verify -o out.mp4 a.mp4 b.mp4",          130, "recjoin-cli: 校验被中断, 合并后的文件未经校验; 要再校验, 请用同样的要合并的文件运行: --check -o out.mp4\n",        "",               "a.mp4:0 b.mp4:40"},
    {"verify with no-sync",           "",               "--verify --no-sync -o out.mp4 a.mp4 b.mp4", 2, "不能同时使用 --no-sync 和 --verify\n用 recjoin-cli --help 查看用法", "", "-"},
    {"trash with no-sync",            "",               "--no-sync --trash-inputs -o out.mp4 a.mp4 b.mp4", 2, "不能同时使用 --no-sync 和 --trash-inputs",       "",               "-"},
    {"inputs trashed, each once",     "trashed=a.mp4,b.mp4,c.mp4,empty.mp4", "--trash-inputs --skip-missing -o out.mp4 a.mp4 b.mp4 ./b.mp4 c.mp4 empty.mp4 nope.mp4", 0, "同一个文件只合并一次, 已略去: ./b.mp4", "", "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"trash: out of order refused",   "",               "-q --trash-inputs -o out.mp4 day/seg10.mp4 day/seg2.mp4", 2, "recjoin-cli: 要合并的文件不是按自然顺序给出的: day/seg10.mp4 在 day/seg2.mp4 之前; 加了 --trash-inputs 时不按这个顺序合并, 没有合并 (要按自然顺序合并, 请加 --sort)\n", "", "-"},
    {"trash: sorted, then trashed",   "trashed=day/seg2.mp4,day/seg10.mp4", "--sort --trash-inputs -o out.mp4 day/seg10.mp4 day/seg2.mp4", 0, "", "",            "day/seg2.mp4:0 day/seg10.mp4:40"},
    {"appended after its check",      "appended=b.mp4 trashed=a.mp4,c.mp4", "--trash-inputs -o out.mp4 a.mp4 b.mp4 c.mp4", 3, "recjoin-cli: 要合并的文件在校验后被改动, 替换或删除, 没有移到回收站: b.mp4\nrecjoin-cli: 合并完成并已校验, 但不是所有要合并的文件都移到了回收站\n", "", "a.mp4:0 b.mp4:40:60 c.mp4:40"},
    {"rewritten after its check",     "rewritten=a.mp4 trashed=b.mp4,c.mp4", "--trash-inputs -o out.mp4 a.mp4 b.mp4 c.mp4", 3, "在校验后被改动, 替换或删除, 没有移到回收站: a.mp4", "", "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"renamed over after its check",  "swapped=c.mp4 trashed=a.mp4,b.mp4", "--trash-inputs -o out.mp4 a.mp4 b.mp4 c.mp4", 3, "在校验后被改动, 替换或删除, 没有移到回收站: c.mp4", "", "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"swapped in the trash's move",   "lastswap=b.mp4 trashed=a.mp4,c.mp4", "--trash-inputs -o out.mp4 a.mp4 b.mp4 c.mp4", 3, "recjoin-cli: 要合并的文件在校验后被改动, 替换或删除, 没有移到回收站: b.mp4\nrecjoin-cli: 合并完成并已校验, 但不是所有", "", "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"unproven, left in the trash",   "stranded=b.mp4 denied trashed=a.mp4,c.mp4", "--trash-inputs -o out.mp4 a.mp4 b.mp4 c.mp4", 3, "recjoin-cli: 无法确认移到回收站的就是校验过的文件, 它留在回收站里: b.mp4：没有访问权限\nrecjoin-cli: 合并完成并已校验, 但不是所有", "", "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"the trash refuses an input",    "refuse=b.mp4 denied trashed=a.mp4,c.mp4", "--trash-inputs -o out.mp4 a.mp4 b.mp4 c.mp4", 3, "无法移到回收站, 文件保留在原处: b.mp4：没有访问权限\nrecjoin-cli: 合并完成并已校验, 但不是所有要合并的文件都移到了回收站", "", "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"no room: nothing created",      "free=1000000",   "-o out.mp4 a.mp4 b.mp4",                   2, "recjoin-cli: 保存位置的磁盘空间不足, 没有合并: 需要 2.0 MB (2048512 字节), 可用 1.0 MB (1000000 字节): out.mp4", "", "-"},
    {"an old output's room counts",   "free=1000000 old=1100000", "-o out.mp4 a.mp4 b.mp4",         0, "",                                                      "",               "a.mp4:0 b.mp4:40"},
    {"past the largest file",         "limit=2000000",  "-o out.mp4 a.mp4 b.mp4",                   2, "合并后的文件超过保存位置的文件系统允许的最大文件, 没有合并: 需要 2.0 MB (2048512 字节), 上限 2.0 MB (2000000 字节): out.mp4", "", "-"},
    {"room not known: joined",        "free=-1 limit=-1", "-o out.mp4 a.mp4 b.mp4",                 0, "",                                                      "",               "a.mp4:0 b.mp4:40"},
    // The check stops at its first fault.
    {"a failed seek past a lead stops the check", "seek=2 io", "--verify -o out.mp4 a.mp4 b.mp4",       1, "recjoin-cli: 校验失败, 无法读取要合并的文件: b.mp4：磁盘读写出错\n", "",  "a.mp4:0 b.mp4:40"},
    {"an input grown while checked is told, not what follows", "checkgrow=b.mp4 checkremove=c.mp4", "--verify -o out.mp4 a.mp4 b.mp4 c.mp4", 1, "recjoin-cli: 校验失败, 要合并的文件在合并后被修改: b.mp4\n", "", "*"},
    // Another file at the output's path is no proof of the join, even one
    // of the same bytes.
    {"output replaced by a copy of itself", "renamed trashed=none", "--trash-inputs -o out.mp4 a.mp4 b.mp4", 1, "recjoin-cli: 校验失败, 保存文件在合并后被删除, 替换或修改: out.mp4\n", "", "a.mp4:0 b.mp4:40"},
    // --check: a join on the disk read back and set against its inputs;
    // nothing is written. a.mp4 gives 2048452 bytes, b.mp4 60, c.mp4 1.
    {"check: whole and equal",        "out=a.mp4:0,b.mp4:40,c.mp4:40 readback wrote=0", "--check -o out.mp4 a.mp4 b.mp4 c.mp4", 0, "recjoin-cli: 校验无误, 保存文件就是要合并的文件合并的结果: out.mp4\n", "", "=out.mp4"},
    {"check: -q says nothing",        "out=a.mp4:0,b.mp4:40,c.mp4:40",           "-q --check -o out.mp4 a.mp4 b.mp4 c.mp4",  0, "",                                                      "",               "=out.mp4"},
    {"check: on a terminal, the verify's line", "out=a.mp4:0,b.mp4:40,c.mp4:40 tty", "--check -o out.mp4 a.mp4 b.mp4 c.mp4", 0, "\r校验: 已完成 100%",                                     "",               "=out.mp4"},
    {"check: a byte differs",         "out=a.mp4:0,b.mp4:40,c.mp4:40 flip=out.mp4:2048500", "--check -o out.mp4 a.mp4 b.mp4 c.mp4", 1, "recjoin-cli: 校验失败, 保存文件与要合并的文件不一致: 保存文件偏移 2048500 处的字节应来自 b.mp4 (该文件偏移 88)\n", "", "=out.mp4"},
    {"check: shorter, where it stops", "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=2048460", "--check -o out.mp4 a.mp4 b.mp4 c.mp4", 1, "recjoin-cli: 校验失败, 保存文件不完整: 缺少 53 字节, 保存文件结束于 b.mp4 (该文件偏移 48); 可加 --resume 继续合并\n", "", "=out.mp4"},
    {"check: empty output",           "old=0",          "--check -o out.mp4 a.mp4 b.mp4 c.mp4",     1, "缺少 2048513 字节, 保存文件结束于 a.mp4 (该文件偏移 0)", "",               ""},
    {"check: longer, by how much",    "out=a.mp4:0,b.mp4:40,c.mp4:40,c.mp4:0",   "--check -o out.mp4 a.mp4 b.mp4 c.mp4",     1, "recjoin-cli: 校验失败, 保存文件比合并结果多出 41 字节: out.mp4\n", "",     "=out.mp4"},
    {"check: a stranger",             "old=5000",       "--check -o out.mp4 a.mp4 b.mp4 c.mp4",     1, "校验失败, 保存文件与要合并的文件不一致: 保存文件偏移 ", "",              "=out.mp4"},
    {"check: no output",              "",               "--check -o out.mp4 a.mp4 b.mp4",           2, "recjoin-cli: 找不到保存文件: out.mp4\n",                "",               "-"},
    {"check: output unreadable",      "out=a.mp4:0,b.mp4:40,c.mp4:40 unreadable=out.mp4 denied", "--check -o out.mp4 a.mp4 b.mp4 c.mp4", 2, "recjoin-cli: 无法读取保存文件: out.mp4：没有访问权限\n", "", "=out.mp4"},
    {"check: a read of the output fails", "out=a.mp4:0,b.mp4:40,c.mp4:40 read=1 io", "--check -o out.mp4 a.mp4 b.mp4 c.mp4", 2, "无法读取保存文件: out.mp4：磁盘读写出错",             "",               "=out.mp4"},
    {"check: a read of an input fails", "out=a.mp4:0,b.mp4:40,c.mp4:40 read=2 io", "--check -o out.mp4 a.mp4 b.mp4 c.mp4",   2, "无法读取要合并的文件: a.mp4：磁盘读写出错",            "",               "=out.mp4"},
    {"check: input unreadable",       "out=a.mp4:0,b.mp4:40,c.mp4:40 unreadable=b.mp4 denied", "--check -o out.mp4 a.mp4 b.mp4 c.mp4", 2, "recjoin-cli: 无法读取要合并的文件: b.mp4：没有访问权限\n", "", "=out.mp4"},
    {"check: missing input refused",  "out=a.mp4:0,b.mp4:40,c.mp4:40",           "--check -o out.mp4 a.mp4 nope.mp4 b.mp4 c.mp4", 2, "找不到要合并的文件: nope.mp4",                    "",               "=out.mp4"},
    {"check: missing input skipped as a join skips it", "out=a.mp4:0,b.mp4:40", "--skip-missing --check -o out.mp4 a.mp4 nope.mp4 b.mp4", 0, "找不到要合并的文件, 已跳过: nope.mp4\nrecjoin-cli: 校验无误", "", "=out.mp4"},
    {"check: a folder's segments and the lead rule", "out=day/seg1.mp4:0,day/seg2.mp4:40,day/Seg3.MP4:40,day/seg10.mp4:40,b.mp4:40", "--check -o out.mp4 empty.mp4 day forty.mp4 b.mp4", 0, "校验无误", "", "=out.mp4"},
    {"check: interrupted",            "out=a.mp4:0,b.mp4:40,c.mp4:40 interrupt=1", "--check -o out.mp4 a.mp4 b.mp4 c.mp4",   130, "recjoin-cli: 校验被中断: out.mp4\n",                  "",               "=out.mp4"},
    {"check: output a folder",        "",               "--check -o day a.mp4 b.mp4",               2, "保存文件不能是文件夹, 管道或设备: day",                "",               "-"},
    {"check: inputs trashed after a good check", "out=a.mp4:0,b.mp4:40,c.mp4:40 trashed=a.mp4,b.mp4,c.mp4", "--check --trash-inputs -o out.mp4 a.mp4 b.mp4 c.mp4", 0, "recjoin-cli: 校验无误, 要合并的文件已移到回收站: out.mp4\n", "", "=out.mp4"},
    {"check: a failed check trashes nothing", "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=2000000 trashed=none", "--check --trash-inputs -o out.mp4 a.mp4 b.mp4 c.mp4", 1, "保存文件不完整", "", "=out.mp4"},
    {"check: changed after the check, kept", "out=a.mp4:0,b.mp4:40,c.mp4:40 rewritten=b.mp4 trashed=a.mp4,c.mp4", "--check --trash-inputs -o out.mp4 a.mp4 b.mp4 c.mp4", 3, "在校验后被改动, 替换或删除, 没有移到回收站: b.mp4\nrecjoin-cli: 校验无误, 但不是所有要合并的文件都移到了回收站\n", "", "=out.mp4"},
    {"check: trash out of order refused", "out=day/seg10.mp4:0,day/seg2.mp4:40 trashed=none", "-q --check --trash-inputs -o out.mp4 day/seg10.mp4 day/seg2.mp4", 2, "加了 --trash-inputs 时不按这个顺序合并", "", "=out.mp4"},
    {"check with resume",             "out=a.mp4:0,b.mp4:40,c.mp4:40",           "--check --resume -o out.mp4 a.mp4 b.mp4",  2, "不能同时使用 --check 和 --resume\n用 recjoin-cli --help 查看用法", "", "=out.mp4"},
    {"check with no-sync",            "out=a.mp4:0,b.mp4:40,c.mp4:40",           "--no-sync --check -o out.mp4 a.mp4 b.mp4", 2, "不能同时使用 --check 和 --no-sync",                     "",               "=out.mp4"},
    // --resume: the output proven the start of the join, then the rest
    // alone written; anything else is left as it was.
    {"resume: the rest alone written", "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=1500000 wrote=548513", "--resume -o out.mp4 a.mp4 b.mp4 c.mp4", 0, "recjoin-cli: 已从磁盘读回保存文件的前 1500000 字节, 与合并结果一致; 继续写入其余 548513 字节: out.mp4\n", "", "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"resume: every block read and written", "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=1024007 nocopy wrote=1024506", "-q --resume -o out.mp4 a.mp4 b.mp4 c.mp4", 0, "", "", "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"resume: stopped at an input's end", "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=2048452 wrote=61", "--resume -q -o out.mp4 a.mp4 b.mp4 c.mp4", 0, "",                                 "",               "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"resume: an empty output",       "old=0 wrote=2048513", "--resume -o out.mp4 a.mp4 b.mp4 c.mp4",   0, "前 0 字节, 与合并结果一致; 继续写入其余 2048513 字节",  "",               "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"resume: zeros past the proven bytes written again", "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=1500000 zeros=300000 wrote=548513", "--resume -o out.mp4 a.mp4 b.mp4 c.mp4", 0, "前 1500000 字节, 与合并结果一致; 其后的 300000 字节全为零, 重新写入; 继续写入其余 548513 字节", "", "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"resume: zeros to the join's size", "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=1500000 zeros=548513 wrote=548513", "--resume -q -o out.mp4 a.mp4 b.mp4 c.mp4", 0, "",                 "",               "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"resume: zeros, then a byte: refused", "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=1500000 zeros=1000 flip=out.mp4:1500999 wrote=0", "--resume -o out.mp4 a.mp4 b.mp4 c.mp4", 2, "recjoin-cli: 保存文件与合并结果的开头不一致: 保存文件偏移 1500000 处的字节应来自 a.mp4 (该文件偏移 1500000); 没有继续合并, 保存文件未改动: out.mp4\n", "", "=out.mp4"},
    {"resume: a changed prefix refused", "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=1500000 flip=out.mp4:1000 wrote=0", "--resume -o out.mp4 a.mp4 b.mp4 c.mp4", 2, "偏移 1000 处的字节应来自 a.mp4 (该文件偏移 1000); 没有继续合并, 保存文件未改动: out.mp4", "", "=out.mp4"},
    {"resume: a stranger refused",    "old=5000 wrote=0", "--resume -o out.mp4 a.mp4 b.mp4 c.mp4",    2, "recjoin-cli: 保存文件与合并结果的开头不一致: 保存文件偏移 ", "",          "=out.mp4"},
    {"resume: an input changed since refused", "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=1500000 flip=a.mp4:500 wrote=0", "--resume -o out.mp4 a.mp4 b.mp4 c.mp4", 2, "保存文件偏移 500 处的字节应来自 a.mp4 (该文件偏移 500)", "", "=out.mp4"},
    {"resume: an input grown since refused", "out=a.mp4:0,b.mp4:40,c.mp4:40 append=b.mp4 wrote=0", "--resume -o out.mp4 a.mp4 b.mp4 c.mp4", 2, "保存文件偏移 2048512 处的字节应来自 b.mp4 (该文件偏移 100)", "", "=out.mp4"},
    {"resume: longer refused",        "out=a.mp4:0,b.mp4:40,c.mp4:40,c.mp4:0 wrote=0", "--resume -o out.mp4 a.mp4 b.mp4 c.mp4", 2, "recjoin-cli: 保存文件比合并结果多出 41 字节, 不是这次合并的结果; 没有继续合并, 保存文件未改动: out.mp4\n", "", "=out.mp4"},
    {"resume: already whole",         "out=a.mp4:0,b.mp4:40,c.mp4:40 wrote=0",   "--resume -o out.mp4 a.mp4 b.mp4 c.mp4",    0, "recjoin-cli: 保存文件已是完整的合并结果, 无需继续, 没有写入任何内容: out.mp4\n", "", "=out.mp4"},
    {"resume: no output, joined from the start", "",    "--resume -o out.mp4 a.mp4 b.mp4 c.mp4",    0, "recjoin-cli: 找不到保存文件, 从头合并: out.mp4\n",     "",               "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"resume: output unreadable",     "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=1500000 unreadable=out.mp4 denied", "--resume -o out.mp4 a.mp4 b.mp4 c.mp4", 2, "recjoin-cli: 无法读取保存文件：没有访问权限; 没有继续合并, 保存文件未改动: out.mp4\n", "", "=out.mp4"},
    {"resume: input unreadable",      "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=1500000 unreadable=b.mp4 denied", "--resume -o out.mp4 a.mp4 b.mp4 c.mp4", 2, "recjoin-cli: 无法读取要合并的文件: b.mp4：没有访问权限; 没有继续合并, 保存文件未改动: out.mp4\n", "", "=out.mp4"},
    {"resume: output changed after its proof", "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=1500000 appended=out.mp4 wrote=0", "--resume -o out.mp4 a.mp4 b.mp4 c.mp4", 2, "recjoin-cli: 保存文件在读回时或读回后被改动; 没有继续合并, 保存文件未改动: out.mp4\n", "", "*"},
    {"resume: an input changed after the proof", "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=1500000 appended=a.mp4 wrote=0", "--resume -o out.mp4 a.mp4 b.mp4 c.mp4", 2, "recjoin-cli: 要合并的文件在读回时或读回后被改动: a.mp4; 没有继续合并, 保存文件未改动: out.mp4\n", "", "=out.mp4"},
    {"resume: stopped while reading back", "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=1500000 interrupt=1 wrote=0", "--resume -o out.mp4 a.mp4 b.mp4 c.mp4", 130, "recjoin-cli: 读回被中断; 没有继续合并, 保存文件未改动: out.mp4\n", "", "=out.mp4"},
    {"resume: stopped again, a prefix still", "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=1500000 interrupt=4 wrote=548452", "--resume -o out.mp4 a.mp4 b.mp4 c.mp4", 130, "合并被中断, 合并后的文件不完整; 要从中断处继续, 请用同样的要合并的文件再运行一次并加上 --resume: --resume -o out.mp4\n", "", "a.mp4:0"},
    {"resume: verified whole, the kept bytes too", "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=1500000 corrupt=1600000", "--resume --verify -o out.mp4 a.mp4 b.mp4 c.mp4", 1, "保存文件偏移 1600000 处的字节应来自 a.mp4 (该文件偏移 1600000)", "", "*"},
    {"resume: then the trash",        "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=1500000 trashed=a.mp4,b.mp4,c.mp4", "--resume --trash-inputs -o out.mp4 a.mp4 b.mp4 c.mp4", 0, "已从磁盘读回保存文件的前 1500000 字节", "", "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"resume: a missing input skipped, told once", "out=a.mp4:0,b.mp4:40 cut=2048460", "--skip-missing --resume -o out.mp4 a.mp4 nope.mp4 b.mp4 c.mp4", 0, "找不到要合并的文件, 已跳过: nope.mp4\nrecjoin-cli: 合并完成, 但有 1 个", "", "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"resume: an input lost within the kept bytes: nothing more written", "out=a.mp4:0,b.mp4:40,c.mp4:40 cut=50 seek=1 io wrote=0", "--resume -o out.mp4 a.mp4 b.mp4 c.mp4", 1, "读取要合并的文件失败, 合并后的文件不完整：磁盘读写出错", "", "a.mp4:0:50"},
    {"check: an input gone since it was found", "out=a.mp4:0,b.mp4:40,c.mp4:40 gone=c.mp4", "--check -o out.mp4 a.mp4 b.mp4 c.mp4", 2, "recjoin-cli: 要合并的文件在校验时已不存在: c.mp4\n", "", "=out.mp4"},
    {"resume: output a folder",       "",               "--resume -o day a.mp4 b.mp4",              2, "保存文件不能是文件夹, 管道或设备: day",                "",               "-"},
    // The command line itself: its options, its refusals, the order and the
    // repeats of what it is given.
    {"no arguments: the usage line and where help is", "", "",                                  2, "用法: recjoin-cli -o 保存文件 要合并的文件...\n用 recjoin-cli --help 查看用法\n", "", "-"},
    {"-o without a value",            "",               "a.mp4 b.mp4 -o",                           2, "选项需要一个参数: -o\n用 recjoin-cli --help 查看用法",   "",               "-"},
    {"two outputs",                   "",               "-o out.mp4 -o x.mp4 a.mp4 b.mp4",          2, "只能指定一个保存文件: x.mp4",                           "",               "-"},
    {"long options, output last; the order given stands", "", "b.mp4 a.mp4 --output=out.mp4",       0, "不是按自然顺序给出的: b.mp4 在 a.mp4 之前",              "",               "b.mp4:0 a.mp4:40"},
    {"-q, and -o with its value attached", "",          "-q --skip-missing -oout.mp4 b.mp4 nope.mp4 c.mp4", 0, "",                                          "",               "b.mp4:0 c.mp4:40"},
    {"--no-sync: the same join",      "",               "--no-sync -o out.mp4 a.mp4 b.mp4 c.mp4",   0, "",                                                      "",               "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"input named like an option after --", "copy=b.mp4:-x.mp4", "-o out.mp4 -- -x.mp4 c.mp4",      0, "",                                                      "",               "b.mp4:0 c.mp4:40"},
    {"output is an input, spelled otherwise", "",       "-o ./day/../a.mp4 b.mp4 a.mp4",            2, "保存文件不能是要合并的文件",                           "",               "=a.mp4"},
    {"output is an input by hard link", "hardlink=link.mp4:a.mp4", "-o link.mp4 a.mp4 b.mp4",       2, "保存文件不能是要合并的文件",                           "",               "=a.mp4"},
    {"output is in the folder joined", "",              "-o day/seg1.mp4 day",                      2, "保存文件不能是要合并的文件",                           "",               "=day/seg1.mp4"},
    {"same input twice: one input",   "",               "-o out.mp4 b.mp4 b.mp4",                   2, "同一个文件只合并一次, 已略去: b.mp4",                   "",               "-"},
    {"a folder and one of its files", "",               "-o out.mp4 day day/seg2.mp4",              0, "recjoin-cli: 同一个文件只合并一次, 已略去: day/seg2.mp4", "",             "day/seg1.mp4:0 day/seg2.mp4:40 day/Seg3.MP4:40 day/seg10.mp4:40"},
    {"two spellings of one input",    "",               "-o out.mp4 a.mp4 b.mp4 ./day/../a.mp4",    0, "已略去: ./day/../a.mp4",                                "",               "a.mp4:0 b.mp4:40"},
    {"-q: a repeat left out in silence", "",            "-q -o out.mp4 a.mp4 b.mp4 a.mp4",          0, "",                                                      "",               "a.mp4:0 b.mp4:40"},
    {"existing output replaced",      "old=2100000",    "-o out.mp4 c.mp4 b.mp4",                   0, "不是按自然顺序给出的",                                  "",               "c.mp4:0 b.mp4:40"},
    {"control characters in a name are escaped", "",    "-o out.mp4 a.mp4 \x1b]0;PWNED\a\x1b[2J.mp4 b.mp4", 2, "找不到要合并的文件: \\033]0;PWNED\\a\\033[2J.mp4", "",            "-"},
    // --skip-missing passes over what is not there, and keeps every other
    // rule: two inputs at least, the order told of what is joined.
    {"every input missing: refused",  "",               "--skip-missing -o out.mp4 nope.mp4 gone.mp4", 2, "recjoin-cli: 找不到要合并的文件: nope.mp4\nrecjoin-cli: 找不到要合并的文件: gone.mp4\nrecjoin-cli: 没有文件可供合并\n", "", "-"},
    {"one input left after the missing: refused", "",   "--skip-missing -o out.mp4 nope.mp4 b.mp4", 2, "recjoin-cli: 找不到要合并的文件: nope.mp4\nrecjoin-cli: 至少需要两个要合并的文件, 只有一个: b.mp4\n", "", "-"},
    {"the order told passes over the missing", "",      "--skip-missing -o out.mp4 c.mp4 nope.mp4 b.mp4", 0, "不是按自然顺序给出的: c.mp4 在 b.mp4 之前",      "",               "c.mp4:0 b.mp4:40"},
    // Named files in a shell glob's order are joined as given, and the
    // first pair out of natural order is named once; --sort joins them in
    // natural order of the whole paths (a folder's segments among them).
    {"out of natural order: said once, joined as given", "", "-o out.mp4 day/seg1.mp4 day/seg10.mp4 day/seg2.mp4 day/Seg3.MP4", 0, "不是按自然顺序给出的: day/seg10.mp4 在 day/seg2.mp4 之前; 按给出的顺序合并 (要按自然顺序合并, 请加 --sort)", "", "day/seg1.mp4:0 day/seg10.mp4:40 day/seg2.mp4:40 day/Seg3.MP4:40"},
    {"out of natural order twice: said once", "",       "-o out.mp4 day/seg10.mp4 day/seg2.mp4 b.mp4 a.mp4", 0, "不是按自然顺序给出的: day/seg10.mp4 在 day/seg2.mp4 之前", "", "day/seg10.mp4:0 day/seg2.mp4:40 b.mp4:40 a.mp4:40"},
    {"out of natural order with -q: nothing said", "",  "-q -o out.mp4 day/seg10.mp4 day/seg2.mp4", 0, "",                                                     "",               "day/seg10.mp4:0 day/seg2.mp4:40"},
    {"--sort: named files in natural order", "",        "--sort -o out.mp4 day/seg10.mp4 day/Seg3.MP4 day/seg1.mp4 day/seg2.mp4", 0, "",                   "",               "day/seg1.mp4:0 day/seg2.mp4:40 day/Seg3.MP4:40 day/seg10.mp4:40"},
    {"--sort: a folder among named files", "",          "-o out.mp4 --sort forty.mp4 day b.mp4",    0, "",                                                      "",               "b.mp4:0 day/seg1.mp4:40 day/seg2.mp4:40 day/Seg3.MP4:40 day/seg10.mp4:40 forty.mp4:40"},
    // Inputs go to the trash only after a join in natural order of the
    // whole list, folders' segments among the files by their whole paths
    // (as --sort gives it).
    {"trash: folders out of natural order refused", "mkdir=100REC mkdir=101REC copy=b.mp4:100REC/seg1.mp4 copy=c.mp4:101REC/seg1.mp4", "--trash-inputs -o out.mp4 101REC 100REC", 2, "recjoin-cli: 要合并的文件不是按自然顺序给出的: 101REC" SEP "seg1.mp4 在 100REC" SEP "seg1.mp4 之前; 加了 --trash-inputs 时不按这个顺序合并, 没有合并 (要按自然顺序合并, 请加 --sort)\n", "", "-"},
    {"trash: a file before a folder that sorts first refused", "", "-q --trash-inputs -o out.mp4 forty.mp4 day", 2, "forty.mp4 在 day" SEP "seg1.mp4 之前; 加了 --trash-inputs 时", "",   "-"},
    {"trash: a file before the folder it sorts after refused", "copy=b.mp4:day.mp4", "--trash-inputs -o out.mp4 day.mp4 day", 2, "day.mp4 在 day" SEP "seg1.mp4 之前; 加了 --trash-inputs 时", "", "-"},
    {"trash: a folder before one its name starts", "mkdir=day-2 copy=b.mp4:day-2/seg1.mp4 trashed=day" SEP "seg1.mp4,day" SEP "seg2.mp4,day" SEP "Seg3.MP4,day" SEP "seg10.mp4,day-2" SEP "seg1.mp4", "--trash-inputs -o out.mp4 day day-2", 0, "", "", "day/seg1.mp4:0 day/seg2.mp4:40 day/Seg3.MP4:40 day/seg10.mp4:40 b.mp4:40"},
    {"trash: --sort sorts by whole paths", "trashed=day" SEP "notes.txt,day" SEP "seg1.mp4,day" SEP "seg2.mp4,day" SEP "Seg3.MP4,day" SEP "seg10.mp4", "--sort --trash-inputs -o out.mp4 day day" SEP "notes.txt", 0, "", "", "day/notes.txt:0 day/seg1.mp4:40 day/seg2.mp4:40 day/Seg3.MP4:40 day/seg10.mp4:40"},
    // A named FIFO or device is no file to join: refused with the missing,
    // or left out with them and told at the end.
    {"a device named: refused", "",                     "-o out.mp4 a.mp4 " DEVICE " nope.mp4 b.mp4", 2, "recjoin-cli: 要合并的文件不是普通文件 (管道, 设备或套接字): " DEVICE "\nrecjoin-cli: 找不到要合并的文件: nope.mp4\n", "", "-"},
    {"a device named, skipped: told at the end", "",    "--skip-missing -o out.mp4 a.mp4 " DEVICE " b.mp4", 0, "recjoin-cli: 要合并的文件不是普通文件 (管道, 设备或套接字), 没有合并: " DEVICE "\n", "", "a.mp4:0 b.mp4:40"},
    {"a device and one input: refused", "",             "--skip-missing -o out.mp4 " DEVICE " b.mp4", 2, "recjoin-cli: 要合并的文件不是普通文件 (管道, 设备或套接字): " DEVICE "\nrecjoin-cli: 至少需要两个要合并的文件, 只有一个: b.mp4\n", "", "-"},
#ifndef _WIN32
    {"one input, output a device",    "",               "-o /dev/null a.mp4",                       2, "recjoin-cli: 保存文件不能是文件夹, 管道或设备: /dev/null\n", "",         "-"},
    {"output is a device",            "",               "-o /dev/null a.mp4 b.mp4",                 2, "保存文件不能是文件夹, 管道或设备: /dev/null",           "",               "=a.mp4"},
    {"an input through a symlink and a hard link", "symlink=sym.mp4:b.mp4 hardlink=hard.mp4:c.mp4", "-o out.mp4 a.mp4 b.mp4 sym.mp4 c.mp4 hard.mp4", 0, "已略去: sym.mp4\nrecjoin-cli: 同一个文件只合并一次, 已略去: hard.mp4\n", "", "a.mp4:0 b.mp4:40 c.mp4:40"},
    {"output through a linked folder names where it leads", "mkdir=far/deep symlink=lnk:far/deep", "-o lnk/../a.mp4 a.mp4 b.mp4", 0, "",                       "",               "=a.mp4"},
    {"trash takes a link, not its file", "symlink=link.mp4:b.mp4 trashed=a.mp4,c.mp4,link.mp4", "--trash-inputs -o out.mp4 a.mp4 c.mp4 link.mp4", 3, "recjoin-cli: 只把链接移到了回收站, 它指向的文件仍在原处: link.mp4\nrecjoin-cli: 合并完成并已校验, 但不是所有", "", "a.mp4:0 c.mp4:40 b.mp4:40"},
    {"a folder's alias keeps the file's place", "",     "-o out.mp4 alias",                         0, "同一个文件只合并一次, 已略去: alias/latest.mp4",       "",               "alias/seg1.mp4:0 alias/seg2.mp4:40 alias/seg3.mp4:40"},
#endif
#ifdef _WIN32
    {"input held by another program", "held=b.mp4",     "-o out.mp4 a.mp4 b.mp4 c.mp4",             1, "无法打开要合并的文件, 已跳过: b.mp4\nrecjoin-cli: 读取要合并的文件失败, 合并后的文件不完整：文件正被其他程序使用", "", "a.mp4:0 c.mp4:40"},
    {"wildcard in an unlistable folder", "unlistable=day denied", "-o out.mp4 b.mp4 day/*.mp4 c.mp4",     2, "recjoin-cli: 无法读取文件夹: day/*.mp4：没有访问权限\n", "",           "-"},
    {"output is a device",            "",               "-o NUL a.mp4 b.mp4",                       2, "保存文件不能是文件夹, 管道或设备: NUL",              "",               "=a.mp4"},
    // Windows expands wildcards in the program: an argument's matches in
    // natural order, the case ignored, hidden entries (Wine's dot names)
    // left out, a folder matched taken as if named; one matching nothing
    // is missing as typed.
    {"wildcard: its matches in natural order", "",      "-o out.mp4 b.mp4 day/*.mp4",               0, "",                                                      "",               "b.mp4:0 day/seg1.mp4:40 day/seg2.mp4:40 day/Seg3.MP4:40 day/seg10.mp4:40"},
    {"wildcard ?: one character",     "",               "-o out.mp4 day\\seg?.mp4",                 0, "",                                                      "",               "day/seg1.mp4:0 day/seg2.mp4:40 day/Seg3.MP4:40"},
    {"wildcard matching a folder: its segments", "",    "-o out.mp4 a.mp4 d?y",                     0, "",                                                      "",               "a.mp4:0 day/seg1.mp4:40 day/seg2.mp4:40 day/Seg3.MP4:40 day/seg10.mp4:40"},
    {"wildcard matching nothing: missing as typed", "", "-o out.mp4 a.mp4 x*.mp4 b.mp4",            2, "recjoin-cli: 找不到要合并的文件: x*.mp4",              "",               "-"},
    {"wildcard in a missing folder: missing as typed", "", "-o out.mp4 a.mp4 no/*.mp4",             2, "找不到要合并的文件: no/*.mp4",                          "",               "-"},
#endif
};
// clang-format on

std::vector<std::string> Words(const std::string& Text) {
    std::istringstream in(Text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The value of "Key=Value" in Word, or empty when Word is not that key's.
std::string ValueOf(const std::string& Word, const std::string& Key) {
    return Word.rfind(Key + "=", 0) == 0 ? Word.substr(Key.size() + 1) : std::string();
}

// The two sides of "A:B".
std::pair<std::string, std::string> PairOf(const std::string& Value) {
    const size_t colon = Value.find(':');
    return {Value.substr(0, colon), Value.substr(colon + 1)};
}

// The bytes of the file at Path, read in one go; empty when it cannot be.
TBytes Contents(const std::string& Path) {
    std::ifstream in(PathOf(Path), std::ios::binary);
    TBytes bytes(static_cast<size_t>(std::max<int64_t>(0, SizeOf(Path))));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return in ? bytes : TBytes();
}

class CliRun : public testing::TestWithParam<TRow> {
protected:
    // The scratch files every row starts from, and the folder made current
    // so that rows name them as a user would.
    void SetUp() override {
        static const TBytes a = Pattern(2 * Block + 452, 1); // made once: it takes a while
        WriteFile(Dir / "a.mp4", a);
        WriteFile(Dir / "b.mp4", Pattern(100, 2));
        WriteFile(Dir / "c.mp4", Pattern(41, 3));
        WriteFile(Dir / "forty.mp4", Pattern(40, 4));
        WriteFile(Dir / "empty.mp4", {});
        WriteFile(Dir / "nil.mp4", {});
        fs::create_directories(PathOf(Dir / "day/sub.mp4"));
        fs::create_directories(PathOf(Dir / "none"));
        for (int n : {1, 2, 10})
            WriteFile(Dir / ("day/seg" + std::to_string(n) + ".mp4"), Pattern(300 + n, 10 + n));
        WriteFile(Dir / "day/Seg3.MP4", Pattern(77, 20));
        WriteFile(Dir / "day/.hidden.mp4", Pattern(50, 21));
#ifdef _WIN32
        // Hidden on Windows by its attribute, not its name: Wine infers it
        // from a leading dot only for files no Windows program made.
        SetFileAttributesW(PathOf(Dir / "day/.hidden.mp4").c_str(), FILE_ATTRIBUTE_HIDDEN);
#endif
        WriteFile(Dir / "day/notes.txt", Pattern(50, 22));
#ifndef _WIN32
        // A recorder's alias of its newest segment, sorting before them all.
        fs::create_directories(PathOf(Dir / "alias"));
        for (int n : {1, 2, 3})
            WriteFile(Dir / ("alias/seg" + std::to_string(n) + ".mp4"), Pattern(200 + n, 23 + n));
        fs::create_symlink("seg3.mp4", PathOf(Dir / "alias/latest.mp4"));
#endif
        Before = fs::current_path();
        fs::current_path(Dir.Dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::current_path(Before, ec);
    }

    // The bytes Pieces stands for: FILE:OFFSET is FILE from OFFSET on,
    // FILE:OFFSET:COUNT only COUNT bytes of it.
    TBytes Expected(const std::string& Pieces) const {
        TBytes bytes;
        for (const std::string& piece : Words(Pieces)) {
            const size_t colon = piece.find(':');
            const size_t second = piece.find(':', colon + 1);
            const TBytes file = Contents(Dir / piece.substr(0, colon));
            const auto offset = static_cast<size_t>(std::stoll(piece.substr(colon + 1, second - colon - 1)));
            const size_t count = second == std::string::npos
                                     ? file.size()
                                     : static_cast<size_t>(std::stoll(piece.substr(second + 1)));
            for (size_t i = offset; i < file.size() && i < offset + count; ++i)
                bytes.push_back(file[i]);
        }
        return bytes;
    }

    TTempDir Dir;
    fs::path Before;
};

TEST_P(CliRun, StatusMessageAndBytes) {
    const TRow& row = GetParam();
    TFaultFiles files;
    TCapturedConsole console;
    std::vector<std::string> held;
    std::vector<std::function<void()>> afterClosed;
    std::vector<std::function<void()>> checkBegun;
    std::vector<std::function<void()>> afterCheck;
    bool readback = false;
    int64_t wrote = -1;
    bool trashChecked = false;
    std::vector<std::string> trashed;
    auto room = [&]() -> TVolumeRoom& {
        if (!files.Room)
            files.Room = TVolumeRoom();
        return *files.Room;
    };
    for (const std::string& word : Words(row.Faults)) {
        if (const std::string n = ValueOf(word, "read"); !n.empty())
            files.FailRead = std::stoi(n);
        else if (const std::string w = ValueOf(word, "write"); !w.empty())
            files.FailWrite = std::stoi(w);
        else if (const std::string u = ValueOf(word, "unreadable"); !u.empty())
            files.Unreadable.insert(u);
        else if (const std::string l = ValueOf(word, "unlistable"); !l.empty())
            files.Unlistable.insert(l);
        else if (const std::string g = ValueOf(word, "gone"); !g.empty())
            files.OpenFailures[g] = TOpenError::Missing;
        else if (const std::string h = ValueOf(word, "held"); !h.empty())
            held.push_back(h);
        else if (const std::string i = ValueOf(word, "interrupt"); !i.empty())
            console.InterruptAt = std::stoi(i);
        else if (const std::string at = ValueOf(word, "corrupt"); !at.empty())
            files.CorruptAt = std::stoll(at);
        else if (const std::string f = ValueOf(word, "free"); !f.empty())
            room().Free = std::stoll(f);
        else if (const std::string l = ValueOf(word, "limit"); !l.empty())
            room().LargestFile = std::stoll(l);
        else if (const std::string o = ValueOf(word, "old"); !o.empty())
            WriteFile(Dir / "out.mp4", Pattern(std::stoll(o), 30));
        else if (const std::string grown = ValueOf(word, "grow"); !grown.empty())
            afterClosed.push_back(
                [&, grown] { std::ofstream(PathOf(Dir / grown), std::ios::binary | std::ios::app) << 'x'; });
        else if (const std::string gone = ValueOf(word, "remove"); !gone.empty())
            afterClosed.push_back([&, gone] { fs::remove(PathOf(Dir / gone)); });
        else if (word == "replace")
            afterClosed.push_back([&] {
                fs::remove(PathOf(Dir / "out.mp4"));
                WriteFile(Dir / "out.mp4", Pattern(10, 31));
            });
        else if (const std::string refused = ValueOf(word, "refuse"); !refused.empty())
            files.TrashRefused.insert(refused);
        else if (const std::string swapped = ValueOf(word, "lastswap"); !swapped.empty())
            files.TrashSwapped.insert(swapped);
        else if (const std::string stranded = ValueOf(word, "stranded"); !stranded.empty())
            files.TrashStranded.insert(stranded);
        else if (const std::string list = ValueOf(word, "trashed"); !list.empty()) {
            trashChecked = true;
            for (size_t at = 0; list != "none" && at <= list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                trashed.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (const std::string grown = ValueOf(word, "appended"); !grown.empty())
            afterCheck.push_back(
                [&, grown] { std::ofstream(PathOf(Dir / grown), std::ios::binary | std::ios::app) << 'x'; });
        else if (const std::string again = ValueOf(word, "rewritten"); !again.empty())
            afterCheck.push_back([&, again] { WriteFile(Dir / again, Contents(Dir / again)); });
        else if (const std::string swapped = ValueOf(word, "swapped"); !swapped.empty())
            afterCheck.push_back([&, swapped] {
                fs::copy_file(PathOf(Dir / swapped), PathOf(Dir / "copy.tmp"));
                fs::rename(PathOf(Dir / "copy.tmp"), PathOf(Dir / swapped));
            });
        else if (const std::string link = ValueOf(word, "symlink"); !link.empty())
            fs::create_symlink(PathOf(PairOf(link).second), PathOf(Dir / PairOf(link).first));
        else if (const std::string hard = ValueOf(word, "hardlink"); !hard.empty())
            fs::create_hard_link(PathOf(Dir / PairOf(hard).second), PathOf(Dir / PairOf(hard).first));
        else if (const std::string copy = ValueOf(word, "copy"); !copy.empty())
            fs::copy_file(PathOf(Dir / PairOf(copy).first), PathOf(Dir / PairOf(copy).second));
        else if (const std::string folder = ValueOf(word, "mkdir"); !folder.empty())
            fs::create_directories(PathOf(Dir / folder));
        else if (const std::string n = ValueOf(word, "seek"); !n.empty())
            files.FailSeek = std::stoi(n);
        else if (word == "renamed")
            afterClosed.push_back([&] {
                fs::copy_file(PathOf(Dir / "out.mp4"), PathOf(Dir / "copy.tmp"));
                fs::rename(PathOf(Dir / "copy.tmp"), PathOf(Dir / "out.mp4"));
            });
        else if (const std::string grown = ValueOf(word, "checkgrow"); !grown.empty())
            checkBegun.push_back(
                [&, grown] { std::ofstream(PathOf(Dir / grown), std::ios::binary | std::ios::app) << 'x'; });
        else if (const std::string gone = ValueOf(word, "checkremove"); !gone.empty())
            checkBegun.push_back([&, gone] { fs::remove(PathOf(Dir / gone)); });
        else if (word == "checkstop")
            afterClosed.push_back([&] { console.Stopped = true; });
        else if (word == "readback")
            readback = true;
        else if (const std::string n = ValueOf(word, "wrote"); !n.empty())
            wrote = std::stoll(n);
        else if (const std::string pieces = ValueOf(word, "out"); !pieces.empty()) {
            std::string spaced = pieces;
            std::replace(spaced.begin(), spaced.end(), ',', ' ');
            WriteFile(Dir / "out.mp4", Expected(spaced));
        } else if (const std::string n = ValueOf(word, "cut"); !n.empty())
            fs::resize_file(PathOf(Dir / "out.mp4"), std::stoull(n));
        else if (const std::string n = ValueOf(word, "zeros"); !n.empty()) {
            TBytes bytes = Contents(Dir / "out.mp4");
            bytes.resize(bytes.size() + std::stoull(n), 0);
            WriteFile(Dir / "out.mp4", bytes);
        } else if (const std::string at = ValueOf(word, "flip"); !at.empty()) {
            TBytes bytes = Contents(Dir / PairOf(at).first);
            bytes.at(std::stoull(PairOf(at).second)) ^= 0xFF;
            WriteFile(Dir / PairOf(at).first, bytes);
        } else if (const std::string grown = ValueOf(word, "append"); !grown.empty())
            std::ofstream(PathOf(Dir / grown), std::ios::binary | std::ios::app) << 'x';
        else if (word == "nocopy")
            files.NoSystemCopy = true;
        else if (word == "flush")
            files.FailFlush = true;
        else if (word == "lost")
            files.OutputGone = true;
        else if (word == "tty")
            console.Terminal = true;
        else if (word == "space" || word == "io" || word == "denied")
            files.FaultError = word == "space" ? DiskFull : word == "io" ? DeviceError : Denied;
        else
            FAIL() << "unknown fault " << word;
    }
#ifdef _WIN32
    // Held as another program holds a file: open, and shared with no one.
    std::vector<HANDLE> holders;
    for (const std::string& name : held) {
        holders.push_back(CreateFileW(PathOf(Dir / name).wstring().c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_NE(holders.back(), INVALID_HANDLE_VALUE);
    }
#endif

    files.AfterOutputClosed = [&] {
        for (const auto& action : afterClosed)
            action();
    };
    files.ReadBackOpened = [&] {
        for (const auto& action : checkBegun)
            action();
    };
    files.AfterReadBack = [&] {
        for (const auto& action : afterCheck)
            action();
    };
    const std::string kept = row.Output[0] == '=' ? row.Output + 1 : "";
    const TBytes keptBytes = kept.empty() ? TBytes() : Contents(Dir / kept);
    // Set back a while, so that a write within the same tick would show.
    std::error_code noTime;
    if (!kept.empty())
        fs::last_write_time(PathOf(Dir / kept),
                            fs::last_write_time(PathOf(Dir / kept)) - std::chrono::hours(1), noTime);
    const auto keptTime =
        kept.empty() ? fs::file_time_type() : fs::last_write_time(PathOf(Dir / kept), noTime);
    const int status = RunCli(Words(row.Args), console, files, files);

#ifdef _WIN32
    for (HANDLE holder : holders)
        CloseHandle(holder);
#endif
    EXPECT_EQ(status, row.Status);
    if (*row.Err == '\0')
        EXPECT_EQ(console.Errors, "");
    else
        EXPECT_NE(console.Errors.find(row.Err), std::string::npos) << console.Errors;
    // A name can neither ring the terminal nor start an escape, and the
    // order of what is given is told once at most.
    EXPECT_EQ(console.Errors.find_first_of("\a\x1b"), std::string::npos) << console.Errors;
    const std::string notice = "不是按自然顺序给出的";
    EXPECT_EQ(console.Errors.find(notice, console.Errors.find(notice) + 1), std::string::npos)
        << console.Errors;
    EXPECT_NE(console.Output.find(row.Out), std::string::npos) << console.Output;
    if (!kept.empty()) {
        EXPECT_TRUE(!keptBytes.empty() && Contents(Dir / kept) == keptBytes) << kept << " was changed";
        EXPECT_TRUE(fs::last_write_time(PathOf(Dir / kept), noTime) == keptTime) << kept << " was written";
    } else if (std::string(row.Output) == "-")
        EXPECT_EQ(SizeOf(Dir / "out.mp4"), -1);
    else if (std::string(row.Output) == "*")
        EXPECT_GE(SizeOf(Dir / "out.mp4"), 0);
    else
        EXPECT_TRUE(Contents(Dir / "out.mp4") == Expected(row.Output));
    EXPECT_EQ(files.Open, 0);
    if (readback) {
        EXPECT_EQ(files.Uncached, std::vector<std::string>{"out.mp4"});
    }
    if (wrote >= 0) {
        EXPECT_EQ(files.OutputWritten, wrote);
    }
    if (trashChecked) {
        EXPECT_EQ(files.Trashed, trashed);
    }
}

// A row as ctest's lines and a failure name it: its case and its command.
void PrintTo(const TRow& Row, std::ostream* Out) {
    *Out << Row.Name << ": recjoin-cli " << Row.Args;
}

std::string RowName(const testing::TestParamInfo<TRow>& Info) {
    std::string name;
    for (const char c : std::string(Info.param.Name))
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, CliRun, testing::ValuesIn(Rows), RowName);

// The window joins block by block and, closed mid-join, abandons its job:
// the output holds the start of the join, and --resume goes on from it.
TEST(CliResume, TheWindowsPartialOutputResumes) {
    TTempDir dir;
    const TBytes a = Pattern(3 * Block + 7, 41), b = Pattern(Block + 99, 42);
    WriteFile(dir / "a.mp4", a);
    WriteFile(dir / "b.mp4", b);
    TBytes joined = a;
    Append(joined, b, static_cast<size_t>(Lead));
    TVectorList list;
    list.Items = {dir / "a.mp4", dir / "b.mp4"};
    {
        TJoinJob window;
        ASSERT_TRUE(window.Start(dir / "out.mp4", TMissingEntry::Skipped));
        for (int step = 0; step < 2; ++step)
            window.Step(list);
    }
    ASSERT_EQ(SizeOf(dir / "out.mp4"), 2 * Block);
    TFaultFiles files;
    TCapturedConsole console;
    EXPECT_EQ(
        RunCli({"--resume", "-o", dir / "out.mp4", dir / "a.mp4", dir / "b.mp4"}, console, files, files),
        ExitComplete);
    EXPECT_NE(console.Errors.find("前 2048000 字节, 与合并结果一致"), std::string::npos) << console.Errors;
    EXPECT_EQ(files.OutputWritten, static_cast<int64_t>(joined.size()) - 2 * Block);
    EXPECT_TRUE(ReadFile(dir / "out.mp4") == joined);
}

} // namespace
