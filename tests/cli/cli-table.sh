#!/usr/bin/env bash
# Runs recjoin-cli over a table of invocations and checks each one's exit
# status, the key message on standard error and the bytes of the output:
# what only a real process shows. The command line's logic is tested in
# process, by cli_run_test.cpp.
# Usage: cli-table.sh PROGRAM                 (Linux)
#        cli-table.sh --wine PROGRAM.exe PREFIX  (the Windows build under Wine;
#                                                 cases Windows has no match for
#                                                 are left out)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec </dev/null

wine_mode=0
if [ "$1" = --wine ]; then
    wine_mode=1
    exe=$(realpath "$2")
    source "$here/../wine/wine-env.sh" "$3"
    runner=("$wine" "$exe")
else
    program=$(realpath "$1")
    runner=("$program")
fi
run() { "${runner[@]}" "$@"; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
if [ "$wine_mode" = 1 ]; then
    # One server for all the runs, stopped on every exit.
    wine_keep_server
    trap 'rm -rf "$root"; wine_stop' EXIT
fi
chmod 755 "$root"
# New files are 0644 unless what is joined says otherwise.
umask 022

# The scratch files every case starts from: two full blocks and a bit (a),
# small files around the 40-byte lead (b, c, forty), an empty one, and a
# folder of segments whose natural order differs from their byte order.
block=1024000
orig=$root/orig
mkdir "$orig" "$orig/day" "$orig/day/sub.mp4"
head -c $((2 * block + 452)) /dev/urandom >"$orig/a.mp4"
head -c 100 /dev/urandom >"$orig/b.mp4"
head -c 41 /dev/urandom >"$orig/c.mp4"
head -c 40 /dev/urandom >"$orig/forty.mp4"
: >"$orig/empty.mp4"
for n in 1 2 10; do head -c $((300 + n)) /dev/urandom >"$orig/day/seg$n.mp4"; done
head -c 77 /dev/urandom >"$orig/day/Seg3.MP4"
head -c 50 /dev/urandom >"$orig/day/.hidden.mp4"
head -c 50 /dev/urandom >"$orig/day/notes.txt"

passed=0
failed=0
skipped=0
fail() {
    failed=$((failed + 1))
    echo "FAILED: $name: $*"
}

# The expected bytes: each piece is FILE:OFFSET, FILE from OFFSET on.
expected() {
    local piece
    for piece in "$@"; do
        tail -c +$((${piece##*:} + 1)) "$orig/${piece%:*}"
    done
}

# check NAME PLATFORMS STATUS MESSAGE OUTPUT PREP -- ARGS...
#   PLATFORMS: all; posix for a case that has no Windows match; windows for
#              one that only Windows has.
#   MESSAGE:   a text standard error must hold; empty: standard error empty.
#   OUTPUT:    "-" out.mp4 must not exist; "=FILE" FILE must be as it was;
#              "fifo" f must still be a FIFO; otherwise FILE:OFFSET pieces
#              that out.mp4 must hold, in order.
#   PREP:      shell commands run in the case's folder first.
# $after, when set, is a test run in the case's folder afterwards; it must
# pass. It is cleared after each case.
after=""
check() {
    name=$1
    local platforms=$2 status=$3 message=$4 output=$5 prep=$6 after_case=$after
    after=""
    shift 7
    if { [ "$wine_mode" = 1 ] && [ "$platforms" = posix ]; } || { [ "$wine_mode" = 0 ] && [ "$platforms" = windows ]; }; then
        skipped=$((skipped + 1))
        return
    fi
    local dir=$root/case-$((passed + failed + skipped))
    cp -a "$orig" "$dir"
    local before=$failed got=0
    (cd "$dir" && eval "$prep")
    (cd "$dir" && run "$@" >"$root/stdout" 2>"$root/stderr") || got=$?
    [ "$got" = "$status" ] || fail "exit status $got, expected $status"
    local err
    err=$(cat "$root/stderr")
    if [ -z "$message" ]; then
        [ -z "$err" ] || fail "unexpected message: $err"
    else
        [[ "$err" == *"$message"* ]] || fail "message '$message' not in: $err"
    fi
    case $output in
    -) [ ! -e "$dir/out.mp4" ] || fail "out.mp4 was created" ;;
    =*) cmp -s "$orig/${output#=}" "$dir/${output#=}" || fail "${output#=} was changed" ;;
    fifo) [ -p "$dir/f" ] || fail "f is no longer a FIFO" ;;
    *)
        # shellcheck disable=SC2086
        if [ ! -f "$dir/out.mp4" ]; then
            fail "out.mp4 missing"
        elif ! cmp -s <(expected $output) "$dir/out.mp4"; then
            fail "out.mp4 does not hold $output"
        fi
        ;;
    esac
    if [ -n "$after_case" ]; then
        (cd "$dir" && eval "$after_case") || fail "afterwards, not true: $after_case"
    fi
    [ "$failed" = "$before" ] && passed=$((passed + 1))
    rm -rf "$dir"
}

gbk=$'\xc2\xbc\xcf\xf1' # "录像" in GBK: not UTF-8, a Linux name of its own bytes
han=录像             # the same name as Windows shows it

# The command line's own rows (options, refusals, order, repeats, what the
# join writes) run in process, in cli_run_test.cpp; here is what only a
# real process shows: FIFOs, the modes it gives the output under its umask
# and groups, how its arguments arrive, its descriptors and limits, mounts,
# the desktop's trash, signals and the terminal.

# A FIFO as the output: refused, never opened.
check "output is a FIFO" posix 2 "保存文件不能是文件夹, 管道或设备: f" fifo "mkfifo f" -- -o f a.mp4 b.mp4

