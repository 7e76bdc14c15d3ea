#!/bin/bash
# The first process of the emulated 32-bit PC that check-x86.sh boots, run
# from its work disk (/mnt/work): sets up what an init would, makes the Wine
# prefix on first use (kept on the root disk), runs the three parts under
# the 32-bit Wine, says each result and time, and powers the machine off
# after a last line "check-x86: guest status N".
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root TMPDIR=/mnt/work/tmp TERM=dumb
work=/mnt/work
say() { echo "check-x86: $*"; }
mkdir -p /dev/pts /dev/shm
if ! { mount -t proc proc /proc && mount -t sysfs sysfs /sys && mount -t devpts devpts /dev/pts &&
    mount -t tmpfs -o mode=1777 tmpfs /dev/shm; }; then
    say "FAILED: the guest could not mount /proc, /sys, /dev/pts and /dev/shm"
    say "guest status 1"
    echo o >/proc/sysrq-trigger
    sleep 60
fi
ln -sf /proc/self/fd /dev/fd
ln -sf /proc/self/fd/0 /dev/stdin
ln -sf /proc/self/fd/1 /dev/stdout
ln -sf /proc/self/fd/2 /dev/stderr
say "booted: $(uname -m), kernel $(uname -r), in $(cut -d ' ' -f 1 /proc/uptime) s"

status=0
# part NAME COMMAND...: runs one part and says how it went and how long it
# took. Its output goes through a pipe: on the console Wine would draw
# with terminal codes instead of writing lines.
part() {
    local name=$1 start=$SECONDS got
    shift
    "$@" 2>&1 | cat
    got=${PIPESTATUS[0]}
    if [ "$got" = 0 ]; then
        say "$name: passed in $((SECONDS - start)) s"
    else
        say "$name: FAILED (status $got) after $((SECONDS - start)) s"
        status=1
    fi
}

prefix=/root/wineprefix
x86=$work/x86
# Windows paths of the programs on the work disk.
windows() { echo "Z:${1//\//\\}"; }

# The command line's own tests: its rules, run in process, a join under the
# 40-byte rule checked byte for byte, missing inputs, --verify and the exit
# statuses among them; its Windows file layer is the x86 one here.
cli_tests() {
    timeout --kill-after=10 3600 "$wine" "$x86/cli_tests.exe" --gtest_color=no
}

# The window tests as make test runs them for x64; their limit is long, as
# everything here runs emulated.
window_tests() {
    RECJOIN_EXE=$(windows "$x86/recjoin.exe") RECJOIN_CLI_EXE=$(windows "$x86/recjoin-cli.exe") \
        timeout --kill-after=10 3600 "$wine" "$x86/window_tests.exe" --gtest_color=no
}

# The value Name of the registry key Key as reg shows it, or nothing.
reg_value() {
    wine_run reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

# The shipped installer, silent, for the current user: it puts the x86
# programs in place (the 32-bit stub's choice on a 32-bit system) and its
# folder on the user's PATH; the silent uninstall takes both away again.
installer() {
    local key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\recjoin' env='HKCU\Environment'
    # One server for all of it: one started and stopped for each program
    # costs seconds on this machine. The guest stops it at the end.
    wine_keep_server
    wine_run reg delete "$env" /v Path /f >/dev/null 2>&1 || true
    wine_run "$x86/setup.exe" /S /CurrentUser || { echo "the installer ended with $?"; return 1; }
    wine_programs_wait || return 1
    local folder unix
    folder=$(reg_value "$key" InstallLocation)
    [ -n "$folder" ] || { echo "no uninstall entry after the install"; return 1; }
    unix=$(wine_run winepath -u "$folder" | tr -d '\r')
    for exe in recjoin.exe recjoin-cli.exe; do
        cmp -s "$unix/$exe" "$x86/$exe" || { echo "$folder holds no x86 $exe"; return 1; }
    done
    local version
    version=$(wine_run "$folder\\recjoin-cli.exe" --version | tr -d '\r')
    [[ "$version" == "recjoin-cli "[0-9]* ]] || { echo "the installed recjoin-cli says '$version'"; return 1; }
    [ "$(reg_value "$env" Path)" = "$folder" ] || { echo "PATH is '$(reg_value "$env" Path)', not $folder"; return 1; }
    echo "installed in $folder ($version), on the user's PATH"
    # The uninstaller ends in a copy of itself, which is waited for too.
    wine_run "$folder\\uninstall.exe" /S || { echo "the uninstaller ended with $?"; return 1; }
    wine_programs_wait || return 1
    [ ! -e "$unix" ] || { echo "the uninstall left $(ls -A "$unix")"; return 1; }
    [ -z "$(reg_value "$key" InstallLocation)" ] || { echo "the uninstall left its entry"; return 1; }
    [ -z "$(reg_value "$env" Path)" ] || { echo "the uninstall left PATH '$(reg_value "$env" Path)'"; return 1; }
    echo "uninstalled: nothing left, PATH as before"
    wine_stop
}

start=$SECONDS
kept=0
# Its settings are the last step of making it: a prefix without them was
# cut short and is made again.
if [ -f "$prefix/recjoin-settings-1" ]; then
    kept=1
else
    rm -rf "$prefix"
fi
source "$work/tests/wine/wine-env.sh" "$prefix"
if [ "$WINEARCH" != win32 ] || [ ! -x "$wine" ]; then
    say "FAILED: no 32-bit Wine here ($wine, $WINEARCH)"
    status=1
elif [ ! -f "$prefix/system.reg" ]; then
    say "FAILED: Wine made no prefix in $prefix"
    status=1
else
    [ "$kept" = 1 ] && say "prefix: kept from an earlier run" || say "prefix: made in $((SECONDS - start)) s"
    part "command-line table" bash "$work/tests/cli/cli-table.sh" --wine "$x86/recjoin-cli.exe" "$prefix"
    part "command-line tests" cli_tests
    part "window tests" window_tests
    part "installer" installer
fi
wine_stop 2>/dev/null
rm -rf "${TMPDIR:?}"/*
sync
# This script still reads from the work disk, so it is made read-only
# rather than unmounted.
mount -o remount,ro "$work"
mount -o remount,ro /
say "guest status $status"
echo o >/proc/sysrq-trigger
sleep 60
