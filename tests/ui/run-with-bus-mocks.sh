#!/usr/bin/env bash
# Runs a test program on a private session bus and a private system bus, with
# python3-dbusmock standing in for the desktop portal on the first (an object
# whose methods the test adds) and for logind on the second, then stops them.
# With RECJOIN_SILENT_DESKTOP=1 the two names are held instead by clients
# that never read what comes to them, so no call to them is ever answered;
# with RECJOIN_SILENT_DESKTOP=daemons both buses are sockets that take every
# connection and never read from it, as a bus that has stopped answering.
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

if [ "${RECJOIN_SILENT_DESKTOP:-}" = daemons ]; then
    sockets=$(mktemp -d)
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    "$python" -c '
import select, socket, sys
servers = []
for path in sys.argv[1:]:
    server = socket.socket(socket.AF_UNIX)
    server.bind(path)
    server.listen(16)
    servers.append(server)
print("ready", flush=True)
held = []
while True:
    for server in select.select(servers, [], [])[0]:
        held.append(server.accept()[0])' "$sockets/session" "$sockets/system" >"$fifo" &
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