# Inputs that are not there to join, as the program finds them: a named
# FIFO or device refused (or, with --skip-missing, left out and told at
# the end; one in a folder is left out unsaid), and every other rule kept
# past the missing ones.
if [ "$wine_mode" = 1 ]; then device=NUL; else device=/dev/zero; fi
not_file="要合并的文件不是普通文件 (管道, 设备或套接字)"
after='[ ! -e out.mp4 ]'
check "a FIFO named: refused" posix 2 "$not_file: f" fifo "mkfifo f" -- -o out.mp4 a.mp4 f b.mp4
check "a device named: refused" all 2 "$not_file: $device" - "" -- -o out.mp4 a.mp4 "$device" b.mp4
after='! grep -q seg5 "$root/stderr"'
check "a FIFO named and one in a folder: left out" posix 0 "$not_file, 没有合并: f" \
    "a.mp4:0 b.mp4:40 day/seg1.mp4:40 day/seg2.mp4:40 day/Seg3.MP4:40 day/seg10.mp4:40" "mkfifo f day/seg5.mp4" \
    -- --skip-missing -o out.mp4 a.mp4 b.mp4 day f
check "one input left after the missing: refused" all 2 \
    "找不到要合并的文件: nope.mp4"$'\n'"recjoin-cli: 至少需要两个要合并的文件, 只有一个: b.mp4" - "" \
    -- --skip-missing -o out.mp4 nope.mp4 b.mp4
check "every input missing: refused" all 2 "recjoin-cli: 没有文件可供合并" - "" \
    -- --skip-missing -o out.mp4 nope.mp4 gone.mp4
# Folders joined out of natural order are never trashed: refused before
# anything is made (a trash of the run's own, should it get that far).
saved=("${runner[@]}")
runner=(env HOME="$root/home" XDG_DATA_HOME="$root/home/data" "${saved[@]}")
after='[ -f 100REC/seg1.mp4 ] && [ -f 101REC/seg1.mp4 ]'
check "trash: folders out of natural order refused" all 2 "seg1.mp4 在 100REC" - \
    "mkdir 100REC 101REC && cp b.mp4 100REC/seg1.mp4 && cp c.mp4 101REC/seg1.mp4" \
    -- --trash-inputs -o out.mp4 101REC 100REC
runner=("${saved[@]}")

# The output's mode: as the umask leaves it, narrowed to what its inputs
# allow.
after='[ "$wine_mode" = 1 ] || [ "$(stat -c %a out.mp4)" = 644 ]'
check "two inputs" all 0 "" "a.mp4:0 b.mp4:40" "" -- -o out.mp4 a.mp4 b.mp4
after='[ "$(stat -c %a out.mp4)" = 600 ]'
check "private inputs give a private output" posix 0 "" "a.mp4:0 b.mp4:40" "chmod 600 a.mp4 b.mp4" \
    -- -o out.mp4 a.mp4 b.mp4
after='[ "$(stat -c %a out.mp4)" = 600 ]'
check "an existing output is narrowed to its inputs" posix 0 "" "a.mp4:0 b.mp4:40" \
    "chmod 600 b.mp4 && : >out.mp4 && chmod 666 out.mp4" -- -o out.mp4 a.mp4 b.mp4
# A folder that gives its files its own group must not open the join to
# that group when it could not read an input: root gives the folder and an
# input two groups of their own.
if [ "$(id -u)" = 0 ]; then
    after='[ "$(stat -c %a:%g sg/out.mp4)" = 600:54321 ]'
    check "an input of another group, in a folder of its own group" posix 0 "" =b.mp4 \
        "mkdir sg && chgrp 54321 sg && chmod 2775 sg && chgrp 54322 b.mp4 && chmod 640 b.mp4" \
        -- -o sg/out.mp4 a.mp4 b.mp4
    # Whoever may read the output could read every input, as the system
    # itself answers for nobody (of group nogroup): an input whose ACL
    # denies nobody, one whose group nogroup may not read it while others
    # may, and a folder whose default ACL names nobody.
    nobody_reads=(setpriv --reuid=65534 --regid=65534 --clear-groups cat)
    for row in "an input's ACL denies a user|setfacl -m u:nobody:--- b.mp4|out.mp4" \
        "an input its group may not read|chgrp 65534 b.mp4 && chmod 604 b.mp4|out.mp4" \
        "a user named by the folder's ACL|chmod 640 b.mp4 && mkdir acl && setfacl -d -m u:nobody:r acl|acl/out.mp4"; do
        IFS='|' read -r row_name row_prep row_out <<<"$row"
        after='! "${nobody_reads[@]}" b.mp4 >/dev/null 2>&1 && ! "${nobody_reads[@]}" '$row_out' >/dev/null 2>&1 &&
            [ "$(stat -c %a '$row_out')" = 600 ]'
        check "$row_name: the output is no more readable" posix 0 "" =b.mp4 "$row_prep" -- -o "$row_out" a.mp4 b.mp4
    done
else
    echo "skipped: a set-group-ID folder of another group, and reading as another user, need root here"
    skipped=$((skipped + 4))
fi
# Names as the arguments bring them: a Linux name's own bytes, and UTF-16
# arguments on Windows.
check "GBK-named input" posix 0 "" "a.mp4:0 b.mp4:40" "mv b.mp4 $gbk.mp4" -- -o out.mp4 a.mp4 "$gbk.mp4"
check "Chinese-named input" all 0 "" "a.mp4:0 b.mp4:40" "mv b.mp4 $han.mp4" \
    -- -o out.mp4 a.mp4 "$han.mp4"

