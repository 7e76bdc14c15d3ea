# Sourced by the scripts here: a private 64-bit Wine prefix at $1 with no
# display and no messages, created on first use. Sets $wine and $wineserver.
# Windows are made by Wine's null driver, so GUI programs run without any X
# display; the fonts the Chinese texts ask for are mapped to one installed.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

export WINEPREFIX="$1"
export WINEARCH=win64
export WINEDEBUG=-all
# Wine maps Unix file names through the locale's charset; a bare C locale
# would make every name outside ASCII unreachable.
export LC_ALL=C.UTF-8
# No Mono or Gecko installer prompts while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
export HOME="${HOME:-$1}"
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating the prefix $WINEPREFIX"
    "$wine" wineboot --init
    "$wineserver" -w
fi
if [ ! -f "$WINEPREFIX/recjoin-settings-1" ]; then
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
    for face in SimSun "Microsoft YaHei" "Microsoft YaHei UI"; do
        "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "WenQuanYi Micro Hei" /f >/dev/null
    done
    "$wineserver" -w
    touch "$WINEPREFIX/recjoin-settings-1"
fi
