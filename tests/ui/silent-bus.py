# Stand-in buses that take every connection and fail their clients one way:
#   silent          nothing is ever read
#   authentication  the authentication is accepted, then nothing more is said
#   noreply         each call is met by a message that is no reply to it
#   hello           Hello is answered, then nothing more
#   first           the first connection is served as a bus with no other
#                   client (Hello, the bus's own questions, an error for
#                   the rest); every later one is never read
# Each SOCKET is a path, or "tcp" for a port of 127.0.0.1. Prints the
# buses' addresses on one line once every socket listens.
# Usage: silent-bus.py MODE SOCKET...
import select
import socket
import struct
import sys

mode = sys.argv[1]
servers = []
addresses = []
for where in sys.argv[2:]:
    if where == "tcp":
        server = socket.socket(socket.AF_INET)
        server.bind(("127.0.0.1", 0))
        addresses.append("tcp:host=127.0.0.1,port=%d" % server.getsockname()[1])
    else:
        server = socket.socket(socket.AF_UNIX)
        server.bind(where)
        addresses.append("unix:path=" + where)
    server.listen(16)
    servers.append(server)
print(" ".join(addresses), flush=True)


def pad(data, size):
    data += b"\0" * (-len(data) % size)


def message(kind, serial, fields, signature="", body=b""):
    """A little-endian message of kind with header fields (code, type, value)."""
    if signature:
        fields = fields + [(8, "g", signature)]
    array = bytearray()
    for code, type_, value in fields:
        pad(array, 8)
        array += bytes([code, 1]) + type_.encode() + b"\0"
        if type_ in "so":
            array += struct.pack("<I", len(value)) + value.encode() + b"\0"
        elif type_ == "g":
            array += bytes([len(value)]) + value.encode() + b"\0"
        else:  # u
            array += struct.pack("<I", value)
    data = bytearray(b"l" + bytes([kind, 1, 1]) + struct.pack("<III", len(body), serial, len(array)))
    data += array
    pad(data, 8)
    return bytes(data) + body


def string(text):
    return struct.pack("<I", len(text)) + text.encode() + b"\0"


def parse(data):
    """(length, type, serial, member) of the first whole message, or None."""
    if len(data) < 16:
        return None
    order = "<" if data[:1] == b"l" else ">"
    body, serial, length = struct.unpack(order + "III", data[4:16])
    total = 16 + length + (-(16 + length) % 8) + body
    if len(data) < total:
        return None
    member, at = None, 16
    while at < 16 + length:
        at += -at % 8
        code, size = data[at], data[at + 1]
        type_ = data[at + 2 : at + 2 + size].decode()
        at += 3 + size
        if type_ in ("s", "o"):
            at += -at % 4
            count = struct.unpack(order + "I", data[at : at + 4])[0]
            value = data[at + 4 : at + 4 + count].decode()
            at += 5 + count
        elif type_ == "g":
            value = data[at + 1 : at + 1 + data[at]].decode()
            at += 2 + data[at]
        else:
            at += -at % 4
            value = None
            at += 4
        if code == 3:
            member = value
    return total, data[1], serial, member


class Client:
    count = 0

    def __init__(self, connection):
        Client.count += 1
        self.connection = connection
        self.name = ":1.%d" % Client.count
        self.data = b""
        self.authenticated = False
        self.serial = 0
        self.served = mode != "first" or Client.count == 1

    def send(self, kind, fields, signature="", body=b""):
        self.serial += 1
        self.connection.sendall(message(kind, self.serial, fields, signature, body))

    def reply(self, serial, signature="", body=b""):
        fields = [(5, "u", serial), (6, "s", self.name), (7, "s", "org.freedesktop.DBus")]
        self.send(2, fields, signature, body)

    def answer(self, serial, member):
        if mode == "noreply":
            fields = [(1, "o", "/org/freedesktop/DBus"), (2, "s", "org.freedesktop.DBus"), (3, "s", "Noise")]
            self.send(4, fields)
        elif member == "Hello" and mode in ("hello", "first"):
            self.reply(serial, "s", string(self.name))
        elif mode == "first" and member == "NameHasOwner":
            self.reply(serial, "b", struct.pack("<I", 0))
        elif mode == "first":
            fields = [(4, "s", "org.freedesktop.DBus.Error.UnknownMethod"), (5, "u", serial),
                      (6, "s", self.name), (7, "s", "org.freedesktop.DBus")]
            self.send(3, fields)

    def hear(self, data):
        self.data += data
        while not self.authenticated and b"\r\n" in self.data:
            line, self.data = self.data.split(b"\r\n", 1)
            line = line.lstrip(b"\0")
            if line.startswith(b"AUTH"):
                self.connection.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
            elif line.startswith(b"NEGOTIATE_UNIX_FD"):
                self.connection.sendall(b"AGREE_UNIX_FD\r\n")
            elif line.startswith(b"BEGIN"):
                self.authenticated = True
        while self.authenticated:
            whole = parse(self.data)
            if whole is None:
                break
            length, kind, serial, member = whole
            self.data = self.data[length:]
            if kind == 1 and mode != "authentication":
                self.answer(serial, member)


held = []
clients = {}  # read from: a client being answered
while True:
    for ready in select.select(servers + list(clients), [], [])[0]:
        if ready in servers:
            connection = ready.accept()[0]
            held.append(connection)
            client = Client(connection)
            if mode != "silent" and client.served:
                clients[connection] = client
            continue
        data = ready.recv(65536)
        if not data:
            del clients[ready]
        else:
            clients[ready].hear(data)
