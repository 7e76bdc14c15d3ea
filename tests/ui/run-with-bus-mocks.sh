#!/usr/bin/env bash
# Runs a test program on a private session bus and a private system bus, with
# python3-dbusmock standing in for the desktop portal on the first (an object
# whose methods the test adds) and for logind on the second, then stops them.
# With RECJOIN_SILENT_DESKTOP=1 the two names are held instead by clients
# that never read what comes to them, so no call to them is ever answered;
# with RECJOIN_SILENT_DESKTOP=daemons both buses are sockets that take every
# connection and never read from it, as a bus that has stopped answering,
# and with RECJOIN_SILENT_DESKTOP=authentication sockets that accept the
# authentication and then never answer.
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
}
trap stop EXIT

fifo=$(mktemp -u)
mkfifo "$fifo"
dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork --print-address=3 3>"$fifo" &
pids+=($!)
read -r address <"$fifo"
rm -f "$fifo"
export DBUS_SYSTEM_BUS_ADDRESS=$address

if [ "${RECJOIN_SILENT_DESKTOP:-}" = daemons ] || [ "${RECJOIN_SILENT_DESKTOP:-}" = authentication ]; then
    mode=silent
    [ "$RECJOIN_SILENT_DESKTOP" = daemons ] || mode=authentication
    sockets=$(mktemp -d)
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    "$python" "$(dirname "$0")/silent-bus.py" "$mode" "$sockets/session" "$sockets/system" >"$fifo" &
    pids+=($!)
    read -r _ <"$fifo"
    rm -f "$fifo"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$sockets/session DBUS_SYSTEM_BUS_ADDRESS=unix:path=$sockets/system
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

# The test waits for the mocks' names itself.
"$@"