# Closed standard descriptors are filled before any file is opened, so no
# message lands in the output; a reader gone from the message pipe costs the
# messages, not the join.
if [ "$wine_mode" = 0 ]; then
    for fd in 0 1; do
        runner=(bash -c 'exec "$@" '"$fd"'>&-' _ "$program")
        check "descriptor $fd closed" posix 0 "已跳过: nope.mp4" "b.mp4:0 c.mp4:40" "" \
            -- --skip-missing -o out.mp4 b.mp4 nope.mp4 c.mp4
    done
    runner=(bash -c 'exec "$@" 2>&-' _ "$program")
    check "descriptor 2 closed" posix 0 "" "b.mp4:0 c.mp4:40" "" -- --skip-missing -o out.mp4 b.mp4 nope.mp4 c.mp4
    mkfifo "$root/pipe"
    exec {pipe_r}<>"$root/pipe" {pipe_w}>"$root/pipe" {pipe_r}<&-
    runner=(bash -c 'exec "$@" 2>&'"$pipe_w" _ "$program")
    check "messages into a pipe whose reader is gone" posix 0 "" "a.mp4:0 b.mp4:40" "" \
        -- --skip-missing -o out.mp4 a.mp4 nope.mp4 b.mp4
    exec {pipe_w}>&-
    # The output-is-an-input check asks, never opens: at any descriptor
    # limit a linked output is refused, and the input stays whole. What the
    # test runner left open below the limit is closed first. Under the
    # sanitizers, checking the type of a virtual call opens a pipe of its
    # own, so there the limit is one higher for the program to meet it.
    spare=0
    [[ "$(ldd "$program" 2>/dev/null)" == *libubsan* ]] && spare=1
    for limit in 4 5 6; do
        runner=(bash -c 'exec 3>&- 4>&- 5>&- 6>&- 7>&- && ulimit -n '"$((limit + spare))"' && exec "$@"' _ "$program")
        check "descriptor limit $limit, output linked to an input" posix 2 "保存文件不能是要合并的文件" =a.mp4 \
            "ln a.mp4 hv.mp4" -- -o hv.mp4 a.mp4 b.mp4
    done
    runner=("$program")
fi

# Windows: a pattern takes the long names it matches, never one whose 8.3
# short name matches (Wine makes one for every long name: "x2.mp4x" is
# X2~ABC.MP4), and a folder leaves hidden and system files out, as a
# pattern does.
check "a pattern matches by the long name" windows 0 "" "b.mp4:0 c.mp4:40" \
    "cp b.mp4 x1.mp4 && cp a.mp4 x2.mp4x && cp a.mp4 'x3.mp4~' && cp c.mp4 X10.MP4" -- -o out.mp4 'x*.mp4'
attrib() { "$wine" cmd /c attrib "$@" >/dev/null; }
check "a folder leaves hidden and system files out" windows 0 "" "day/seg1.mp4:0 day/seg10.mp4:40" \
    'attrib +h "day\seg2.mp4" && attrib +s "day\Seg3.MP4"' -- -o out.mp4 day

# Incomplete: status 1, the output holds what could be joined.
# A path past PATH_MAX may name a file: unreadable, not missing.
deep=$(printf 'd%.0s' $(seq 200))
check "input under a path past the length limit" posix 1 "读取要合并的文件失败" "a.mp4:0 c.mp4:40" \
    "for i in \$(seq 22); do mkdir $deep && cd $deep; done; head -c 100 /dev/urandom >s1.mp4" \
    -- -o out.mp4 a.mp4 "$(for i in $(seq 22); do printf '%s/' "$deep"; done)s1.mp4" c.mp4
if [ "$(id -u)" = 0 ]; then
    # Root reads any file: the program runs as nobody for this case.
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
    as_user=()
fi
if [ "$wine_mode" = 0 ]; then
    runner=("${as_user[@]}" "$program")
    check "unreadable input" posix 1 "recjoin-cli: 读取要合并的文件失败, 合并后的文件不完整：没有访问权限" \
        "a.mp4:0 c.mp4:40" \
        "chmod 777 .; chmod 000 b.mp4" -- -o out.mp4 a.mp4 b.mp4 c.mp4
    check "folder that cannot be read says why" posix 2 "recjoin-cli: 无法读取文件夹: day：没有访问权限" - \
        "chmod 777 .; chmod 000 day" -- -o out.mp4 b.mp4 day
    # A file-size limit of the process below the join refuses it as a file
    # system's limit does.
    runner=(prlimit --fsize=2000000 "$program")
    check "past the process's file-size limit" posix 2 \
        "合并后的文件超过本程序允许写入的最大文件 (ulimit -f), 没有合并: 需要 2.0 MB (2048512 字节), 上限 2.0 MB (2000000 字节): out.mp4" \
        - "" -- -o out.mp4 a.mp4 b.mp4
    runner=("$program")
fi

