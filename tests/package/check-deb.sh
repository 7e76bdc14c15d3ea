#!/usr/bin/env bash
# Unpacks the release .deb that `make test-deb` built with dpkg-deb -x into a
# temporary folder and checks its files, its desktop entry and its control
# fields.
# Usage: check-deb.sh SOURCE_DIR RELEASE_TREE
set -euo pipefail
src=$1
build=$2

debs=("$build"/recjoin_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] ||
    { echo "FAILED: expected one recjoin_*.deb in $build: \`make test-deb\` builds it"; exit 1; }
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
# No check below ends a pipeline early: a grep -q that exits on its first
# match can kill the writer with SIGPIPE, which pipefail would count as the
# check's answer. Texts are captured whole first, then asked.
# True when Text has a line matching the regular expression Match that
# does not match Except.
has_line_except() { # has_line_except TEXT MATCH EXCEPT
    awk -v match_re="$2" -v except_re="$3" '$0 ~ match_re && $0 !~ except_re { found = 1 } END { exit !found }' <<<"$1"
}
# True when the gzip-compressed File holds a line matching the regular
# expression Match, read byte by byte (the C locale).
gz_has_line() { # gz_has_line FILE MATCH
    local text
    text=$(gzip -dc "$1") && LC_ALL=C grep -qE -- "$2" <<<"$text"
}
# The first value of a key; no pipeline, so nothing can die of SIGPIPE.
entry_key() { awk -v key="$1=" 'index($0, key) == 1 { print substr($0, length(key) + 1); exit }' "$desktop"; }
# A CJK character is three UTF-8 bytes, the first of them 0xE4..0xE9.
cjk=$'[\xe4-\xe9][\x80-\xbf][\x80-\xbf]'

check "package name" [ "$(field Package)" = recjoin ]
check "Depends names the Qt 6 widgets library" grep -q 'libqt6widgets6' <<<"$(field Depends)"
# The desktop's buses are reached through libdbus itself (desktop_bus.h).
check "Depends names libdbus" grep -qE '(^|, )libdbus-1-3( |,|$)' <<<"$(field Depends)"
check "Depends names a CJK font" grep -qE 'fonts-(wqy|noto-cjk)' <<<"$(field Depends)"
check "Depends names Qt's translations" grep -qE '(^|, )qt6-translations-l10n(,|$| )' <<<"$(field Depends)"
check "Recommends Qt's Wayland plugin" grep -qE '(^|, )qt6-wayland(,|$| )' <<<"$(field Recommends)"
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
# Built with the hardening flags: lintian takes the window's lack of a
# checked call on trust (an override says why), so the fortified calls are
# looked for here in both programs; PIE, full RELRO and bind-now are
# lintian's to check.
fortified() {
    local symbols
    symbols=$(nm -D --undefined-only "$1") && grep -qE ' __[a-z0-9_]+_(chk|2)(@|$)' <<<"$symbols"
}
check "recjoin calls fortified functions" fortified "$program"
cli="$root/usr/bin/recjoin-cli"
check "recjoin-cli calls fortified functions" fortified "$cli"
runs_as() { # runs_as PROGRAM FIRST-WORD: PROGRAM --version starts with FIRST-WORD
    local version
    [ -x "$1" ] && version=$("$1" --version) && [[ $version == "$2 "* ]]
}
check "recjoin-cli installed and runs" runs_as "$cli" recjoin-cli
cli_man="$root/usr/share/man/man1/recjoin-cli.1.gz"
check "manual page recjoin-cli(1) installed" gz_has_line "$cli_man" '^recjoin-cli \\- '

desktop="$root/usr/share/applications/recjoin.desktop"
check "desktop entry installed" [ -f "$desktop" ]
if [ -f "$desktop" ]; then
    # Some of its errors still exit 0: any message at all counts against the entry.
    validate() {
        local report
        report=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$report" ] || { echo "$report"; false; }
    }
    check "desktop-file-validate accepts the entry without a message" validate
    # English for every desktop, Chinese where the locale asks for it.
    for key in Name GenericName Comment Keywords; do
        check "English $key" env LC_ALL=C grep -qE "^$key=[[:alpha:]][ -~]*\$" "$desktop"
        check "Chinese $key[zh_CN]" env LC_ALL=C grep -q "^$key\\[zh_CN\\]=.*$cjk" "$desktop"
    done
    check "category AudioVideo" grep -qE '^Categories=(.*;)?AudioVideo;' "$desktop"
    check "Exec names the installed program" [ -x "$root/usr/bin/$(entry_key Exec | cut -d' ' -f1)" ]
    check "Exec takes the opened files" [ "$(entry_key Exec | cut -d' ' -f2-)" = %F ]
    check "MimeType declares MP4 video" grep -qE '^MimeType=(.*;)?video/mp4;' "$desktop"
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

metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
check "one AppStream metainfo file installed" [ ${#metainfo[@]} -eq 1 -a -f "${metainfo[0]}" ]
if [ -f "${metainfo[0]}" ]; then
    # The project has no homepage to name; newer appstreamcli (Debian 13)
    # warns of that alone, and every other warning or error still fails.
    appstream() {
        local report
        report=$(appstreamcli validate --no-net "${metainfo[0]}" 2>&1) && return 0
        if has_line_except "$report" '^[EW]: ' ': url-homepage-missing$'; then
            echo "$report"
            return 1
        fi
        grep -qE '^W: .*: url-homepage-missing$' <<<"$report" || { echo "$report"; false; }
    }
    check "appstreamcli validate --no-net accepts the metainfo" appstream
    check "metainfo launches the desktop entry" \
        grep -q '<launchable type="desktop-id">recjoin.desktop</launchable>' "${metainfo[0]}"
    check "metainfo gives the MIT licence" grep -q '<project_license>MIT</project_license>' "${metainfo[0]}"
    check "metainfo has a Chinese summary" env LC_ALL=C grep -q "<summary xml:lang=\"zh-CN\">.*$cjk" "${metainfo[0]}"
fi

doc="$root/usr/share/doc/recjoin"
check "copyright file in machine-readable form" grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright"
# The MIT licence by Debian's name for it, its text word for word the
# source's LICENSE.
licence_words() { sed -n '/^Permission is hereby granted/,$p' | tr -s ' \n' '  ' | sed 's/ *$//'; }
check "copyright file gives the MIT (Expat) licence" bash -c '
    grep -q "^License: Expat$" "$1" && grep -q "^Copyright: .* The recjoin developers$" "$1"' _ "$doc/copyright"
check "copyright file has the text of LICENSE" [ "$(sed -n '/^License: Expat$/,$p' "$doc/copyright" |
    sed 's/^ //; s/^\.$//' | licence_words)" = "$(licence_words <"$src/LICENSE")" ]
check "changelog names this version" \
    bash -c 'log=$(gzip -dc "$1") && read -r _ version _ <<<"$log" && [ "$version" = "($2)" ]' _ "$doc/changelog.gz" "$(field Version)"
# groff's own warnings count against a page, as lintian's do (its
# manual-page checks run with the package's below); the Chinese pages too,
# in a locale that is not Chinese. man --warnings renders as man does,
# groff -ww -z with every warning groff has.
render() {
    local out
    out=$({
        LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$1" 2>&1 >/dev/null
        gzip -dc "$1" | LC_ALL=C.UTF-8 groff -man -K utf8 -Tutf8 -ww -z 2>&1
    }) && [ -z "$out" ] || { echo "$out"; false; }
}
# The font-alternating macros (.BR, .IR, ...) join their arguments without a
# space: two plain words in a row there run together in the rendered page.
no_glued_words() {
    local text
    text=$(gzip -dc "$1") && ! awk -v page="${1##*/}" '
        /^\.(BR|RB|IR|RI|BI|IB)[ \t]/ {
            glued = 0
            for (i = 2; i < NF; i++)
                if ($i ~ /^[[:alpha:]][[:alpha:],.;:]*$/ && $(i + 1) ~ /^[[:alpha:]][[:alpha:],.;:]*$/)
                    glued = 1
            if (glued) { print page ":" FNR ": " $0; found = 1 }
        }
        END { exit !found }' <<<"$text"
}
for page in man1/recjoin man1/recjoin-cli zh_CN/man1/recjoin zh_CN/man1/recjoin-cli; do
    man="$root/usr/share/man/$page.1.gz"
    name=$(basename "$page")
    check "manual page $page(1) installed" [ -f "$man" ]
    [ -f "$man" ] || continue
    check "manual page $page(1) renders without a warning" render "$man"
    check "manual page $page(1) runs no words together" no_glued_words "$man"
    check "manual page $page(1) names the program" gz_has_line "$man" "^$name \\\\- "
done
for page in recjoin recjoin-cli; do
    check "manual page zh_CN/man1/$page(1) is in Chinese" \
        gz_has_line "$root/usr/share/man/zh_CN/man1/$page.1.gz" "^\.SH $cjk"
done

# Errors and warnings both fail; what lintian only notes (I: and pedantic
# tags) is printed for the record, except that no hardening tag may be
# among them: the binaries are built with Debian's hardening flags.
lint_report=$(mktemp)
# Newer lintian (Debian 13) reports appstreamcli's warning that no homepage
# is named as a failed validation; the metainfo check above lets only that
# warning through, and so does this one.
lint() {
    local status=0
    lintian --fail-on error -I --pedantic "$deb" >"$lint_report" 2>&1 || status=$?
    [ -s "$lint_report" ] && cat "$lint_report"
    [ "$status" = 0 ] || return "$status"
    ! has_line_except "$(<"$lint_report")" '^W: ' ': appstream-metadata-validation-failed '
}
check "lintian reports no error and no warning" lint
check "lintian -I --pedantic shows no hardening tag" bash -c '! grep -E "^[A-Z]: [^ ]+: hardening-" "$1"' _ "$lint_report"
rm -f "$lint_report"

echo "checked $(basename "$deb")"
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
