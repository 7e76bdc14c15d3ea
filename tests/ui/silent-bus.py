# Stand-in buses that take every connection and never answer: with "silent"
# nothing is ever read; with "authentication" each client's authentication
# is accepted and then nothing more is said, its Hello left unanswered.
# Prints "ready" once every socket listens.
# Usage: silent-bus.py silent|authentication SOCKET...
import select
import socket
import sys

mode = sys.argv[1]
servers = []
for path in sys.argv[2:]:
    server = socket.socket(socket.AF_UNIX)
    server.bind(path)
    server.listen(16)
    servers.append(server)
print("ready", flush=True)

held = []
heard = {}  # a client still to be answered: what it said so far
while True:
    for ready in select.select(servers + list(heard), [], [])[0]:
        if ready in servers:
            client = ready.accept()[0]
            held.append(client)
            if mode == "authentication":
                heard[client] = b""
            continue
        data = ready.recv(4096)
        heard[ready] += data
        if not data or b"\r\n" in heard[ready]:
            del heard[ready]
            if data:
                ready.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
