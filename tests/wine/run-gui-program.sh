#!/usr/bin/env bash
# Builds a stand-in for the program through the packaging rules with mingw-w64
# and checks the Windows GUI executable they make: the GUI subsystem, and
# under Wine the icon and version resources.
# Usage: run-gui-program.sh SOURCE_DIR BUILD_DIR PREFIX_DIR
set -euo pipefail
src=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
exec </dev/null

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here/gui_program" -B "$build" -G Ninja --toolchain "$src/cmake/mingw-w64.cmake" \
        -DRECJOIN_SOURCE_DIR="$src"
fi
cmake --build "$build"
exe="$build/recjoin.exe"
# The headers are captured first: grep -q at the end of a pipeline may exit
# while objdump still writes, and pipefail would count its SIGPIPE.
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
if ! grep -q '^Subsystem.*(Windows GUI)' <<<"$headers"; then
    echo "FAILED: recjoin.exe is not a Windows GUI program"
    exit 1
fi

source "$here/wine-env.sh" "$3"
status=0
"$wine" "$exe" || status=$?
"$wineserver" -w
case $status in
0) echo "recjoin.exe: GUI subsystem, 32 x 32 icon and version information present" ;;
1) echo "FAILED: recjoin.exe has no icon resource IDI_ICON1" ;;
2) echo "FAILED: recjoin.exe's icon has no 32 x 32 picture" ;;
3) echo "FAILED: recjoin.exe has no version information" ;;
*) echo "FAILED: recjoin.exe exited with $status" ;;
esac
exit "$status"