# Failures that say why: a full disk and a read-only file system, each a
# small tmpfs mounted in the case's folder (as root, where mounting works).
probe=$root/probe
mkdir "$probe"
if [ "$wine_mode" = 0 ] && mount -t tmpfs -o size=64k tmpfs "$probe" 2>/dev/null; then
    umount "$probe"
    after='[ ! -e full/out.mp4 ] && umount full'
    check "no room: refused with the figures" posix 2 \
        "recjoin-cli: 保存位置的磁盘空间不足, 没有合并: 需要 2.0 MB (2048512 字节), 可用 1.0 MB (1048576 字节): full/out.mp4" \
        =a.mp4 "mkdir full && mount -t tmpfs -o size=1m tmpfs full" -- -o full/out.mp4 a.mp4 b.mp4
    # 2 MB there already, about 1 MB free: the join fits only as the old
    # output frees its own room.
    after='cmp -s full/out.mp4 <(cat a.mp4 && tail -c +41 b.mp4) && umount full'
    check "an old output's room counts" posix 0 "" =a.mp4 \
        "mkdir full && mount -t tmpfs -o size=3m tmpfs full && head -c 2000000 /dev/zero >full/out.mp4" \
        -- -o full/out.mp4 a.mp4 b.mp4
    # A sparse old output of 100 MB holds no block to give back.
    after='size=$(stat -c %s full/out.mp4); umount full && [ "$size" = 104857600 ]'
    check "a sparse old output holds no room" posix 2 \
        "recjoin-cli: 保存位置的磁盘空间不足, 没有合并: 需要 2.0 MB (2048512 字节), 可用 1.0 MB (1048576 字节): full/out.mp4" \
        =a.mp4 "mkdir full && mount -t tmpfs -o size=1m tmpfs full && truncate -s 100M full/out.mp4" \
        -- -o full/out.mp4 a.mp4 b.mp4
    # An output that is a link to a file not yet there is asked where the
    # file would be made.
    after='made=0; [ -e full/new.mp4 ] && made=1; umount full && [ "$made" = 0 ]'
    check "a link's target's volume is asked" posix 2 \
        "recjoin-cli: 保存位置的磁盘空间不足, 没有合并: 需要 2.0 MB (2048512 字节), 可用 1.0 MB (1048576 字节): out.mp4" \
        =a.mp4 "mkdir full && mount -t tmpfs -o size=1m tmpfs full && ln -s full/new.mp4 out.mp4" \
        -- -o out.mp4 a.mp4 b.mp4
    after="umount ro"
    check "read-only output folder" posix 2 "recjoin-cli: 打开保存文件失败: ro/out.mp4：磁盘或文件系统是只读的" - \
        "mkdir ro && mount -t tmpfs -o ro,size=4m tmpfs ro" -- -o ro/out.mp4 a.mp4 b.mp4
    # Inputs on a read-only file system: the trash says that, not that
    # trashing is not supported.
    runner=(bash -c 'HOME=$PWD/home XDG_DATA_HOME=$PWD/home/data exec "$@"' _ "$program")
    after='[ -f ro/a.mp4 ] && [ -f ro/b.mp4 ] && umount ro'
    check "inputs on a read-only file system stay" posix 3 \
        "无法移到回收站, 文件保留在原处: ro/a.mp4：磁盘或文件系统是只读的" "a.mp4:0 b.mp4:40" \
        "mkdir ro home && mount -t tmpfs -o size=4m tmpfs ro && cp a.mp4 b.mp4 ro && mount -o remount,ro ro" \
        -- --trash-inputs -o out.mp4 ro/a.mp4 ro/b.mp4
    runner=("$program")
else
    skipped=$((skipped + 6))
fi

# A real FAT32 volume, where the system can make and mount one: a join of
# 4 GiB and more is refused before its first byte.
fat_image=$root/fat.img
if [ "$wine_mode" = 0 ] && command -v mkfs.vfat >/dev/null && truncate -s 5G "$fat_image" &&
    mkfs.vfat -F 32 "$fat_image" >/dev/null 2>&1 && mount -o loop "$fat_image" "$probe" 2>/dev/null; then
    umount "$probe"
    after='[ ! -e fat/out.mp4 ] && umount fat'
    check "FAT32 takes no file of 4 GiB" posix 2 \
        "合并后的文件超过保存位置的文件系统允许的最大文件, 没有合并: 需要 4.29 GB (4294967356 字节), 上限 4.29 GB (4294967295 字节): fat/out.mp4" \
        =a.mp4 "mkdir fat && mount -o loop '$fat_image' fat && truncate -s 4G big.mp4" -- -o fat/out.mp4 big.mp4 b.mp4
else
    echo "cli-table: no FAT32 volume can be made and mounted here; its case is left out"
    skipped=$((skipped + 1))
fi
rm -f "$fat_image"

