#!/usr/bin/env python3
"""A game-side server stand-in for the client tests, written from the wire
tables alone, over framepeer.py's framing and XTEA; RSA is the raw operation
pow(c, d, n) on the big-endian block.

It listens on 127.0.0.1, prints "port N", serves one client and exits when the
client closes. Modes:
  login   a login server that speaks the features given with --features. It
          reads the request and prints "request " and a JSON object of its
          fields ("plain": the whole body with its RSA blocks deciphered), or
          "bad " and the reason, or "no request" when the client closes
          first. Then it sends each --reply text as a frame of its own
          (XTEA-enciphered with the request's key when feature 63 is on) and
          prints "frame " and the hex payload of each later client frame,
          then "closed".
"""
import argparse
import json
import signal
import struct

from framepeer import Framing, accept_one, recv_exact


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, count):
        if self.pos + count > len(self.data):
            raise ValueError("short at %d, %d more wanted" % (self.pos, count))
        chunk = self.data[self.pos:self.pos + count]
        self.pos += count
        return chunk

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def string(self):
        return self.take(self.u16()).decode("latin-1")

    def rest(self):
        return self.take(len(self.data) - self.pos)


def rsa_decipher(block, n, d):
    size = (n.bit_length() + 7) // 8
    value = int.from_bytes(block, "big")
    if value >= n:
        raise ValueError("block not below the modulus")
    return pow(value, d, n).to_bytes(size, "big")


def parse_login(body, features, n, d):
    """The request's fields; body is what follows the checksum."""
    size = (n.bit_length() + 7) // 8
    fields = {}
    r = Reader(body)
    fields["opcode"] = r.u8()
    fields["os"] = r.u16()
    fields["protocolVersion"] = r.u16()
    if 64 in features:
        fields["clientVersion"] = r.u32()
    if 65 in features:
        fields["contentRevision"] = r.u16()
        fields["revisionZero"] = r.u16()
    else:
        fields["datSignature"] = r.u32()
    fields["sprSignature"] = r.u32()
    fields["clientId"] = r.u32()
    if 62 in features:
        fields["zeroByte"] = r.u8()
    plain = bytearray(body[:r.pos])

    block = r.take(size)
    if 63 in features:
        block = rsa_decipher(block, n, d)
    plain += block
    b = Reader(block)
    if 63 in features:
        fields["keyLead"] = b.u8()
        fields["xteaKey"] = [b.u32() for _ in range(4)]
    fields["account"] = b.string() if 2 in features else b.u32()
    fields["password"] = b.string()
    fields["clientToken"] = b.take(48).hex()
    tail = b.rest()
    # The extended data is a string when the bytes after the token do not
    # start with a zero length; the rest of the block is zeros.
    if len(tail) >= 2 and struct.unpack_from("<H", tail)[0]:
        t = Reader(tail)
        fields["extendedData"] = t.string()
        tail = t.rest()
    fields["blockPaddingZero"] = tail == bytes(len(tail))

    if 60 in features:
        start = r.pos
        fields["graphicsOnes"] = [r.u8(), r.u8()]
        fields["vendorRenderer"] = r.string()
        fields["glVersion"] = r.string()
        plain += body[start:r.pos]

    if 67 in features:
        block = rsa_decipher(r.take(size), n, d)
        plain += block
        b = Reader(block)
        fields["authLead"] = b.u8()
        fields["authenticatorToken"] = b.string()
        if 69 in features:
            fields["stayLoggedIn"] = b.u8()
        fields["authPadding"] = b.rest().hex()

    if r.pos != len(body):
        raise ValueError("%d bytes after the request" % (len(body) - r.pos))
    fields["plain"] = bytes(plain).hex()
    return fields


def read_frame(conn):
    header = recv_exact(conn, 2)
    if header is None:
        return None
    body = recv_exact(conn, struct.unpack("<H", header)[0])
    return body


def serve_login(conn, args):
    features = {int(f) for f in args.features.split(",") if f}
    n, d = (int(v) for v in args.rsa.split(","))
    body = read_frame(conn)
    if body is None:
        print("no request", flush=True)
        return
    framing = Framing(1 in features, None)
    try:
        fields = parse_login(framing.decode(body), features, n, d)
    except ValueError as error:
        print("bad %s" % error, flush=True)
        return
    print("request " + json.dumps(fields, sort_keys=True), flush=True)

    if 63 in features:
        framing.key = fields["xteaKey"]
    conn.sendall(b"".join(framing.encode(text.encode()) for text in args.reply))
    while True:
        body = read_frame(conn)
        if body is None:
            break
        try:
            print("frame " + framing.decode(body).hex(), flush=True)
        except ValueError as error:
            print("bad frame %s" % error, flush=True)
    print("closed", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--features", default="", help="the feature numbers the server speaks, comma-separated")
    parser.add_argument("--rsa", help="n,d of the server's key, decimal")
    parser.add_argument("--reply", action="append", default=[])
    parser.add_argument("mode")
    args = parser.parse_args()
    signal.alarm(60)

    conn = accept_one()
    try:
        if args.mode == "login":
            serve_login(conn, args)
        else:
            raise SystemExit("unknown mode " + args.mode)
    except ConnectionResetError:
        print("closed", flush=True)
    conn.close()


if __name__ == "__main__":
    main()
