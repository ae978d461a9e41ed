"""Scripted download server for the setup and update-check tests.

usage: download_server.py CONFIG.json LOG.jsonl

CONFIG: {"routes": {"/path": {"file": "/abs/file", "script": ["range", ...]}}}
Each request to a route takes the next step of its script; the last step repeats. Steps:
  range             honours "Range: bytes=N-" (206 with Content-Range; 416 past the end), else 200
  full              200 with the whole file, whatever the request asked
  bad-range         206 with "Content-Range: bytes 0-..." and the whole file
  status:NNN        that status with an empty body
  extra:N           200 with the file followed by N more bytes
  close-after:N     like range, but the connection is closed after N body bytes
  stall-after:N     like range, but nothing more is sent after N body bytes
  slow:N:MS         like range, sent N bytes at a time with MS milliseconds between pieces
  silent            reads the request and sends nothing at all
Every request is appended to LOG as one JSON line: method, path, range, user_agent, cache_control.
"""
import json
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CONFIG_PATH, LOG_PATH = sys.argv[1], sys.argv[2]
LOCK = threading.Lock()
COUNTS = {}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        rng = self.headers.get("Range")
        with LOCK:
            with open(LOG_PATH, "a") as log:
                log.write(json.dumps({"method": "GET", "path": self.path, "range": rng,
                                      "user_agent": self.headers.get("User-Agent"),
                                      "cache_control": self.headers.get("Cache-Control")}) + "\n")
            with open(CONFIG_PATH) as f:
                routes = json.load(f)["routes"]
            route = routes.get(self.path)
            if route is None:
                step = "status:404"
                data = b""
            else:
                n = COUNTS.get(self.path, 0)
                COUNTS[self.path] = n + 1
                script = route["script"]
                step = script[min(n, len(script) - 1)]
                with open(route["file"], "rb") as f:
                    data = f.read()

        kind, _, arg = step.partition(":")
        if kind == "silent":
            time.sleep(600)
            return
        if kind == "status":
            self.send_response(int(arg))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if kind == "full":
            return self.reply(200, data, None)
        if kind == "bad-range":
            return self.reply(206, data, "bytes 0-%d/%d" % (len(data) - 1, len(data)))
        if kind == "extra":
            return self.reply(200, data + b"x" * int(arg), None)

        status, body, content_range = 200, data, None
        if rng and rng.startswith("bytes=") and rng.endswith("-"):
            start = int(rng[6:-1])
            if start >= len(data):
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % len(data))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            status, body = 206, data[start:]
            content_range = "bytes %d-%d/%d" % (start, len(data) - 1, len(data))
        if kind == "range":
            return self.reply(status, body, content_range)
        if kind == "close-after":
            self.head(status, len(body), content_range)
            self.wfile.write(body[:int(arg)])
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
            return
        if kind == "stall-after":
            self.head(status, len(body), content_range)
            self.wfile.write(body[:int(arg)])
            self.wfile.flush()
            time.sleep(600)
            return
        if kind == "slow":
            piece, _, delay = arg.partition(":")
            self.head(status, len(body), content_range)
            try:
                for i in range(0, len(body), int(piece)):
                    self.wfile.write(body[i:i + int(piece)])
                    self.wfile.flush()
                    time.sleep(int(delay) / 1000.0)
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        raise ValueError("unknown step " + step)

    def head(self, status, length, content_range):
        self.send_response(status)
        self.send_header("Content-Length", str(length))
        if content_range:
            self.send_header("Content-Range", content_range)
        self.end_headers()

    def reply(self, status, body, content_range):
        self.head(status, len(body), content_range)
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