# --trash-inputs into a private trash: the desktop's on Linux (HOME on the
# inputs' volume, so that its trash is the one used), the Recycle Bin of the
# Wine prefix on Windows. Each input read goes once; a missing one skipped
# and one not named stay out of it. Where no trash can be made, every input
# stays and the status is 3.
if [ "$wine_mode" = 0 ]; then
    runner=(bash -c 'HOME=$PWD/home XDG_DATA_HOME=$PWD/home/data exec "$@"' _ "$program")
    trash=home/data/Trash
    after='[ ! -e a.mp4 ] && [ ! -e b.mp4 ] && [ ! -e empty.mp4 ] && [ -e c.mp4 ] &&
        cmp -s '$trash'/files/a.mp4 "$orig/a.mp4" && cmp -s '$trash'/files/b.mp4 "$orig/b.mp4" &&
        grep -qx "Path=$PWD/a.mp4" '$trash'/info/a.mp4.trashinfo && [ -f '$trash'/info/b.mp4.trashinfo ] &&
        [ "$(ls '$trash'/files | wc -l)" = 3 ]'
    check "inputs moved to the trash" posix 0 "找不到要合并的文件, 已跳过: nope.mp4" "a.mp4:0 b.mp4:40" "mkdir home" \
        -- --trash-inputs --skip-missing -o out.mp4 a.mp4 b.mp4 ./b.mp4 empty.mp4 nope.mp4
    # A file on a mount the desktop never trashes on is refused in GLib's
    # own words, not as a disk error.
    if mountpoint -q /dev/shm && [ -w /dev/shm ]; then
        shm=$(mktemp -d /dev/shm/recjoin-cli-table.XXXXXX)
        after='[ -f "'$shm'/a.mp4" ] && ! grep -q 磁盘读写出错 "$root/stderr" &&
            grep -q "无法移到回收站, 文件保留在原处: '$shm'/a.mp4：." "$root/stderr"'
        check "a trash failure in GLib's words" posix 3 "但不是所有要合并的文件都移到了回收站" "a.mp4:0 b.mp4:40" \
            "mkdir home && cp a.mp4 b.mp4 '$shm'" -- --trash-inputs -o out.mp4 "$shm/a.mp4" "$shm/b.mp4"
        rm -rf "$shm"
    else
        skipped=$((skipped + 1))
    fi
    after='[ -f a.mp4 ] && [ -f b.mp4 ] && grep -qF "无法移到回收站, 文件保留在原处: a.mp4：文件夹不存在" "$root/stderr"'
    check "no trash can be made: inputs stay" posix 3 \
        "无法移到回收站, 文件保留在原处: b.mp4：文件夹不存在"$'\n'"recjoin-cli: 合并完成并已校验, 但不是所有要合并的文件都移到了回收站" \
        "a.mp4:0 b.mp4:40" ": >home" -- --trash-inputs -o out.mp4 a.mp4 b.mp4
    # An input changed between its check and the trash, by the command the
    # shim runs right before the first input is renamed into the trash: it
    # stays, the rest go, status 3. An input replaced in that very moment
    # by a stranger of 20 bytes: the stranger is put back, never trashed.
    if [ -n "${RECJOIN_TRASH_SHIM:-}" ]; then
        # A program built with AddressSanitizer takes its runtime first.
        preload=$(ldd "$program" | awk '/libasan/ { printf "%s:", $3 }')$RECJOIN_TRASH_SHIM
        shimmed() {
            runner=(bash -c 'HOME=$PWD/home XDG_DATA_HOME=$PWD/home/data LD_PRELOAD=$1 RECJOIN_BEFORE_TRASH=$2 \
                exec "${@:3}"' _ "$preload" "$1" "$program")
        }
        for change in "printf x >>b.mp4:appended to" "cp b.mp4 new && mv new b.mp4:renamed over"; do
            shimmed "${change%%:*}"
            after='[ -f b.mp4 ] && [ ! -e a.mp4 ] && cmp -s '$trash'/files/a.mp4 "$orig/a.mp4"'
            check "an input ${change#*:} after its check stays" posix 3 \
                "要合并的文件在校验后被改动, 替换或删除, 没有移到回收站: b.mp4" "a.mp4:0 b.mp4:40" "mkdir home" \
                -- --trash-inputs -o out.mp4 a.mp4 b.mp4
        done
        shimmed "mv a.mp4 kept.mp4 && head -c 20 /dev/urandom >a.mp4"
        after='[ "$(stat -c %s a.mp4)" = 20 ] && cmp -s kept.mp4 "$orig/a.mp4" && [ ! -e b.mp4 ] &&
            [ "$(ls '$trash'/files)" = b.mp4 ] && [ "$(ls '$trash'/info)" = b.mp4.trashinfo ]'
        check "an input replaced as it goes to the trash: the stranger stays" posix 3 \
            "要合并的文件在校验后被改动, 替换或删除, 没有移到回收站: a.mp4" "a.mp4:0 b.mp4:40" "mkdir home" \
            -- --trash-inputs -o out.mp4 a.mp4 b.mp4
    else
        skipped=$((skipped + 3))
    fi
    runner=("$program")
else
    # Wine's Recycle Bin is the desktop's trash of HOME; where its shell
    # cannot recycle (Wine 8 has no IFileOperation deletion), the inputs
    # must stay, with status 3, never be deleted.
    name="inputs to the Recycle Bin, or kept"
    dir=$root/recycle
    cp -a "$orig" "$dir"
    before=$failed
    got=0
    (cd "$dir" && HOME=$dir/home XDG_DATA_HOME=$dir/home/data run --trash-inputs -o out.mp4 a.mp4 b.mp4 \
        >"$root/stdout" 2>"$root/stderr") || got=$?
    cmp -s <(expected a.mp4:0 b.mp4:40) "$dir/out.mp4" || fail "out.mp4 does not hold a.mp4:0 b.mp4:40"
    case $got in
    0) [ ! -e "$dir/a.mp4" ] && [ ! -e "$dir/b.mp4" ] && cmp -s "$dir/home/data/Trash/files/a.mp4" "$orig/a.mp4" ||
        fail "status 0, but the inputs are not in the Recycle Bin" ;;
    3) cmp -s "$dir/a.mp4" "$orig/a.mp4" && cmp -s "$dir/b.mp4" "$orig/b.mp4" || fail "an input was lost"
        grep -qF "无法移到回收站, 文件保留在原处: a.mp4" "$root/stderr" || fail "message: $(cat "$root/stderr")" ;;
    *) fail "exit status $got, expected 0 or 3: $(cat "$root/stderr")" ;;
    esac
    [ "$failed" = "$before" ] && passed=$((passed + 1))
    rm -rf "$dir"
fi

# A join acted on mid-way is held there. The program, or Wine running it,
# is preloaded with a shim that stops it with SIGSTOP after its first write
# to out.mp4 or held.mp4, which the table waits for: mid-join on a machine
# of any speed. Where there is no shim (the emulated PC), the table stops it
# itself once it has written something, and gives it inputs large enough to
# be still at work then.
stop_preload=""
if [ -n "${RECJOIN_STOP_SHIM:-}" ]; then
    stop_preload=$RECJOIN_STOP_SHIM
    # A program built with AddressSanitizer takes its runtime first.
    [ "$wine_mode" = 1 ] || stop_preload=$(ldd "$program" | awk '/libasan/ { printf "%s:", $3 }')$stop_preload
fi
# held NAME: the command that starts a program to be held once it has
# written to the file NAME, as a prefix to the runner.
held() { held_runner=(env LD_PRELOAD="$stop_preload" RECJOIN_STOP_AFTER_WRITE="$1" "${runner[@]}"); }
# hold PID FILE: waits until the program PID, started as held sets, has
# written to FILE and is stopped. Both take well under a second; the bound
# of five minutes is for a machine that is busy, or emulated.
hold() {
    local i state
    for i in $(seq 1 6000); do
        if [ -n "$stop_preload" ]; then
            state=$(sed -E 's/^.*\) (.).*$/\1/' "/proc/$1/stat" 2>/dev/null || echo gone)
            [ "$state" = T ] && return
            [ "$state" = Z ] || [ "$state" = gone ] && break
        elif [ -s "$2" ]; then
            kill -STOP "$1"
            return
        fi
        sleep 0.05
    done
    fail "the program was not held mid-join (state ${state:-running})"
}

