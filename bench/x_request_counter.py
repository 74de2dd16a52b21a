#!/usr/bin/env python3
"""Counts the X requests that clients send to an X server.

Listens on one display's socket and passes every connection through to
another display's, reading the requests' headers on the way (connection
set-up first, then each request's length, BIG-REQUESTS included). After each
change it writes the running total and the count per major opcode to a
file, one "name count" pair a line.

Usage: x_request_counter.py LISTEN_SOCKET SERVER_SOCKET COUNT_FILE
"""
import os
import socket
import struct
import sys
import threading

listen_path, server_path, count_path = sys.argv[1:4]
lock = threading.Lock()
counts = {}


def note(opcode):
    with lock:
        counts[opcode] = counts.get(opcode, 0) + 1


def publish():
    with lock:
        lines = ["total %d" % sum(counts.values())]
        lines += ["opcode_%d %d" % item for item in sorted(counts.items())]
    temporary = count_path + ".new"
    try:
        with open(temporary, "w") as out:
            out.write("\n".join(lines) + "\n")
        os.replace(temporary, count_path)
    except FileNotFoundError:
        pass  # the folder went with the measurement


def pad(n):
    return (n + 3) & ~3


def client_to_server(client, server):
    buffer = b""
    order = None  # "<" or ">" once the set-up is read
    skip = 0
    while True:
        data = client.recv(65536)
        if not data:
            break
        server.sendall(data)
        buffer += data
        changed = False
        while True:
            if skip:
                taken = min(skip, len(buffer))
                buffer = buffer[taken:]
                skip -= taken
                if skip:
                    break
            if order is None:
                if len(buffer) < 12:
                    break
                order = "<" if buffer[0:1] == b"l" else ">"
                name, data_length = struct.unpack(order + "HH", buffer[6:10])
                skip = 12 + pad(name) + pad(data_length)
                continue
            if len(buffer) < 4:
                break
            opcode = buffer[0]
            (length,) = struct.unpack(order + "H", buffer[2:4])
            if length == 0:
                if len(buffer) < 8:
                    break
                (length,) = struct.unpack(order + "I", buffer[4:8])
            note(opcode)
            changed = True
            skip = length * 4
        if changed:
            publish()
    server.close()


def server_to_client(server, client):
    while True:
        data = server.recv(65536)
        if not data:
            break
        client.sendall(data)
    client.close()


def serve(client):
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.connect(server_path)
    threading.Thread(target=server_to_client, args=(server, client), daemon=True).start()
    client_to_server(client, server)


def main():
    if os.path.exists(listen_path):
        os.unlink(listen_path)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(listen_path)
    listener.listen(16)
    publish()
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client,), daemon=True).start()


main()
