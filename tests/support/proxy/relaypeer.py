#!/usr/bin/env python3
"""Relay proxies for the proxy tests, written from the relay frame table alone.

Every frame: u16 size of what follows (at least 12), u32 session id (0 = ping),
u32 packet id, u32 third field, then data; all little-endian.
  ping           client -> relay: packet id 0, third = client instance, data = u32 ping
  ping reply     relay -> client: session id 0
  open session   packet id 0, third = destination game port
  close session  packet id 0xFFFFFFFF
  data           packet id 1, 2, 3, ... per direction; third = acknowledgement
                 (the highest id received in order); data = one line-protocol
                 frame (u16 size, then its bytes)

One process runs N relays that share their sessions, as a relay service does:
a client frame arriving through any relay counts once, in packet-id order, and
is forwarded to 127.0.0.1:<destination port>; each frame from there is sent
through every relay that has the session open, and again through a relay that
opens the session later, until the client acknowledges it. An echo backend
that returns every line-protocol frame unchanged runs here too.

It prints "port C" (the control port) and takes one command per line there,
answering one line:
  ports                       relay ports then the echo port
  kill R                      relay R closes its listener and its connections
  silent R 0|1                relay R stops (1) or resumes answering pings
  pingdelay R MS              relay R answers pings MS milliseconds late
  hold 0|1                    hold back (1) what clients send, unacknowledged;
                              0 delivers what was held
  script ID@R,ID@R,...        the next backend frames of the next session are
                              numbered as usual but sent only as the script
                              says, in its order, duplicates included
  inject R HEX                raw bytes to relay R's newest client connection
  closesession R SID          a session-closed frame through relay R
  stats                       a JSON line of what each relay saw
"""
import asyncio
import json
import os
import struct
import sys

CLOSE_ID = 0xFFFFFFFF


def frame(session, packet, third, data=b""):
    return struct.pack("<HIII", 12 + len(data), session, packet, third) + data


class Session:
    def __init__(self, sid, port):
        self.sid = sid
        self.port = port
        self.next_in = 1        # next client packet id to forward
        self.held_in = {}       # client frames ahead of next_in
        self.next_out = 1
        self.unacked = {}       # packet id -> data frame to the client
        self.writer = None
        self.relays = set()     # relays that have the session open
        self.script = None

    def ack(self):
        return self.next_in - 1


class Relay:
    def __init__(self, service, index):
        self.service = service
        self.index = index
        self.silent = False
        self.ping_delay = 0.0
        self.conns = []
        self.stats = {"conns": 0, "pings": [], "data": [], "opens": [], "closes": [], "acks": []}
        self.server = None

    async def start(self):
        self.server = await asyncio.start_server(self.serve, "127.0.0.1", 0)
        return self.server.sockets[0].getsockname()[1]

    def send(self, data):
        for _, writer in self.conns:
            if not writer.is_closing():
                writer.write(data)

    async def serve(self, reader, writer):
        self.stats["conns"] += 1
        entry = (reader, writer)
        self.conns.append(entry)
        try:
            while True:
                header = await reader.readexactly(2)
                (size,) = struct.unpack("<H", header)
                body = await reader.readexactly(size)
                if size < 12:
                    break
                sid, packet, third = struct.unpack_from("<III", body)
                data = body[12:]
                if sid == 0:
                    self.stats["pings"].append(struct.unpack_from("<I", data)[0] if len(data) >= 4 else None)
                    if not self.silent:
                        asyncio.get_running_loop().call_later(
                            self.ping_delay, lambda: writer.is_closing() or writer.write(frame(0, 0, 0)))
                elif packet == 0:
                    self.stats["opens"].append(sid)
                    await self.service.open(self, sid, third)
                elif packet == CLOSE_ID:
                    self.stats["closes"].append(sid)
                    self.service.close(self, sid)
                else:
                    self.stats["data"].append(packet)
                    self.stats["acks"].append(third)
                    await self.service.from_client(sid, packet, third, data)
        except (asyncio.IncompleteReadError, ConnectionError):
            pass
        finally:
            if entry in self.conns:
                self.conns.remove(entry)
            for session in self.service.sessions.values():
                session.relays.discard(self)
            writer.close()

    def kill(self):
        self.server.close()
        for _, writer in list(self.conns):
            writer.transport.abort()
        self.conns.clear()
        for session in self.service.sessions.values():
            session.relays.discard(self)