# Ctrl-C, SIGTERM and SIGHUP: the output keeps what was written, an exact
# prefix with no room left reserved past its end and still its owner's
# alone; status 128 + the signal's number. The program is stopped once it
# has written something, so the signal comes mid-join. Wine turns SIGINT
# into the console's Ctrl-C event.
# interrupt NAME SIGNAL MESSAGE [OPTION...]: MESSAGE 1 when the message is
# expected.
interrupt() {
    name=$1
    local signal=$2 said=$3
    shift 3
    local dir=$root/interrupt
    cp -a "$orig" "$dir"
    truncate -s 2G "$dir/big.mp4"
    held out.mp4
    (cd "$dir" && exec "${held_runner[@]}" "$@" -o out.mp4 a.mp4 big.mp4 2>"$root/stderr") &
    local pid=$! got=0
    hold "$pid" "$dir/out.mp4"
    kill -"$signal" "$pid"
    kill -CONT "$pid"
    wait "$pid" || got=$?
    local before=$failed size expected_status=$((128 + $(kill -l "$signal")))
    [ "$got" = "$expected_status" ] || fail "exit status $got, expected $expected_status"
    if [ "$said" = 1 ]; then
        grep -qF "合并被中断, 合并后的文件不完整" "$root/stderr" || fail "message: $(cat "$root/stderr")"
    else
        [ ! -s "$root/stderr" ] || fail "message: $(cat "$root/stderr")"
    fi
    size=$(stat -c %s "$dir/out.mp4")
    [ "$size" -gt 0 ] && [ "$size" -lt $((2 * block + 452 + 2 * 1024 * 1024 * 1024 - 40)) ] ||
        fail "output of $size bytes"
    cmp -s -n "$size" <(cat "$dir/a.mp4" && tail -c +41 "$dir/big.mp4") "$dir/out.mp4" ||
        fail "output is not the start of the join"
    if [ "$wine_mode" = 0 ]; then
        # A file system may hold a block or two of its own beyond the data;
        # room reserved for the rest of the join would be far more.
        local allocated
        allocated=$(($(stat -c '%b * %B' "$dir/out.mp4")))
        [ "$allocated" -le $((size + 1024 * 1024)) ] || fail "$allocated bytes allocated for $size"
        [ "$(stat -c %a "$dir/out.mp4")" = 600 ] || fail "mode $(stat -c %a "$dir/out.mp4")"
    fi
    [ "$failed" = "$before" ] && passed=$((passed + 1))
    rm -rf "$dir"
}
interrupt "interrupt" INT 1
if [ "$wine_mode" = 0 ]; then
    interrupt "SIGTERM" TERM 1
    interrupt "SIGHUP" HUP 1
    runner=(bash -c 'exec "$@" 2>&-' _ "$program")
    interrupt "interrupt, -q and descriptor 2 closed" INT 0 -q
    runner=("$program")
fi

# An input there at the start and gone when the join reaches it leaves the
# join incomplete. The program is stopped mid-join while c.mp4 goes.
gone_midway() {
    name="input gone mid-join"
    local dir=$root/gone
    cp -a "$orig" "$dir"
    # Where the table stops the join itself, it takes long enough to be
    # still at work then.
    truncate -s "$([ -z "$stop_preload" ] && echo 1G || echo 200M)" "$dir/big.mp4"
    held out.mp4
    (cd "$dir" && exec "${held_runner[@]}" --no-sync -o out.mp4 a.mp4 big.mp4 c.mp4 2>"$root/stderr") &
    local pid=$! got=0
    hold "$pid" "$dir/out.mp4"
    rm "$dir/c.mp4"
    kill -CONT "$pid"
    wait "$pid" || got=$?
    local before=$failed
    [ "$got" = 1 ] || fail "exit status $got, expected 1"
    grep -qF "要合并的文件已不存在, 合并后的文件不完整: c.mp4" "$root/stderr" || fail "message: $(cat "$root/stderr")"
    grep -qF "读取要合并的文件失败" "$root/stderr" || fail "message: $(cat "$root/stderr")"
    [ "$failed" = "$before" ] && passed=$((passed + 1))
    rm -rf "$dir"
}
gone_midway

# An input another program holds without sharing is passed over, and the
# end says why. On Windows the output of a join is held so: a second run,
# stopped mid-join, holds held.mp4 while this one reads it.
held_input() {
    name="input held by another program"
    local dir=$root/held
    cp -a "$orig" "$dir"
    truncate -s 2G "$dir/big.mp4"
    held held.mp4
    (cd "$dir" && exec "${held_runner[@]}" -q -o held.mp4 a.mp4 big.mp4 2>/dev/null) &
    local holder=$! got=0
    hold "$holder" "$dir/held.mp4"
    (cd "$dir" && run -o out.mp4 a.mp4 held.mp4 b.mp4 >"$root/stdout" 2>"$root/stderr") || got=$?
    kill -INT "$holder"
    kill -CONT "$holder"
    wait "$holder" || true
    local before=$failed
    [ "$got" = 1 ] || fail "exit status $got, expected 1"
    grep -qF "无法打开要合并的文件, 已跳过: held.mp4" "$root/stderr" || fail "message: $(cat "$root/stderr")"
    grep -qF "读取要合并的文件失败, 合并后的文件不完整：文件正被其他程序使用" "$root/stderr" ||
        fail "message: $(cat "$root/stderr")"
    cmp -s <(expected a.mp4:0 b.mp4:40) "$dir/out.mp4" || fail "out.mp4 does not hold a.mp4:0 b.mp4:40"
    [ "$failed" = "$before" ] && passed=$((passed + 1))
    rm -rf "$dir"
}
if [ "$wine_mode" = 1 ]; then
    held_input
else
    skipped=$((skipped + 1))
fi

