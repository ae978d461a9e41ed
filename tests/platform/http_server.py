"""Loopback HTTP(S) server for the HTTP client tests.

usage: http_server.py LOG.jsonl [CERT.pem KEY.pem]   (with a certificate it speaks TLS only)

  GET  /away    302 to http://example.invalid/x
  GET  /hop     302 to /target
  POST /moved   307 to /target
  *    /target  200 "target"
  GET  /big     200 with 100000 bytes
Every request is appended to LOG as one JSON line: method, path.
"""
import json
import ssl
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOG = sys.argv[1]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self, method):
        length = int(self.headers.get("Content-Length", "0"))
        if length:
            self.rfile.read(length)
        with open(LOG, "a") as log:
            log.write(json.dumps({"method": method, "path": self.path}) + "\n")
        routes = {
            ("GET", "/away"): (302, "http://example.invalid/x", b""),
            ("GET", "/hop"): (302, "/target", b""),
            ("POST", "/moved"): (307, "/target", b""),
            ("GET", "/target"): (200, None, b"target"),
            ("POST", "/target"): (200, None, b"target"),
            ("GET", "/big"): (200, None, b"b" * 100000),
        }
        status, location, body = routes.get((method, self.path), (404, None, b""))
        self.send_response(status)
        if location:
            self.send_header("Location", location)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if len(sys.argv) > 3:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
