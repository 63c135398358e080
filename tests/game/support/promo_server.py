#!/usr/bin/python3
"""Promotion server for the game tests: binds a free port on 127.0.0.1, prints
"PORT <n>" on stdout once it listens, and serves until it is killed.

  /lumenkite_extra/universal/back_exit.xml                 the exit configuration
  /lumenkite_extra/universal/start_universal_portrait.txt  the start configuration
                          (useCase 3, load 2, show 4: none of them the launch value, so
                          a value the game does not take is seen)
  /images/exitImage.png   400 x 400, four 200 x 200 tiles: red, green (top row),
                          blue, yellow (bottom row)
  /images/adImage.png     the promoted app, 300 x 400
  /images/newImage.png    our new apps, 150 x 150

A prefix /v/<variant> changes what is served under it (the image addresses in the
configurations keep the prefix):

  404, 500       both configurations answer with that status
  never          both configurations are read and never answered
  garbage        200 with bytes that are no configuration
  truncated      200 promising more bytes than are sent, then the connection closes
  oversized      200 with a valid configuration padded past 64 KiB
  badid          the exit configuration's ids are no application ids
  img-404, img-garbage, img-truncated, img-never
                 configurations as usual, the images misbehave that way
  img-404-exitImage (or -adImage, -newImage, and the other modes)
                 only that one image misbehaves
  size-<W>x<H>   the exit image is a W x H PNG (2048x2048: the bound exactly)
  size-lie       the exit image's header declares 20000 x 20000 over a few bytes of data
  slow-<S>       every configuration and image answers after S seconds
"""

import http.server
import os
import struct
import sys
import threading
import time
import urllib.parse
import zlib

EXIT_PATH = "lumenkite_extra/universal/back_exit.xml"
START_PATH = "lumenkite_extra/universal/start_universal_portrait.txt"
IDS = ["com.lumenkite.PetSalon", "com.lumenkite.CakeShop", "com.lumenkite.NailStudio", "com.lumenkite.IceCream"]
BAD_IDS = ["bad id", "x&y=1", "../up", "javascript:alert(1)"]
FOREVER = threading.Event()


def png(width, height, row_at):
    """An RGBA PNG; row_at(y) gives the pixels of row y (top first)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        rows.extend(row_at(y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows)))
            + chunk(b"IEND", b""))


TILE_COLOURS = [[b"\xff\x00\x00\xff", b"\x00\xff\x00\xff"], [b"\x00\x00\xff\xff", b"\xff\xff\x00\xff"]]
IMAGES = {
    "exitImage.png": png(400, 400, lambda y: TILE_COLOURS[y // 200][0] * 200 + TILE_COLOURS[y // 200][1] * 200),
    "adImage.png": png(300, 400, lambda y: b"\xff\x8c\xc8\xff" * 300),
    "newImage.png": png(150, 150, lambda y: b"\x78\xc8\xff\xff" * 150),
}
GARBAGE = bytes((i * 37 + 11) % 256 for i in range(2048))
SIZED = {}


def sized_png(variant):
    """The exit image of a size-<W>x<H> or size-lie variant, made once."""
    if variant not in SIZED:
        if variant == "size-lie":
            SIZED[variant] = png_lying(20000, 20000)
        else:
            w, h = (int(n) for n in variant[len("size-"):].split("x"))
            SIZED[variant] = png(w, h, lambda y: b"\x80\x40\xc0\xff" * w)
    return SIZED[variant]


def png_lying(width, height):
    """A PNG whose header declares width x height over one row of data."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"\x00" * (1 + 4 * 64))) + chunk(b"IEND", b""))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):  # keep test output clean
        pass

    def handle(self):
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass  # the game gave up on the connection (a reset, a cancelled download, the run ended)

    def reply(self, status, body, length=None):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def misbehave(self, variant, body):
        """Answers as the variant says; False when the variant leaves this reply alone."""
        if variant in ("404", "500"):
            self.reply(int(variant), b"no promotion here")
        elif variant == "never":
            FOREVER.wait(60)
            self.close_connection = True
        elif variant == "garbage":
            self.reply(200, GARBAGE)
        elif variant == "truncated":
            self.reply(200, body[: len(body) // 2], length=len(body) + 500)
            self.close_connection = True
        else:
            return False
        return True

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path.lstrip("/")
        variant, prefix = "", ""
        if path.startswith("v/"):
            _, variant, path = (path.split("/", 2) + [""])[:3]
            prefix = "/v/" + variant
        base = "http://%s%s" % (self.headers.get("Host", "127.0.0.1"), prefix)
        if variant.startswith("slow-"):
            time.sleep(float(variant[len("slow-"):]))
        if path in (EXIT_PATH, START_PATH):
            self.config(path, variant, base)
        elif path.startswith("images/") and path[len("images/"):] in IMAGES:
            name = path[len("images/"):]
            body = IMAGES[name]
            if variant.startswith("size-") and name == "exitImage.png":
                body = sized_png(variant)
            mode, _, only = variant[len("img-"):].partition("-")
            bad = variant.startswith("img-") and (not only or name == only + ".png")
            if not (bad and self.misbehave(mode, body)):
                self.reply(200, body)
        else:
            self.reply(404, b"no such path")

    def config(self, path, variant, base):
        if path == EXIT_PATH:
            ids = BAD_IDS if variant == "badid" else IDS
            body = "<ids>%s</ids><img>%s/images/exitImage.png</img>" % (",".join(ids), base)
        else:
            body = ("adSwitch=on|newSwitch=on|useCase=3|load=2|show=4|adImage=%s/images/adImage.png"
                    "|newImage=%s/images/newImage.png|adId=%s" % (base, base, IDS[0]))
        body = body.encode()
        if variant == "oversized":
            body += b" " * (100 * 1024)
        if not self.misbehave(variant, body):
            self.reply(200, body)


def exit_with_parent():
    """A test that dies without stopping us must not leave us behind."""
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main():
    threading.Thread(target=exit_with_parent, daemon=True).start()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
