#!/usr/bin/env python3
"""A game-server stand-in for the network tests, written from the frame table
alone: u16 size, then (with the checksum) the Adler-32 of the rest, then the
body; with XTEA the body is a u16 inner length, the payload and zero padding
to 8 bytes, each 8-byte block enciphered by itself over little-endian words.

It listens on 127.0.0.1, prints "port N", serves one client and exits when the
client closes. Modes:
  echo      each frame is decoded strictly and compared byte for byte with
            this peer's own encoding of its payload; the reply frame carries
            b"ok:" + payload, or b"bad:" and the reason
  hostile C one broken frame of case C, then a good frame with b"after"
"""
import argparse
import os
import signal
import socket
import struct
import sys
import time
import zlib

MASK = 0xFFFFFFFF
DELTA = 0x9E3779B9


def encipher(data, key):
    out = bytearray()
    for i in range(0, len(data), 8):
        y, z = struct.unpack_from("<II", data, i)
        total = 0
        for _ in range(32):
            y = (y + (((((z << 4) & MASK) ^ (z >> 5)) + z) & MASK ^ ((total + key[total & 3]) & MASK))) & MASK
            total = (total + DELTA) & MASK
            z = (z + (((((y << 4) & MASK) ^ (y >> 5)) + y) & MASK ^ ((total + key[(total >> 11) & 3]) & MASK))) & MASK
        out += struct.pack("<II", y, z)
    return bytes(out)


def decipher(data, key):
    out = bytearray()
    for i in range(0, len(data), 8):
        y, z = struct.unpack_from("<II", data, i)
        total = (DELTA * 32) & MASK
        for _ in range(32):
            z = (z - (((((y << 4) & MASK) ^ (y >> 5)) + y) & MASK ^ ((total + key[(total >> 11) & 3]) & MASK))) & MASK
            total = (total - DELTA) & MASK
            y = (y - (((((z << 4) & MASK) ^ (z >> 5)) + z) & MASK ^ ((total + key[total & 3]) & MASK))) & MASK
        out += struct.pack("<II", y, z)
    return bytes(out)


class Framing:
    def __init__(self, checksum, key):
        self.checksum = checksum
        self.key = key

    def encode(self, payload):
        body = payload
        if self.key is not None:
            inner = struct.pack("<H", len(payload)) + payload
            inner += b"\0" * (-len(inner) % 8)
            body = encipher(inner, self.key)
        if self.checksum:
            body = struct.pack("<I", zlib.adler32(body)) + body
        return struct.pack("<H", len(body)) + body

    def decode(self, body):
        """The payload of a frame body, or raises ValueError with the reason."""
        if self.checksum:
            if len(body) < 4:
                raise ValueError("short checksum")
            (checksum,) = struct.unpack_from("<I", body)
            body = body[4:]
            if checksum != zlib.adler32(body):
                raise ValueError("checksum")
        if self.key is not None:
            if len(body) % 8 or not body:
                raise ValueError("blocks")
            plain = decipher(body, self.key)
            (length,) = struct.unpack_from("<H", plain)
            if length + 2 > len(plain):
                raise ValueError("inner length")
            if plain[2 + length:] != b"\0" * (len(plain) - 2 - length):
                raise ValueError("padding")
            return plain[2:2 + length]
        return body


def recv_exact(conn, count):
    data = b""
    while len(data) < count:
        chunk = conn.recv(count - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def send_split(conn, data):
    # Byte by byte, each in a segment of its own, so the client meets every
    # possible cut of a frame between two reads.
    for i in range(len(data)):
        conn.sendall(data[i:i + 1])
        time.sleep(0.001)


def accept_one():
    """Listens on 127.0.0.1, prints "port N" and accepts one client."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print("port %d" % listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return conn


def serve_echo(conn, framing, args):
    pending = b""
    frames = 0
    while True:
        header = recv_exact(conn, 2)
        if header is None:
            break
        (size,) = struct.unpack("<H", header)
        body = recv_exact(conn, size)
        if body is None:
            break
        frames += 1
        try:
            payload = framing.decode(body)
            expected = framing.encode(payload)
            reply = b"ok:" + payload if expected == header + body else b"bad:bytes " + (header + body).hex().encode()
        except ValueError as error:
            reply = b"bad:" + str(error).encode()
        pending += framing.encode(reply)
        if args.split:
            send_split(conn, pending)
            pending = b""
        elif frames % args.batch == 0:
            conn.sendall(pending)
            pending = b""
    if pending:
        conn.sendall(pending)
    print("frames %d" % frames, flush=True)


def hostile_frame(case, framing):
    if case == "bad-checksum":
        good = framing.encode(b"payload")
        return good[:2] + bytes([good[2] ^ 1]) + good[3:]
    if case == "xtea-12-bytes":
        body = encipher(b"\x04\0abcd\0\0", framing.key) + b"1234"
        if framing.checksum:
            body = struct.pack("<I", zlib.adler32(body)) + body
        return struct.pack("<H", len(body)) + body
    if case.startswith("inner-length-"):
        length = int(case[len("inner-length-"):])
        body = encipher(struct.pack("<H", length) + b"abcdef", framing.key)
        if framing.checksum:
            body = struct.pack("<I", zlib.adler32(body)) + body
        return struct.pack("<H", len(body)) + body
    if case.startswith("body-"):
        # A body of the given size, whatever its fields say.
        size = int(case[len("body-"):])
        return struct.pack("<H", size) + bytes(size)
    raise SystemExit("unknown case " + case)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--checksum", action="store_true")
    parser.add_argument("--xtea", help="k0,k1,k2,k3")
    parser.add_argument("--split", action="store_true")
    parser.add_argument("--batch", type=int, default=1)
    parser.add_argument("mode")
    parser.add_argument("case", nargs="?")
    args = parser.parse_args()
    signal.alarm(60)

    key = [int(word, 0) for word in args.xtea.split(",")] if args.xtea else None
    framing = Framing(args.checksum, key)

    conn = accept_one()
    if args.mode == "echo":
        serve_echo(conn, framing, args)
    elif args.mode == "hostile":
        conn.sendall(hostile_frame(args.case, framing) + framing.encode(b"after"))
        # The client may close with "after" unread, which ends in a reset.
        try:
            while conn.recv(65536):
                pass
        except ConnectionResetError:
            pass
    conn.close()


if __name__ == "__main__":
    main()