# --check and --resume over files on the disk, as the window or a stopped
# join leaves them. joined FILE...: the join of FILE... into out.mp4.
joined='cat a.mp4 >out.mp4 && tail -c +41 b.mp4 >>out.mp4'
# The output's bytes and times as they were, kept in out.before and
# out.time by the case's preparation.
keep_out='cp out.mp4 out.before && touch -d @1500000000 out.mp4 && stat -c %y:%z out.mp4 >out.time'
untouched='cmp -s out.mp4 out.before && [ "$(stat -c %y:%z out.mp4)" = "$(cat out.time)" ]'
# flip N: out.mp4's byte N altered.
flip() { dd if=out.mp4 bs=1 skip="$1" count=1 2>/dev/null | tr '\000-\377' '\001-\377\000' |
    dd of=out.mp4 bs=1 seek="$1" conv=notrunc 2>/dev/null; }
after=$untouched
check "check: a good output" all 0 "recjoin-cli: 校验无误, 保存文件就是要合并的文件合并的结果: out.mp4" =a.mp4 \
    "$joined && $keep_out" -- --check -o out.mp4 a.mp4 b.mp4
after=$untouched
check "check: a bad output" all 1 "保存文件偏移 1000 处的字节应来自 a.mp4 (该文件偏移 1000)" =a.mp4 \
    "$joined && $(declare -f flip); flip 1000 && $keep_out" -- --check -o out.mp4 a.mp4 b.mp4
check "resume: a clean prefix" all 0 "已从磁盘读回保存文件的前 1500000 字节, 与合并结果一致; 继续写入其余 548513 字节" \
    "a.mp4:0 b.mp4:40 c.mp4:40" "$joined && truncate -s 1500000 out.mp4" -- --resume -o out.mp4 a.mp4 b.mp4 c.mp4
after=$untouched
check "resume: a changed prefix left as it was" all 2 "偏移 1000 处的字节应来自 a.mp4 (该文件偏移 1000); 没有继续合并, 保存文件未改动: out.mp4" \
    =a.mp4 "$joined && truncate -s 1500000 out.mp4 && $(declare -f flip); flip 1000 && $keep_out" \
    -- --resume -o out.mp4 a.mp4 b.mp4 c.mp4
after=$untouched
check "resume: a stranger left as it was" all 2 "没有继续合并, 保存文件未改动: out.mp4" =a.mp4 \
    "head -c 700000 /dev/urandom >out.mp4 && $keep_out" -- --resume -o out.mp4 a.mp4 b.mp4 c.mp4
if [ "$wine_mode" = 0 ]; then
    runner=("${as_user[@]}" "$program")
    check "check: an output this user may not read" posix 2 "recjoin-cli: 无法读取保存文件: out.mp4：没有访问权限" =a.mp4 \
        "chmod 777 .; $joined && chmod 000 out.mp4" -- --check -o out.mp4 a.mp4 b.mp4
    runner=("$program")
fi

# A join stopped by Ctrl-C, resumed and stopped again, then resumed to its
# end: the output is the join, byte for byte, and the last resume wrote the
# rest alone (its rusage's output blocks, as the kernel counts the pages it
# dirtied). Each run stops itself (the stop shim) once the output has grown
# by 64 MB, and is then signalled, so the signal comes mid-join wherever the
# join stands, on a machine of any speed.
# written FILE PROGRAM ARGS...: runs PROGRAM, puts in FILE the bytes it
# caused to be written to the disk, and returns its status.
written() {
    /usr/bin/python3 -c 'import os, sys
pid = os.fork()
if pid == 0:
    os.execvp(sys.argv[2], sys.argv[2:])
_, status, usage = os.wait4(pid, 0)
open(sys.argv[1], "w").write(str(usage.ru_oublock * 512))
sys.exit(os.waitstatus_to_exitcode(status))' "$@"
}
resume_stopped() {
    name="a join stopped, resumed, stopped, resumed"
    local dir=$root/resume before=$failed size=0 got pid run
    cp -a "$orig" "$dir"
    head -c $((32 * 1024 * 1024)) /dev/urandom >"$dir/r1.mp4"
    truncate -s 1G "$dir/big.mp4"
    head -c $((32 * 1024 * 1024)) /dev/urandom >"$dir/r2.mp4"
    local inputs=(a.mp4 r1.mp4 big.mp4 r2.mp4)
    for run in "" --resume; do
        (cd "$dir" && exec env LD_PRELOAD="$stop_preload" RECJOIN_STOP_AFTER_WRITE=out.mp4 \
            RECJOIN_STOP_AT_SIZE=$((size + 64 * 1024 * 1024)) "$program" $run -o out.mp4 "${inputs[@]}" \
            2>"$root/stderr") &
        pid=$!
        got=0
        hold "$pid" "$dir/out.mp4"
        kill -INT "$pid"
        kill -CONT "$pid"
        wait "$pid" || got=$?
        [ "$got" = 130 ] || fail "run ${run:-join}: exit status $got, expected 130"
        grep -qF "合并被中断, 合并后的文件不完整; 要从中断处继续, 请用同样的要合并的文件再运行一次并加上 --resume: --resume -o out.mp4" \
            "$root/stderr" || fail "message: $(cat "$root/stderr")"
        size=$(stat -c %s "$dir/out.mp4")
    done
    got=0
    (cd "$dir" && written "$root/written" "$program" --resume -o out.mp4 "${inputs[@]}" 2>"$root/stderr") || got=$?
    [ "$got" = 0 ] || fail "last resume: exit status $got: $(cat "$root/stderr")"
    local total=$((2 * block + 452 + 2 * (32 * 1024 * 1024 - 40) + 1024 * 1024 * 1024 - 40))
    grep -qF "已从磁盘读回保存文件的前 $size 字节, 与合并结果一致; 继续写入其余 $((total - size)) 字节" "$root/stderr" ||
        fail "message: $(cat "$root/stderr")"
    cmp -s <(cd "$dir" && cat a.mp4 && tail -c +41 r1.mp4 && tail -c +41 big.mp4 && tail -c +41 r2.mp4) "$dir/out.mp4" ||
        fail "out.mp4 is not the join"
    # The pages the rest spans, and a few of the file system's own; the
    # kept bytes again would be $size more. A tmpfs counts no page written.
    local wrote
    wrote=$(cat "$root/written")
    if [ "$(stat -f -c %T "$dir")" = tmpfs ]; then
        echo "cli-table: $dir is on a tmpfs, which counts no bytes written; the resume's are not counted"
    elif [ "$wrote" -lt $((total - size)) ] || [ "$wrote" -gt $((total - size + 1024 * 1024)) ]; then
        fail "the last resume wrote $wrote bytes for a rest of $((total - size))"
    fi
    [ "$failed" = "$before" ] && passed=$((passed + 1))
    rm -rf "$dir"
}
if [ "$wine_mode" = 0 ] && [ -n "$stop_preload" ] && [ -x /usr/bin/python3 ]; then
    resume_stopped
