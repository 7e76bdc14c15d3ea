#!/usr/bin/env bash
# Checks that every load-time import of the Windows executables named (DLL
# and function, read from the import table by objdump) is one Windows 7
# SP1 has, so that its loader starts them. An import is allowed when
#   - its DLL is one Windows 7 SP1 carries (the rules' "dll" lines), and
#   - the mingw-w64 headers declare the function with _WIN32_WINNT and
#     WINVER at 0x0601 (their guards leave out what came later), or the
#     rules allow it by name with a reason ("allow" lines: what no header
#     declares, such as the C runtime's start-up entries and data),
#   - and the rules do not refuse it by name ("refuse" lines: what the
#     headers declare for Windows 7 by mistake).
# Prints each executable's imports checked, or each import refused with the
# reason; for a function the guards left out, the first of 0x0602, 0x0603
# and 0x0A00 that declares it, and where.
# Usage: check-windows-imports.sh RULES EXE...
# RECJOIN_HEADER_LISTS=DIR keeps the lists read from the headers in DIR, for
# checks run back to back with the same toolchains.
set -euo pipefail
rules=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lists=${RECJOIN_HEADER_LISTS:-$work}

# The rules without comments: "dll NAME", "allow DLL FUNCTION REASON...",
# "refuse FUNCTION REASON...".
sed -e 's/#.*//' -e '/^[ \t]*$/d' "$rules" >"$work/rules"
if ! grep -q '^dll ' "$work/rules"; then
    echo "FAILED: $rules names no DLL"
    exit 1
fi

# The headers read: the Windows API the programs call and the C runtime's.
cat >"$work/headers.c" <<'EOF'
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <mmsystem.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <winver.h>
#include <ctype.h>
#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <locale.h>
#include <malloc.h>
#include <math.h>
#include <process.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/utime.h>
#include <time.h>
#include <wchar.h>
#include <wctype.h>
EOF

# declared ARCH VERSION: the functions the headers declare for ARCH (the
# toolchain's triple) with _WIN32_WINNT and WINVER at VERSION, one
# "name header:line" a line (gcc -aux-info writes every prototype a C file
# sees, after the place it comes from; the name is the first identifier
# before a parenthesis that is no C type word, as in "void (*signal (int,
# ...".
declared() {
    local out="$lists/$1-$2"
    if [ ! -f "$out" ]; then
        "$1-gcc" -fsyntax-only -D_WIN32_WINNT="$2" -DWINVER="$2" -aux-info "$out.aux" "$work/headers.c"
        awk '
            match($0, /^\/\* [^ ]+:[0-9]+:[A-Z]+ \*\/ /) {
                where = substr($0, 4, RLENGTH - 7)
                sub(/:[A-Z]+$/, "", where)
                sub(/.*\/include\//, "", where)
                rest = substr($0, RLENGTH + 1)
                while (match(rest, /[A-Za-z_][A-Za-z0-9_]* \(/)) {
                    name = substr(rest, RSTART, RLENGTH - 2)
                    rest = substr(rest, RSTART + RLENGTH)
                    if (name !~ /^(void|char|short|int|long|float|double|signed|unsigned|const|volatile|struct|union|enum|__attribute__)$/) {
                        print name " " where
                        break
                    }
                }
            }' "$out.aux" | sort -u -k1,1 >"$out"
    fi
    echo "$out"
}

# refusals ARCH: reads "dll function" lines and prints each import refused
# as "dll function: reason"; nothing when all are allowed.
refusals() {
    local arch=$1 imports undeclared version
    imports=$(cat)
    # By the rules and the headers for Windows 7.
    undeclared=$(awk -v rules="$work/rules" -v declared="$(declared "$arch" 0x0601)" '
        BEGIN {
            while ((getline line < rules) > 0) {
                n = split(line, f, /[ \t]+/)
                if (f[1] == "dll") dll[tolower(f[2])] = 1
                else if (f[1] == "allow") allow[tolower(f[2]) " " f[3]] = 1
                else if (f[1] == "refuse") { reason = line; sub(/^refuse[ \t]+[^ \t]+[ \t]+/, "", reason); refuse[f[2]] = reason }
            }
            while ((getline line < declared) > 0) { split(line, f, " "); known[f[1]] = 1 }
        }
        !($1 in dll) { print $1 " " $2 ": " $1 " is not a DLL of Windows 7 SP1"; next }
        $2 in refuse { print $1 " " $2 ": refused: " refuse[$2]; next }
        ($1 " " $2) in allow || $2 in known { next }
        $2 ~ /^ordinal:/ { print $1 " " $2 ": taken by ordinal, which no header names"; next }
        { print $1 " " $2 " ?" }' <<<"$imports")
    [ -n "$undeclared" ] || return 0
    grep -v ' ?$' <<<"$undeclared" || true
    # What the guards left out: the first version that declares it.
    { grep ' ?$' <<<"$undeclared" || true; } | while read -r dll function _; do
        for version in 0x0602 0x0603 0x0A00; do
            where=$(awk -v name="$function" '$1 == name { print $2; exit }' "$(declared "$arch" "$version")")
            if [ -n "$where" ]; then
                echo "$dll $function: the headers declare it for _WIN32_WINNT $version, not 0x0601 ($where): newer than Windows 7"
                continue 2
            fi
        done
        echo "$dll $function: declared by no header read, and allowed by no rule"
    done
}

status=0
for exe in "$@"; do
    case "$(file -b "$exe")" in
    *x86-64*) arch=x86_64-w64-mingw32 ;;
    *) arch=i686-w64-mingw32 ;;
    esac
    # The table lists each DLL, then one line per function: its address,
    # then the hint (binutils 2.40) or the ordinal, "<none>" for a function
    # taken by name, and the hint (binutils 2.41 on), then the name last;
    # or, for a function taken by ordinal alone, its ordinal and "<none>" for
    # the name. A blank line ends a DLL's list.
    imports=$("$arch-objdump" -p "$exe" | awk '
        /^The Import Tables/ { table = 1 }
        /^The Export Tables|^The Function Table|^PE File Base Relocations/ { table = 0 }
        !table { next }
        /^[ \t]*DLL Name:/ { dll = tolower($3); next }
        /^[ \t]*$/ { dll = ""; next }
        dll == "" || $1 !~ /^[0-9a-f]+$/ || NF < 3 { next }
        $NF != "<none>" { print dll " " $NF; next }
        { print dll " ordinal:" $2 }
    ' | sort -u)
    if [ -z "$imports" ]; then
        echo "FAILED: no imports read from $exe"
        status=1
        continue
    fi
    refused=$(refusals "$arch" <<<"$imports")
    if [ -n "$refused" ]; then
        echo "FAILED: $exe imports what Windows 7 SP1 may lack:"
        sed 's/^/    /' <<<"$refused"
        status=1
    else
        echo "$exe: $(wc -l <<<"$imports") imports from $(cut -d' ' -f1 <<<"$imports" | sort -u | tr '\n' ' ')all allowed"
    fi
done
exit "$status"