class Service:
    def __init__(self):
        self.relays = []
        self.sessions = {}
        self.hold = False
        self.held = []
        self.next_script = None

    async def open(self, relay, sid, port):
        session = self.sessions.get(sid)
        if session is None:
            session = Session(sid, port)
            session.script = self.next_script
            self.next_script = None
            self.sessions[sid] = session
            try:
                reader, session.writer = await asyncio.open_connection("127.0.0.1", port)
                asyncio.create_task(self.from_backend(session, reader))
            except OSError:
                relay.send(frame(sid, CLOSE_ID, 0))
                return
        session.relays.add(relay)
        for packet in sorted(session.unacked):
            relay.send(session.unacked[packet])

    def close(self, relay, sid):
        session = self.sessions.get(sid)
        if session:
            session.relays.discard(relay)

    async def from_client(self, sid, packet, ack, data):
        if self.hold:
            self.held.append((sid, packet, ack, data))
            return
        session = self.sessions.get(sid)
        if session is None or session.writer is None:
            return
        for done in [p for p in session.unacked if p <= ack]:
            del session.unacked[done]
        if packet < session.next_in or packet in session.held_in:
            return
        session.held_in[packet] = data
        while session.next_in in session.held_in:
            session.writer.write(session.held_in.pop(session.next_in))
            session.next_in += 1

    async def release(self):
        self.hold = False
        held, self.held = self.held, []
        for item in held:
            await self.from_client(*item)

    async def from_backend(self, session, reader):
        try:
            while True:
                header = await reader.readexactly(2)
                (size,) = struct.unpack("<H", header)
                data = header + await reader.readexactly(size)
                packet = session.next_out
                session.next_out += 1
                out = frame(session.sid, packet, session.ack(), data)
                session.unacked[packet] = out
                if session.script is not None:
                    self.play_script(session, packet, out)
                    continue
                for relay in list(session.relays):
                    relay.send(out)
        except (asyncio.IncompleteReadError, ConnectionError):
            pass

    def play_script(self, session, packet, out):
        # Sends, in the script's order, every step whose frame has come.
        session.script_frames = getattr(session, "script_frames", {})
        session.script_frames[packet] = out
        while session.script and session.script[0][0] in session.script_frames:
            pid, relay = session.script.pop(0)
            self.relays[relay].send(session.script_frames[pid])
        if not session.script:
            session.script = None


async def echo(reader, writer):
    try:
        while True:
            header = await reader.readexactly(2)
            (size,) = struct.unpack("<H", header)
            writer.write(header + await reader.readexactly(size))
    except (asyncio.IncompleteReadError, ConnectionError):
        writer.close()


async def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    service = Service()
    ports = []
    for i in range(count):
        relay = Relay(service, i)
        service.relays.append(relay)
        ports.append(await relay.start())
    echo_server = await asyncio.start_server(echo, "127.0.0.1", 0)
    ports.append(echo_server.sockets[0].getsockname()[1])
    done = asyncio.get_running_loop().create_future()

    async def control(reader, writer):
        while True:
            line = await reader.readline()
            if not line:
                break
            words = line.decode().split()
            reply = "ok"
            command = words[0]
            if command == "ports":
                reply = " ".join(map(str, ports))
            elif command == "kill":
                service.relays[int(words[1])].kill()
            elif command == "silent":
                service.relays[int(words[1])].silent = words[2] == "1"
            elif command == "pingdelay":
                service.relays[int(words[1])].ping_delay = int(words[2]) / 1000.0
            elif command == "hold":
                if words[1] == "1":
                    service.hold = True
                else:
                    await service.release()
            elif command == "script":
                steps = [step.split("@") for step in words[1].split(",")]
                service.next_script = [(int(p), int(r)) for p, r in steps]
            elif command == "inject":
                conns = service.relays[int(words[1])].conns
                if conns:
                    conns[-1][1].write(bytes.fromhex(words[2]))
                else:
                    reply = "no connection"
            elif command == "closesession":
                service.relays[int(words[1])].send(frame(int(words[2]), CLOSE_ID, 0))
            elif command == "stats":
                reply = json.dumps([r.stats for r in service.relays])
            elif command == "quit":
                done.set_result(None)
            writer.write((reply + "\n").encode())
            await writer.drain()
        writer.close()
        if not done.done():
            done.set_result(None)

    control_server = await asyncio.start_server(control, "127.0.0.1", 0)
    print("port %d" % control_server.sockets[0].getsockname()[1], flush=True)
    await done
    # Ends at once, without the noise of cancelling every connection's task.
    sys.stdout.flush()
    os._exit(0)


asyncio.run(main())
