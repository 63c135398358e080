#!/usr/bin/python3
"""Test HTTP server for the network tests: binds a free port on 127.0.0.1, prints
"PORT <n>" on stdout once it listens, and serves until it is killed.

Paths:
  /ok                 200, body "hello atelier"
  /slow/<ms>          200, body "slow", after ms milliseconds
  /status/<code>      that status, body "status <code>"
  /hang               reads the request and never answers
  /bytes/<n>          200, Content-Length n, n bytes of "x"
  /endless            200, no length, streams until the client goes away
  /truncated          200, Content-Length 1000, sends 100 bytes and closes
  /png                200, a small file with the PNG signature
  /redirect/<n>       a chain of n redirects ending at /ok
  /redirect-to?url=U  302 to U
"""

import http.server
import sys
import threading
import time
import urllib.parse

PNG = b"\x89PNG\r\n\x1a\n" + b"\x00\x00\x00\rIHDR" + b"\x00" * 17
FOREVER = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):  # keep test output clean
        pass

    def reply(self, status, body, headers=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path)
        parts = path.path.strip("/").split("/")
        route = getattr(self, "route_" + parts[0].replace("-", "_"), None)
        if route is None:
            self.reply(404, b"no such path")
            return
        route(parts[1:], urllib.parse.parse_qs(path.query))

    def route_ok(self, args, query):
        self.reply(200, b"hello atelier")

    def route_slow(self, args, query):
        time.sleep(int(args[0]) / 1000.0)
        self.reply(200, b"slow")

    def route_status(self, args, query):
        code = int(args[0])
        self.reply(code, b"" if code in (204, 304) else b"status %d" % code)

    def route_hang(self, args, query):
        FOREVER.wait(60)
        self.close_connection = True

    def route_bytes(self, args, query):
        self.reply(200, b"x" * int(args[0]))

    def route_png(self, args, query):
        self.reply(200, PNG, [("Content-Type", "image/png")])

    def route_endless(self, args, query):
        self.send_response(200)
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        chunk = b"y" * 65536
        try:
            for _ in range(4096):  # 256 MiB at most, should a client never stop
                self.wfile.write(chunk)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def route_truncated(self, args, query):
        self.send_response(200)
        self.send_header("Content-Length", "1000")
        self.end_headers()
        self.wfile.write(b"z" * 100)
        self.wfile.flush()
        self.close_connection = True

    def route_redirect(self, args, query):
        left = int(args[0])
        target = "/ok" if left <= 1 else "/redirect/%d" % (left - 1)
        self.reply(302, b"", [("Location", target)])

    def route_redirect_to(self, args, query):
        self.reply(302, b"", [("Location", query["url"][0])])


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
