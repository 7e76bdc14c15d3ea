#!/usr/bin/env bash
# Checks the Windows packages of the x64 and x86 trees under Wine: the zip
# holds the program, the command line and the read-me; the installer asks for no administrator by itself; a silent install for all
# users (an administrator's default) and two for the current user put the
# programs, the Start-menu and Send To entries, the uninstall entry and the
# folder on PATH in place; each silent uninstall leaves nothing of them
# behind and PATH exactly as it was, an empty value and its type included.
# While the program runs, an uninstall removes nothing and says so.
# Usage: run-installer-test.sh SOURCE_DIR X64_TREE X86_TREE PREFIX_DIR
set -euo pipefail
# The installer carries the x86 programs too, from the x86 tree.
x86_build=$3
(
    RECJOIN_WINDOWS_ARCH=x86
    source "$(dirname "$0")/windows-tree.sh" "$1" "$x86_build" "$4"
    need cli/recjoin-cli.exe packaging/windows/path_entry.exe
    ls "$build"/recjoin-*-win32.zip >/dev/null 2>&1 || need "recjoin-<version>-win32.zip"
)
source "$(dirname "$0")/windows-tree.sh" "$1" "$2" "$4"
need win32/recjoin.exe cli/recjoin-cli.exe packaging/windows/path_entry.exe packaging/windows/recjoin.nsi
ls "$build"/recjoin-*-win64.zip "$build"/recjoin-*-setup.exe >/dev/null 2>&1 ||
    need "recjoin-<version>-win64.zip and recjoin-<version>-setup.exe"
zip=$(ls "$build"/recjoin-*-win64.zip)
setup=$(ls "$build"/recjoin-*-setup.exe)
base=$(basename "$zip" .zip)

