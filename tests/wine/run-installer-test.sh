#!/usr/bin/env bash
# Builds the Windows packages in the cross build tree and checks them under
# Wine: the zip holds the program, the command line and the read-me; a silent install puts the
# program, its Start-menu entry and its uninstall entry in place; a silent
# uninstall leaves nothing of them behind.
# Usage: run-installer-test.sh SOURCE_DIR BUILD_DIR PREFIX_DIR WERROR(0|1)
set -euo pipefail
source "$(dirname "$0")/cross-build.sh" "$@"
cross_build windows_packages
zip=$(ls "$build"/recjoin-*-win64.zip)
setup=$(ls "$build"/recjoin-*-setup.exe)
base=$(basename "$zip" .zip)

fail() {
    echo "FAILED: $*"
    exit 1
}
listing=$(cmake -E tar tf "$zip")
[ "$(sort <<<"$listing")" = "$(printf '%s\n' "$base/" "$base/readme.txt" "$base/recjoin-cli.exe" "$base/recjoin.exe" | sort)" ] ||
    fail "the zip holds: $listing"

source "$(dirname "$0")/wine-env.sh" "$prefix"
# /D= must come last and unquoted, so the folder holds no blank.
folder="C:\\recjoin-installer-test"
unix_folder="$WINEPREFIX/drive_c/recjoin-installer-test"
link="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/录像文件合并.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\recjoin'
rm -rf "$unix_folder"

wine_run "$setup" /S "/D=$folder"
for file in recjoin.exe recjoin-cli.exe readme.txt uninstall.exe; do
    [ -f "$unix_folder/$file" ] || fail "the silent install did not put $file in place"
done
cmp -s "$unix_folder/recjoin.exe" "$build/win32/recjoin.exe" || fail "the installed recjoin.exe differs"
cmp -s "$unix_folder/recjoin-cli.exe" "$build/cli/recjoin-cli.exe" || fail "the installed recjoin-cli.exe differs"
[ -f "$link" ] || fail "no Start-menu entry"
wine_run reg query "$key" /v UninstallString >/dev/null 2>&1 || fail "no uninstall entry"

# The uninstaller runs from a copy of itself; waiting for the server to go
# down waits for that copy too.
wine_run "$folder\\uninstall.exe" /S
[ ! -e "$unix_folder" ] || fail "the silent uninstall left: $(ls -A "$unix_folder")"
[ ! -e "$link" ] || fail "the silent uninstall left the Start-menu entry"
if wine_run reg query "$key" >/dev/null 2>&1; then
    fail "the silent uninstall left the uninstall entry"
fi
echo "zip, silent install and silent uninstall: all in place, then nothing left"
