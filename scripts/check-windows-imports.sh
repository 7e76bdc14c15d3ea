#!/usr/bin/env bash
# Checks that every load-time import of the Windows executables named (DLL
# and function, read from the import table by objdump) is on the allow-list
# of what Windows 7 SP1 has, so that its loader starts them. Prints each
# executable's imports checked, or what is not allowed.
# Usage: check-windows-imports.sh ALLOW_LIST EXE...
set -euo pipefail
list=$1
shift
allowed=$(sed -e 's/#.*//' -e '/^[ \t]*$/d' "$list" | awk '{print tolower($1) " " $2}' | sort -u)
status=0
for exe in "$@"; do
    case "$(file -b "$exe")" in
    *x86-64*) objdump=x86_64-w64-mingw32-objdump ;;
    *) objdump=i686-w64-mingw32-objdump ;;
    esac
    # The table lists each DLL, then one line per function: its address,
    # then the hint (binutils 2.40) or the ordinal, "<none>" for a function
    # taken by name, and the hint (binutils 2.41 on), then the name last;
    # or, for a function taken by ordinal alone, its ordinal and "<none>" for
    # the name. A blank line ends a DLL's list.
    imports=$("$objdump" -p "$exe" | awk '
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
    unknown=$(comm -23 <(echo "$imports") <(echo "$allowed"))
    if [ -n "$unknown" ]; then
        echo "FAILED: $exe imports what Windows 7 SP1 may lack:"
        sed 's/^/    /' <<<"$unknown"
        status=1
    else
        echo "$exe: $(wc -l <<<"$imports") imports from $(cut -d' ' -f1 <<<"$imports" | sort -u | tr '\n' ' ')all on the list"
    fi
done
exit "$status"
