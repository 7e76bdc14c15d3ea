#!/usr/bin/env bash
# Checks that the tree's recjoin.exe is a self-contained Windows GUI
# executable, and runs its window_tests.exe under Wine with no display. RECJOIN_OPTIONAL_CALLS=absent in the environment runs them as on
# Windows 7, without the calls newer than it. With RECJOIN_WINDOWS_ARCH=x86
# the 32-bit build is tested, where Wine can run 32-bit programs; where it
# cannot, the run says so and ends with status 77 (skipped).
# Usage: run-window-tests.sh SOURCE_DIR TREE PREFIX_DIR
set -euo pipefail
source "$(dirname "$0")/windows-tree.sh" "$@"
# The x86 window tests are built only where they can run (the Makefile).
programs=(win32/recjoin.exe cli/recjoin-cli.exe tests/win32/window_tests.exe)
if [ "$arch" = x86 ]; then
    need cli/recjoin-cli.exe
else
    need "${programs[@]}"
fi
source "$(dirname "$0")/wine-env.sh" "$prefix"

# Asked before any server of this run is started: a server kept up only to
# be stopped at once, as a skipped run would, can still be going down when
# the next test's first program starts, which then loses its connection.
if [ "$arch" = x86 ]; then
    if ! wine_runs_x86 "$build/cli/recjoin-cli.exe"; then
        echo "SKIPPED: this Wine runs no 32-bit Windows program ($wine32_why), so the x86 window" \
            "tests cannot run here. The x86 programs are still built and their imports checked" \
            "(windows.imports), and the engine and core run as 32-bit code under qemu-i386 (m32.tables)."
        exit 77
    fi
    wine=$wine32
fi
# Stopping the server on exit also ends a program the tests started and a
# timeout left behind.
wine_keep_server
trap wine_stop EXIT

need "${programs[@]}"
exe="$build/win32/recjoin.exe"

# Captured first: grep -q at the end of a pipeline may exit while objdump
# still writes, and pipefail would count its SIGPIPE.
headers=$("$objdump" -p "$exe")
if ! grep -q '^Subsystem.*(Windows GUI)' <<<"$headers"; then
    echo "FAILED: recjoin.exe is not a Windows GUI program"
    exit 1
fi
# Linked statically: only the system's own DLLs, nothing to ship beside it.
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort)
system="comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll shell32.dll user32.dll winmm.dll"
for dll in $imports; do
    if [[ " $system " != *" $dll "* ]]; then
        echo "FAILED: recjoin.exe needs $dll beside it"
        exit 1
    fi
done

echo "window tests: $arch build, calls newer than Windows 7 ${RECJOIN_OPTIONAL_CALLS:-present where Wine has them}"
exe=$(realpath "$exe")
cli=$(realpath "$build/cli/recjoin-cli.exe")
# The tests wait only for state; should a dialog they cannot see ever stay
# open, the run ends here instead of at ctest's limit. They take about a
# minute, and several times that on a machine whose cores are all busy.
RECJOIN_EXE="Z:${exe//\//\\}" RECJOIN_CLI_EXE="Z:${cli//\//\\}" timeout --kill-after=10 900 \
    "$wine" "$build/tests/win32/window_tests.exe" --gtest_color=no
