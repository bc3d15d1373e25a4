"""Raw clients of the activity socket, for the end-to-end script: each case connects,
writes what a misbehaving or careful client would, and prints what came back (the reply
bytes as a Python literal) or "ok" when the case's own check passed.

    activity_client.py SOCKET CASE
"""
import socket
import sys
import time


def connect(path):
    client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    client.connect(path)
    return client


def read_to_end(client, limit=30.0):
    client.settimeout(limit)
    received = b""
    while True:
        try:
            chunk = client.recv(4096)
        except ConnectionResetError:
            return received
        if not chunk:
            return received
        received += chunk


def nothing_within(client, seconds):
    """True when no byte (and no end) arrives within the time."""
    client.settimeout(seconds)
    try:
        return client.recv(1, socket.MSG_PEEK) is None
    except socket.timeout:
        return True


def start_line(name):
    return ('{"action":"start","id":"%s"}' % name).encode()


def main():
    path, case = sys.argv[1], sys.argv[2]
    if case == "limit":
        client = connect(path)
        client.sendall(b"x" * 4096)
        if not nothing_within(client, 0.5):
            print("answered at 4096 bytes")
            return
        client.sendall(b"x")
        print(repr(read_to_end(client)))
    elif case == "split":
        client = connect(path)
        line = start_line("split")
        client.sendall(line[:10])
        if not nothing_within(client, 0.3):
            print("answered before the newline")
            return
        client.sendall(line[10:] + b"\n")
        print(repr(read_to_end(client)))
    elif case == "two-lines":
        client = connect(path)
        client.sendall(start_line("first-line") + b"\n" + start_line("second-line") + b"\n")
        print(repr(read_to_end(client)))
    elif case == "not-utf8":
        client = connect(path)
        client.sendall(b'{"action":"start","id":"\xff\xfe"}\n')
        print(repr(read_to_end(client)))
    elif case == "not-json":
        client = connect(path)
        client.sendall(b"[1]\n")
        print(repr(read_to_end(client)))
    elif case == "half-closed":
        client = connect(path)
        client.sendall(start_line("half"))
        client.shutdown(socket.SHUT_WR)
        print(repr(read_to_end(client)))
    elif case == "silent":
        started = time.monotonic()
        client = connect(path)
        received = read_to_end(client)
        print("%r %.1f" % (received, time.monotonic() - started))
    elif case == "stranger":
        client = connect(path)
        try:
            client.sendall(start_line("stranger") + b"\n")
        except OSError:
            pass
        print(repr(read_to_end(client)))
    else:
        sys.exit("unknown case " + case)


main()
