#!/usr/bin/env bash
# Runs a test program on a private session bus and a private system bus, with
# python3-dbusmock standing in for the desktop portal on the first (an object
# whose methods the test adds) and for logind on the second, then stops them
# and every process the program left behind.
# With RECJOIN_SILENT_DESKTOP=1 the two names are held instead by clients
# that never read what comes to them, so no call to them is ever answered.
# With RECJOIN_SESSION_BUS or RECJOIN_SYSTEM_BUS set, that bus is given the
# address of a stand-in instead (no mocks then):
#   silent, authentication, noreply, hello, first  a stand-in of silent-bus.py
#   tcp          a silent stand-in on a TCP port
#   path-path    unix:path=SILENT,path=/nonexistent
#   path-runtime unix:path=SILENT,runtime=yes, with a runtime folder of no bus
#   unixexec     a program that never speaks, started by the client
#   real         the private bus (for the other bus set)
# With RECJOIN_ACCESSIBILITY_BUS set to one of these forms, the accessibility
# bus's service on the session bus (accessibility-bus.py) names that bus.
# Usage: run-with-bus-mocks.sh PROGRAM [ARGS...]
set -euo pipefail

if [ "${RECJOIN_IN_BUS_SESSION:-}" != 1 ]; then
    RECJOIN_IN_BUS_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi

# Debian's python3-dbusmock is for Debian's own interpreter, whatever python3
# comes first on the PATH.
python=/usr/bin/python3
pids=()
stop() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    [ -z "${sockets:-}" ] || rm -rf "$sockets"
}
trap stop EXIT

fifo=$(mktemp -u)
mkfifo "$fifo"
dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork --print-address=3 3>"$fifo" &
pids+=($!)
read -r address <"$fifo"
rm -f "$fifo"
export DBUS_SYSTEM_BUS_ADDRESS=$address

# stand_in FORM REAL: sets address to that of a stand-in bus of FORM (REAL
# for "real").
stand_in() {
    local mode=$1 where="" socket fifo
    case $1 in
    real) address=$2; return ;;
    unixexec) address="unixexec:path=/bin/sleep,argv0=sleep,argv1=60"; return ;;
    tcp) mode=silent where=tcp ;;
    path-path | path-runtime) mode=silent ;;
    esac
    socket=$(mktemp -u -p "$sockets")
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    "$python" "$(dirname "$0")/silent-bus.py" "$mode" "${where:-$socket}" >"$fifo" &
    pids+=($!)
    read -r address <"$fifo"
    rm -f "$fifo"
    case $1 in
    path-path) address="unix:path=$socket,path=/nonexistent" ;;
    path-runtime) address="unix:path=$socket,runtime=yes" ;;
    esac
}

if [ -n "${RECJOIN_SESSION_BUS:-}${RECJOIN_SYSTEM_BUS:-}${RECJOIN_ACCESSIBILITY_BUS:-}" ]; then
    sockets=$(mktemp -d)
    # A runtime folder of the user's own, with no bus in it.
    export XDG_RUNTIME_DIR=$sockets/runtime
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
    stand_in "${RECJOIN_SESSION_BUS:-real}" "$DBUS_SESSION_BUS_ADDRESS"
    session=$address
    stand_in "${RECJOIN_SYSTEM_BUS:-real}" "$DBUS_SYSTEM_BUS_ADDRESS"
    system=$address
    if [ -n "${RECJOIN_ACCESSIBILITY_BUS:-}" ]; then
        stand_in "$RECJOIN_ACCESSIBILITY_BUS" "$DBUS_SESSION_BUS_ADDRESS"
        fifo=$(mktemp -u)
        mkfifo "$fifo"
        DBUS_SESSION_BUS_ADDRESS=$session "$python" "$(dirname "$0")/accessibility-bus.py" "$address" >"$fifo" &
        pids+=($!)
        read -r _ <"$fifo"
        rm -f "$fifo"
    fi
    export DBUS_SESSION_BUS_ADDRESS=$session DBUS_SYSTEM_BUS_ADDRESS=$system
elif [ "${RECJOIN_SILENT_DESKTOP:-}" = 1 ]; then
    # silent BUS NAME: owns NAME on the system or session bus, never dispatching.
    silent() {
        "$python" -c '
import dbus, signal, sys
bus = dbus.SystemBus() if sys.argv[1] == "system" else dbus.SessionBus()
bus.request_name(sys.argv[2], dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
signal.pause()' "$@" &
        pids+=($!)
    }
    silent system org.freedesktop.login1
    silent session org.freedesktop.portal.Desktop
else
    "$python" -m dbusmock --system --template logind >/dev/null 2>&1 &
    pids+=($!)
    "$python" -m dbusmock org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
        org.freedesktop.portal.Inhibit >/dev/null 2>&1 &
    pids+=($!)
fi

# The test waits for the mocks' names itself. In a process group of its
# own, so that what it leaves (a bus client's helper, a stand-in's program)
# ends with it.
setsid "$@" &
program=$!
status=0
wait "$program" || status=$?
kill -- -"$program" 2>/dev/null || true
exit "$status"
