# Sourced by the scripts here: a private Wine prefix at $1 with no display
# and no messages, created on first use: 64-bit, or 32-bit on a 32-bit x86
# system, whose Wine makes no other. Sets $wine and $wineserver,
# and defines wine_run, wine_wait, wine_keep_server and wine_stop.
# Windows are made by Wine's null driver, so GUI programs run without any X
# display; the fonts the Chinese texts ask for are mapped to one installed.
case $(uname -m) in
i?86) wine=/usr/lib/wine/wine WINEARCH=win32 ;;
*) wine=/usr/lib/wine/wine64 WINEARCH=win64 ;;
esac
[ -x "$wine" ] || wine=$(command -v "${wine##*/}" || command -v wine)
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

export WINEPREFIX="$1"
export WINEARCH
export WINEDEBUG=-all
# Wine maps Unix file names through the locale's charset; a bare C locale
# would make every name outside ASCII unreachable.
export LC_ALL=C.UTF-8
# No Mono or Gecko installer prompts while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
export HOME="${HOME:-$1}"
unset DISPLAY WAYLAND_DISPLAY

# A program started just as the prefix's server goes down can lose its
# connection before it runs ("wine client error:0: recvmsg: Connection reset
# by peer", seen on Wine 10), so no program here starts while one may: each
# waits for the last one's server to be gone, or all run under one server
# kept up until the script stops it.
wine_server_kept=0

# wine_wait: waits until the prefix's server has gone down, and with it every
# program of the prefix. Its status only says how the server went, which is
# no program's result.
wine_wait() {
    "$wineserver" -w || true
}

# wine_run PROGRAM [ARGUMENTS...]: runs a Windows program under Wine and
# returns the program's own exit status; with no kept server, once the
# server the program started has gone down.
wine_run() {
    local status=0
    "$wine" "$@" || status=$?
    [ "$wine_server_kept" = 1 ] || wine_wait
    return "$status"
}

# wine_keep_server: starts a server that stays up until wine_stop, so that
# programs run back to back neither wait for one to go down nor start their
# own. The caller stops it on every exit. (Debian's wineserver script puts
# -p0 before its arguments; the later -p wins.)
wine_keep_server() {
    "$wineserver" -p
    wine_server_kept=1
}

# wine_stop: stops the server and whatever still runs under it, and waits
# until it is gone.
wine_stop() {
    "$wineserver" -k 2>/dev/null || true
    wine_wait
    wine_server_kept=0
}

# wine_programs_wait: waits, the server kept up, until no program of the
# prefix runs but Wine's own (those in C:\windows), so that a program that
# ends by starting a copy of itself, as an uninstaller does, is waited for
# whole. A copy started while one look through /proc ran, by a program that
# ended before that look reached it, is seen by the next look: so none is
# taken for none running until two looks in a row find none. Fails after
# five minutes.
wine_programs_wait() {
    local proc command environment entry busy idle=0
    for _ in $(seq 3000); do
        busy=0
        for proc in /proc/[0-9]*; do
            # Wine shows a started program's Windows path as its command
            # line, and the loader's until then.
            IFS= read -r -d '' command 2>/dev/null <"$proc/cmdline" || continue
            case "${command,,}" in
            c:\\windows\\*) continue ;;
            [a-z]:\\* | */wine | */wine64 | */wine-preloader | */wine64-preloader) ;;
            *) continue ;;
            esac
            mapfile -d '' -t environment 2>/dev/null <"$proc/environ" || continue
            for entry in "${environment[@]}"; do
                [ "$entry" != "WINEPREFIX=$WINEPREFIX" ] || busy=1
            done
            [ "$busy" = 0 ] || break
        done
        if [ "$busy" = 1 ]; then
            idle=0
        else
            idle=$((idle + 1))
            [ "$idle" -lt 2 ] || return 0
        fi
        sleep 0.1
    done
    echo "wine: a program of $WINEPREFIX still runs after five minutes" >&2
    return 1
}

# wine_make_prefix: makes the prefix $WINEPREFIX where it is not made yet.
wine_make_prefix() {
    # A server kept by a run that was killed would never go down by itself.
    wine_stop
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "wine: creating the prefix $WINEPREFIX"
        wine_run wineboot --init
    fi
    if [ ! -f "$WINEPREFIX/recjoin-settings-1" ]; then
        wine_keep_server
        wine_run reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
        for face in SimSun "Microsoft YaHei" "Microsoft YaHei UI"; do
            wine_run reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "WenQuanYi Micro Hei" /f >/dev/null
        done
        wine_stop
        touch "$WINEPREFIX/recjoin-settings-1"
    fi
}

# With RECJOIN_WINE_TEMPLATE set (tests that run side by side, each in a
# prefix of its own), the prefix is made once there, by the first test to
# need it, and copied: files hard-linked, as Wine adds and removes files
# but rewrites only the registry, which is copied whole.
if [ -n "${RECJOIN_WINE_TEMPLATE:-}" ] && [ ! -f "$WINEPREFIX/recjoin-settings-1" ]; then
    (
        flock 9
        WINEPREFIX=$RECJOIN_WINE_TEMPLATE
        wine_make_prefix
    ) 9>"$RECJOIN_WINE_TEMPLATE.lock"
    rm -rf --one-file-system "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    cp -al "$RECJOIN_WINE_TEMPLATE" "$WINEPREFIX"
    for file in "$WINEPREFIX"/*.reg "$WINEPREFIX"/.update-timestamp; do
        if [ -f "$file" ]; then
            cp --remove-destination "$RECJOIN_WINE_TEMPLATE/${file##*/}" "$file"
        fi
    done
fi
wine_make_prefix

# wine_runs_x86 PROBE: true when this Wine runs 32-bit Windows programs,
# tried on PROBE, an x86 recjoin-cli.exe, which must print its usage: a
# Wine without 32-bit support may start one, do nothing and report success.
# Sets $wine32 to the loader, or else $wine32_why to what went wrong.
wine_runs_x86() {
    wine32=/usr/lib/wine/wine
    [ -x "$wine32" ] || wine32=$(command -v wine || true)
    wine32_why="no 32-bit Wine loader is installed"
    [ -n "$wine32" ] || return 1
    local usage
    usage=$("$wine32" "$1" --help 2>/dev/null | tr -d '\r' || true)
    # The server the probe started is gone before anything else starts.
    [ "$wine_server_kept" = 1 ] || wine_wait
    wine32_why="$wine32 started the x86 recjoin-cli.exe, which printed nothing"
    [[ "$usage" == *"recjoin-cli -o"* ]]
}
