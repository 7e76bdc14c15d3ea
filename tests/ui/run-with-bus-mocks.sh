#!/usr/bin/env bash
# Runs a test program on a private session bus and a private system bus, with
# python3-dbusmock standing in for the desktop portal on the first (an object
# whose methods the test adds) and for logind on the second, then stops them.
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

"$python" -m dbusmock --system --template logind >/dev/null 2>&1 &
pids+=($!)
"$python" -m dbusmock org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
    org.freedesktop.portal.Inhibit >/dev/null 2>&1 &
pids+=($!)

# The test waits for the mocks' names itself.
"$@"