else
    skipped=$((skipped + 1))
fi

# A byte changed on the disk beneath a good cache: the cache still holds
# the join, the disk does not, and --check reads the disk. An ext4 image,
# mounted in a mount namespace of its own so that no one else sees it, is
# written beneath the mounted file system at the byte's block.
beneath() {
    name="check: a byte changed on the disk under a good cache"
    local dir=$root/beneath before=$failed got=0
    cp -a "$orig" "$dir"
    truncate -s 32M "$dir/ext4.img"
    mkfs.ext4 -q -F -b 4096 "$dir/ext4.img" >/dev/null 2>&1 || { skipped=$((skipped + 1)); return; }
    # shellcheck disable=SC2016
    unshare -m --propagation private bash -c '
        set -e
        program=$1
        cd "$2"
        mkdir mnt
        mount -o loop ext4.img mnt 2>/dev/null || exit 77
        cp a.mp4 b.mp4 mnt/
        "$program" -o mnt/out.mp4 mnt/a.mp4 mnt/b.mp4
        cat mnt/out.mp4 >/dev/null
        start=$(filefrag -v mnt/out.mp4 | awk "\$1 == \"0:\" { print \$4 }")
        at=$((${start%..} * 4096 + 1000))
        dd if=ext4.img bs=1 skip=$at count=1 2>/dev/null | tr "\000-\377" "\001-\377\000" |
            dd of=ext4.img bs=1 seek=$at conv=notrunc 2>/dev/null
        sync ext4.img
        cmp -s mnt/out.mp4 <(cat a.mp4 && tail -c +41 b.mp4) && echo cached-good >cache
        status=0
        "$program" --check -o mnt/out.mp4 mnt/a.mp4 mnt/b.mp4 2>check.err || status=$?
        echo $status >check.status
        umount mnt' _ "$program" "$dir" || got=$?
    if [ "$got" = 77 ]; then
        skipped=$((skipped + 1))
        rm -rf "$dir"
        return
    fi
    [ "$got" = 0 ] || fail "the case itself failed: $got"
    [ -f "$dir/cache" ] || fail "the cache did not hold the join"
    [ "$(cat "$dir/check.status" 2>/dev/null)" = 1 ] || fail "check status $(cat "$dir/check.status" 2>/dev/null)"
    grep -qF "保存文件偏移 1000 处的字节应来自 mnt/a.mp4 (该文件偏移 1000)" "$dir/check.err" 2>/dev/null ||
        fail "message: $(cat "$dir/check.err" 2>/dev/null)"
    [ "$failed" = "$before" ] && passed=$((passed + 1))
    rm -rf "$dir"
}
if [ "$wine_mode" = 0 ] && [ "$(id -u)" = 0 ] && command -v mkfs.ext4 >/dev/null && command -v filefrag >/dev/null; then
    beneath
else
    [ "$wine_mode" = 1 ] || echo "cli-table: no ext4 image can be mounted here; the check beneath the cache is left out"
    skipped=$((skipped + 1))
fi

# On a terminal: the progress line, then the completion message.
if [ "$wine_mode" = 0 ]; then
    name="progress on a terminal"
    dir=$root/tty
    cp -a "$orig" "$dir"
    before=$failed
    log=$(cd "$dir" && script -qec "'$program' -o out.mp4 a.mp4 b.mp4" /dev/null) || fail "exit status $?"
    [[ "$log" == *"已完成 100%, 速度"*"剩余"* ]] || fail "no progress line in: $log"
    [[ "$log" == *"合并完成!"* ]] || fail "no completion message in: $log"
    log=$(cd "$dir" && script -qec "'$program' -q -o out.mp4 a.mp4 b.mp4" /dev/null) || fail "exit status $?"
    [ -z "$log" ] || fail "-q still printed: $log"
    [ "$failed" = "$before" ] && passed=$((passed + 1))
fi

# --help and --version on standard output; one that cannot take them makes
# the run fail with a message, as a full disk does.
name="--help"
out=$(cd "$root" && run --help) || fail "exit status $?"
[[ "$out" == *"用法: recjoin-cli -o 保存文件 要合并的文件..."*"--output"*"--quiet"* ]] || fail "help: $out"
name="--version"
out=$(cd "$root" && run --version) || fail "exit status $?"
[[ "$out" == "recjoin-cli "[0-9]* ]] || fail "version: $out"
if [ "$wine_mode" = 0 ]; then
    for option in --help --version; do
        runner=(bash -c 'exec "$@" >/dev/full' _ "$program")
        check "$option into a full disk" posix 1 "recjoin-cli: 无法写入标准输出：磁盘空间不足" - "" -- "$option"
    done
    runner=("$program")
fi

echo "recjoin-cli: $passed passed, $failed failed, $skipped left out"
[ "$failed" -eq 0 ]
