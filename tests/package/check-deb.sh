#!/usr/bin/env bash
# Builds the release .deb, unpacks it with dpkg-deb -x into a temporary folder
# and checks its files, its desktop entry and its control fields.
# Usage: check-deb.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING=OFF -DRECJOIN_BUILD_BENCH=OFF
fi
rm -f "$build"/recjoin_*.deb
cmake --build "$build" --target package
debs=("$build"/recjoin_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one recjoin_*.deb in $build"; exit 1; }
deb=${debs[0]}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

passed=0
failed=0
check() { # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $what"
    fi
}
# Bytes Offset..Offset+Count-1 of a file, as unsigned decimals.
bytes() { od -An -tu1 -j"$2" -N"$3" "$1" | tr -s ' ' | sed 's/^ //;s/ $//'; }
field() { dpkg-deb -f "$deb" "$1"; }
# The first value of a key; no pipeline, so nothing can die of SIGPIPE.
entry_key() { awk -v key="$1=" 'index($0, key) == 1 { print substr($0, length(key) + 1); exit }' "$desktop"; }

check "package name" [ "$(field Package)" = recjoin ]
check "Depends names the Qt 6 widgets library" grep -q 'libqt6widgets6' <<<"$(field Depends)"
check "Depends names a CJK font" grep -qE 'fonts-(wqy|noto-cjk)' <<<"$(field Depends)"
check "Depends names Qt's translations" grep -qE '(^|, )qt6-translations-l10n(,|$| )' <<<"$(field Depends)"
# A person's or a team's name, then an address on a real domain.
maintainer=$(field Maintainer)
check "Maintainer is a name and an address" grep -qE '^[^<>@]*[[:alpha:]][^<>@]* <[^<>@ ]+@[^<>@ ]+\.[[:alpha:]]+>$' <<<"$maintainer"
check "Maintainer is no placeholder" bash -c '! grep -qiE "localhost|localdomain|invalid>|@example\.(com|org)" <<<"$1"' _ "$maintainer"
# dpkg and the package managers show the summary and every description line
# in 80 columns.
description=$(field Description)
check "description has a summary and an extended text" [ "$(wc -l <<<"$description")" -ge 2 ]
check "description lines fit 80 columns" bash -c '! LC_ALL=C.UTF-8 awk "length > 80 { bad = 1 } END { exit !bad }" <<<"$1"' _ "$description"

program="$root/usr/bin/recjoin"
check "program installed and executable" [ -x "$program" ]
check "program is an ELF executable" [ "$(bytes "$program" 0 4)" = "127 69 76 70" ]
check "program finds all its libraries" bash -c "libs=\$(ldd '$program') && ! grep -q 'not found' <<<\"\$libs\""
cli="$root/usr/bin/recjoin-cli"
check "recjoin-cli installed and runs" bash -c '[ -x "$1" ] && "$1" --version | grep -q "^recjoin-cli "' _ "$cli"
cli_man="$root/usr/share/man/man1/recjoin-cli.1.gz"
check "manual page recjoin-cli(1) installed" bash -c 'gzip -dc "$1" | grep -q "^recjoin-cli \\\\- "' _ "$cli_man"

desktop="$root/usr/share/applications/recjoin.desktop"
check "desktop entry installed" [ -f "$desktop" ]
if [ -f "$desktop" ]; then
    # Some of its errors still exit 0: any message at all counts against the entry.
    validate() {
        local report
        report=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$report" ] || { echo "$report"; false; }
    }
    check "desktop-file-validate accepts the entry without a message" validate
    # A CJK character is three UTF-8 bytes, the first of them 0xE4..0xE9.
    cjk=$'[\xe4-\xe9][\x80-\xbf][\x80-\xbf]'
    check "Chinese name" env LC_ALL=C grep -q "^Name=.*$cjk" "$desktop"
    check "Chinese comment" env LC_ALL=C grep -q "^Comment=.*$cjk" "$desktop"
    check "category AudioVideo" grep -qE '^Categories=(.*;)?AudioVideo;' "$desktop"
    check "Exec names the installed program" [ -x "$root/usr/bin/$(entry_key Exec | cut -d' ' -f1)" ]
    icon=$(entry_key Icon)
    for size in 16 24 32 48 64 128 256; do
        png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
        check "${size}x$size icon installed under the entry's Icon name" [ -f "$png" ]
        [ -f "$png" ] || continue
        check "$size px icon is a PNG" [ "$(bytes "$png" 0 8)" = "137 80 78 71 13 10 26 10" ]
        read -r w3 w2 w1 w0 h3 h2 h1 h0 <<<"$(bytes "$png" 16 8)"
        check "$size px icon is $size x $size" \
            [ $(((w3 << 24) | (w2 << 16) | (w1 << 8) | w0))x$(((h3 << 24) | (h2 << 16) | (h1 << 8) | h0)) = "${size}x$size" ]
        # Colour type 6 has an alpha channel; a palette (3) is transparent
        # only through a tRNS chunk.
        read -r depth type <<<"$(bytes "$png" 24 2)"
        check "$size px icon has a transparent background" \
            bash -c '[ "$1" -eq 6 ] || { [ "$1" -eq 3 ] && grep -q tRNS "$2"; }' _ "$type" "$png"
        if [ "$size" -eq 32 ]; then
            # Bit depth 4 or less with a palette: 16 colours at most.
            check "32 px icon has 16 colours" test "$depth" -le 4 -a "$type" -eq 3
        fi
    done
    svg="$root/usr/share/icons/hicolor/scalable/apps/$icon.svg"
    check "scalable icon installed under the entry's Icon name" [ -f "$svg" ]
    if [ -f "$svg" ]; then
        check "scalable icon is SVG" grep -q '<svg' "$svg"
    fi
fi

doc="$root/usr/share/doc/recjoin"
check "copyright file in machine-readable form" grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright"
check "changelog names this version" \
    bash -c '[ "$(gzip -dc "$1" | head -n1 | cut -d" " -f2)" = "($2)" ]' _ "$doc/changelog.gz" "$(field Version)"
man="$root/usr/share/man/man1/recjoin.1.gz"
check "manual page recjoin(1) installed" [ -f "$man" ]
if [ -f "$man" ]; then
    # groff's own warnings count against the page, as lintian's do.
    render() {
        local out
        out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$man" 2>&1 >/dev/null) &&
            [ -z "$out" ] || { echo "$out"; false; }
    }
    check "manual page renders without a warning" render
    check "manual page names the program" bash -c 'gzip -dc "$1" | grep -q "^recjoin \\\\- "' _ "$man"
fi

# Errors and warnings both fail; what lintian only notes (I: and pedantic
# tags) is printed for the record.
lint() {
    local report status=0
    report=$(lintian --fail-on error,warning --display-level '>=info' "$deb" 2>&1) || status=$?
    [ -n "$report" ] && echo "$report"
    return "$status"
}
check "lintian reports no error and no warning" lint

echo "checked $(basename "$deb")"
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