fail() {
    echo "FAILED: $*"
    exit 1
}
# One zip per architecture, each of its own programs.
for zip in "$zip" "$(ls "$x86_build"/recjoin-*-win32.zip)"; do
    base=$(basename "$zip" .zip)
    listing=$(cmake -E tar tf "$zip")
    [ "$(sort <<<"$listing")" = "$(printf '%s\n' "$base/" "$base/readme.txt" "$base/recjoin-cli.exe" "$base/recjoin.exe" | sort)" ] ||
        fail "$base.zip holds: $listing"
    # Dated as the commit is (zip keeps local time, to two seconds).
    epoch=$(git -C "$src" log -1 --format=%ct 2>/dev/null || true)
    if [ -n "$epoch" ] && [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        dates=$(python3 -c 'import sys, time, zipfile
want = time.localtime(int(sys.argv[2]) // 2 * 2)[:6]
print(sorted({i.filename for i in zipfile.ZipFile(sys.argv[1]).infolist() if i.date_time != want}))' "$zip" "$epoch")
        [ "$dates" = "[]" ] || fail "$base.zip entries not dated as the commit: $dates"
    fi
done
# The installer starts on 32-bit Windows too. (file says "Intel 80386" up
# to Debian 12, "Intel i386" from Debian 13.)
[[ "$(file -b "$setup")" == "PE32 executable"*"Intel "*"386"* ]] || fail "the installer is $(file -b "$setup")"
# A standard user runs it as it is; an administrator is offered elevation.
grep -aq 'level="highestAvailable"' "$setup" || fail "the installer does not ask for the highest level available"

source "$(dirname "$0")/wine-env.sh" "$prefix"
# The installer is a 32-bit program. On a 64-bit Wine that runs none, the
# same script is built as a 64-bit installer, which makes the same choice
# of programs (x64 on 64-bit Windows); only its stub is not the one shipped.
# Asked with no server kept: one kept up only to be stopped at once can still
# be going down when a later program starts, which then loses its connection.
if ! wine_runs_x86 "$x86_build/cli/recjoin-cli.exe"; then
    echo "this Wine runs no 32-bit Windows program ($wine32_why):" \
        "the installer's script is checked as a 64-bit installer"
    setup=$build/recjoin-test-setup-x64.exe
    makensis -V1 -INPUTCHARSET UTF8 -DTARGET=amd64-unicode \
        -DPATH_ENTRY_EXE="$build/packaging/windows/path_entry.exe" -DOUTFILE="$setup" \
        "$build/packaging/windows/recjoin.nsi"
fi
name="录像文件合并"
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\recjoin'
user_env='HKCU\Environment'
machine_env='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
# An installer or uninstaller is waited for until no program of the prefix
# runs, as the uninstaller ends in a copy of itself. Everything here shares
# one server kept up: one started and stopped for each would cost seconds.
run_setup() {
    local status=0
    wine_run "$@" || status=$?
    wine_programs_wait || fail "$1 did not end"
    return "$status"
}
wine_keep_server
trap wine_stop EXIT
unix() { wine_run winepath -u "$1" 2>/dev/null | tr -d '\r'; }
# The value's line as reg shows it (name, type, data), or nothing.
path_of() { wine_run reg query "$1" /v Path 2>/dev/null | tr -d '\r' | grep -i '^ *Path ' || true; }
# A value of a key as reg export writes it, in UTF-8: a string unquoted, a
# number as dword:XXXXXXXX; nothing when there is none. (reg query shows
# text outside the console's code page as question marks.)
value_of() {
    local file="$WINEPREFIX/drive_c/recjoin-value.reg"
    rm -f "$file"
    wine_run reg export "$1" 'C:\recjoin-value.reg' /y >/dev/null 2>&1 || return 0
    iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' | sed -n "s/^\"$2\"=//p" |
        sed -e 's/^"\(.*\)"$/\1/' -e 's/\\\\/\\/g'
    rm -f "$file"
}
sendto="$(unix "$(wine_run cmd /c echo %APPDATA% | tr -d '\r')")/Microsoft/Windows/SendTo/$name.lnk"

# install MODE ROOT ENV START_MENU [/D=FOLDER]: a silent install in MODE
# (an option, or "" for the default), checked, then a silent uninstall,
# checked. Run with the user's and the machine's PATH as the caller left them.
install() {
    local option=$1 mode=${1:-default} root=$2 env=$3 start_menu=$4
    shift 4
    local user_before machine_before
    user_before=$(path_of "$user_env")
    machine_before=$(path_of "$machine_env")
    run_setup "$setup" /S ${option:+"$option"} "$@"
    local folder unix_folder
    folder=$(value_of "$root\\$key" InstallLocation)
    [ -n "$folder" ] || fail "$mode: no uninstall entry under $root"
    unix_folder=$(unix "$folder")
    for file in recjoin.exe recjoin-cli.exe readme.txt uninstall.exe; do
        [ -f "$unix_folder/$file" ] || fail "$mode: the silent install did not put $file in place"
    done
    cmp -s "$unix_folder/recjoin.exe" "$build/win32/recjoin.exe" || fail "$mode: the installed recjoin.exe differs"
    cmp -s "$unix_folder/recjoin-cli.exe" "$build/cli/recjoin-cli.exe" || fail "$mode: the installed recjoin-cli.exe differs"
    [ -f "$start_menu/$name.lnk" ] || fail "$mode: no Start-menu entry"
    if [ "$root" = HKCU ] && wine_run reg query "HKLM\\$key" >/dev/null 2>&1; then
        fail "$mode: a per-user install wrote to the machine's uninstall entries"
    fi
    [ -f "$sendto" ] || fail "$mode: no Send To entry"
    [ "$(value_of "$root\\$key" Publisher)" = "recjoin 维护者" ] || fail "$mode: no Publisher"
    [ -n "$(value_of "$root\\$key" DisplayVersion)" ] || fail "$mode: no DisplayVersion"
    [ "$(value_of "$root\\$key" DisplayIcon)" = "$folder\\recjoin.exe,0" ] || fail "$mode: no DisplayIcon"
    local size
    size=$(value_of "$root\\$key" EstimatedSize)
    [[ "$size" == dword:* ]] && [ $((16#${size#dword:})) -gt 0 ] || fail "$mode: EstimatedSize is '$size'"
    # PATH: the folder after what was there, in the mode's own list only.
    local before after expected other other_before
    if [ "$env" = "$user_env" ]; then
        before=$user_before other="$machine_env" other_before=$machine_before
    else
        before=$machine_before other="$user_env" other_before=$user_before
    fi
    after=$(path_of "$env")
    if [ -z "$before" ]; then
        expected="    Path    REG_EXPAND_SZ    $folder"
    elif [[ "$before" == *"SZ    " ]]; then
        expected="$before$folder" # an empty value
    else
        expected="$before;$folder"
    fi
    [ "$after" = "$expected" ] || fail "$mode: PATH after the install is '$after', not '$expected'"
    [ "$(path_of "$other")" = "$other_before" ] || fail "$mode: the install changed $other"

    # The uninstaller runs from a copy of itself; wineserver -w waits for it.
    run_setup "$folder\\uninstall.exe" /S
    [ ! -e "$unix_folder" ] || fail "$mode: the silent uninstall left: $(ls -A "$unix_folder")"
    [ ! -e "$start_menu/$name.lnk" ] || fail "$mode: the silent uninstall left the Start-menu entry"
    [ ! -e "$sendto" ] || fail "$mode: the silent uninstall left the Send To entry"
    if wine_run reg query "$root\\$key" >/dev/null 2>&1; then
        fail "$mode: the silent uninstall left the uninstall entry"
    fi
    [ "$(path_of "$user_env")" = "$user_before" ] || fail "$mode: the user's PATH is '$(path_of "$user_env")', not '$user_before'"
    [ "$(path_of "$machine_env")" = "$machine_before" ] || fail "$mode: the machine's PATH is not as before"
    echo "$mode: installed and uninstalled; PATH as before"
}

# A run cut short may have left an install behind; its uninstaller goes first.
for root in HKLM HKCU; do
    left=$(value_of "$root\\$key" InstallLocation)
    if [ -n "$left" ]; then
        run_setup "$left\\uninstall.exe" /S || true
    fi
done

programs=$(unix 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs')
user_programs="$(unix "$(wine_run cmd /c echo %APPDATA% | tr -d '\r')")/Microsoft/Windows/Start Menu/Programs"
wine_run reg delete "$user_env" /v Path /f >/dev/null 2>&1 || true
# /D= must come last and unquoted, so the folder holds no blank.
install "" HKLM "$machine_env" "$programs" "/D=C:\\recjoin-installer-test"
install /CurrentUser HKCU "$user_env" "$user_programs"
# A user's PATH of odd shape, with an empty entry and a trailing separator.
wine_run reg add "$user_env" /v Path /t REG_EXPAND_SZ /d 'C:\before;;D:\x y;' /f >/dev/null
install /CurrentUser HKCU "$user_env" "$user_programs"
# An empty value stays; so does a plain REG_SZ one, as plain.
wine_run reg add "$user_env" /v Path /t REG_SZ /d '' /f >/dev/null
install /CurrentUser HKCU "$user_env" "$user_programs"
wine_run reg add "$user_env" /v Path /t REG_SZ /d 'C:\a;D:\b' /f >/dev/null
install /CurrentUser HKCU "$user_env" "$user_programs"

# Uninstalled while recjoin.exe runs: nothing is removed, and a silent
# uninstall run in place (as the copy it starts of itself runs) ends with a
# status that says so. Then, the program gone, the uninstall goes through.
run_setup "$setup" /S /CurrentUser
folder=$(value_of "HKCU\\$key" InstallLocation)
unix_folder=$(unix "$folder")
path_installed=$(path_of "$user_env")
"$wine" "$folder\\recjoin.exe" &
program=$!
# Running once its image is mapped.
for _ in $(seq 600); do
    grep -q 'recjoin\.exe' "/proc/$program/maps" 2>/dev/null && break
    sleep 0.1
done
grep -q 'recjoin\.exe' "/proc/$program/maps" || fail "recjoin.exe did not start"
status=0
wine_run "$folder\\uninstall.exe" /S "_?=$folder" || status=$?
[ "$status" -ne 0 ] || fail "the uninstall ended with status 0 while the program ran"
for file in recjoin.exe recjoin-cli.exe readme.txt uninstall.exe; do
    [ -f "$unix_folder/$file" ] || fail "the refused uninstall removed $file"
done
[ -f "$user_programs/$name.lnk" ] || fail "the refused uninstall removed the Start-menu entry"
[ -f "$sendto" ] || fail "the refused uninstall removed the Send To entry"
[ -n "$(value_of "HKCU\\$key" InstallLocation)" ] || fail "the refused uninstall removed the uninstall entry"
[ "$(path_of "$user_env")" = "$path_installed" ] || fail "the refused uninstall changed PATH"
echo "uninstall while running: refused with status $status, nothing removed"
# The program stopped with the server, the uninstall goes through.
wine_stop
wine_keep_server
run_setup "$folder\\uninstall.exe" /S
wait "$program" || true
[ ! -e "$unix_folder" ] || fail "the uninstall after the program ended left: $(ls -A "$unix_folder")"
[ "$(path_of "$user_env")" = '    Path    REG_SZ    C:\a;D:\b' ] || fail "PATH after the last uninstall is '$(path_of "$user_env")'"
wine_run reg delete "$user_env" /v Path /f >/dev/null
echo "zip and installer: all in place, then nothing left"
