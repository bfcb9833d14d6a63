#!/usr/bin/env python3
"""The web API's stand-in for the tests: HTTPS on 127.0.0.1.

    webpeer.py CERT KEY SCRIPT STOPFILE

Prints "port N", then serves until STOPFILE exists. SCRIPT is a JSON object
mapping a request path to a list of replies; the n-th request to a path gets
the n-th reply (the last one again once the list is used up). A reply:
  status   HTTP status (200)
  body     the body text ("")
  repeat   the body is sent this many times over (1)
  sleep    seconds to wait before answering, or after the first half of the
           body when "stall" is true
  truncate send only this many bytes of the body, then close
Unknown paths get 404. Every request is printed as one line "REQ <json>"
with its method, path, headers and body.
"""
import http.server
import json
import os
import ssl
import sys
import threading
import time

cert, key, script_file, stop_file = sys.argv[1:5]
with open(script_file) as f:
    script = json.load(f)
counts = {}
lock = threading.Lock()


def say(line):
    with lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    def handle(self):
        try:
            self.request.do_handshake()
            super().handle()
        except (OSError, ssl.SSLError):
            pass

    def log_message(self, *args):
        pass

    def serve(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        with lock:
            n = counts.get(self.path, 0)
            counts[self.path] = n + 1
        say("REQ " + json.dumps({"method": self.command, "path": self.path,
                                 "headers": {k.lower(): v for k, v in self.headers.items()},
                                 "body": body}))
        replies = script.get(self.path) or [{"status": 404, "body": "{}"}]
        reply = replies[min(n, len(replies) - 1)]
        data = reply.get("body", "").encode("utf-8") * reply.get("repeat", 1)
        stall = reply.get("stall", False)
        if reply.get("sleep") and not stall:
            time.sleep(reply["sleep"])
        self.send_response(reply.get("status", 200))
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if stall:
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            time.sleep(reply.get("sleep", 0))
            return
        if "truncate" in reply:
            self.wfile.write(data[: reply["truncate"]])
            self.wfile.flush()
            self.close_connection = True
            return
        self.wfile.write(data)

    do_GET = do_POST = do_PUT = do_PATCH = serve


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def get_request(self):
        sock, addr = self.socket.accept()
        # The handshake happens in the request's own thread, so a client that
        # refuses the certificate holds up nobody.
        return context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), addr


context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server = Server(("127.0.0.1", 0), Handler)
say("port %d" % server.server_address[1])
threading.Thread(target=server.serve_forever, daemon=True).start()
while not os.path.exists(stop_file):
    time.sleep(0.02)
sys.stdout.flush()
os._exit(0)
