#!/usr/bin/env python3
"""Serves the built site (a plain folder of static files) over HTTP with the MIME types the game needs.

Usage: serve.py SITE_DIR [--host 127.0.0.1] [--port 8080] [--quiet]
The default address is the loopback one; --host 0.0.0.0 lets a phone on the same network open it.
A file's brotli or gzip copy beside it (NAME.br, NAME.gz) is sent in its place when the browser accepts
that encoding. Names that carry their content's digest are cached for a year, the rest revalidated.
"""
import argparse
import functools
import http.server
import itertools
import os
import re
import socket
import sys

# The encodings of the copies beside a file, the preferred one first.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))
# rulo_web.0123456789abcdef.wasm: the name changes with the content, so a browser may keep it.
HASHED_NAME = re.compile(r"\.[0-9a-f]{16}\.[a-z]+$")
# Control characters (C0, DEL and C1) as \xNN: a request must not reach the terminal as escapes.
CONTROL_CHARACTERS = {c: r"\x%02x" % c for c in itertools.chain(range(0x20), range(0x7F, 0xA0))}
CONTROL_CHARACTERS[ord("\\")] = r"\\"


def accepted_encodings(header):
    """The encodings an Accept-Encoding header allows (q above 0), lower case."""
    accepted = set()
    for item in (header or "").split(","):
        name, _, parameters = item.strip().partition(";")
        quality = 1.0
        match = re.search(r"q\s*=\s*([0-9.]+)", parameters)
        if match:
            try:
                quality = float(match.group(1))
            except ValueError:
                quality = 0.0
        if name and quality > 0:
            accepted.add(name.strip().lower())
    return accepted


def escaped(text):
    return text.translate(CONTROL_CHARACTERS)


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
    }

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to the folder's own address
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()
        self.encoding = None
        self.has_copies = any(os.path.isfile(path + suffix) for _, suffix in ENCODINGS)
        accepted = accepted_encodings(self.headers.get("Accept-Encoding"))
        for encoding, suffix in ENCODINGS:
            if encoding in accepted and os.path.isfile(path + suffix):
                self.encoding = encoding
                return self.send_file(path + suffix, self.guess_type(path))
        return self.send_file(path, self.guess_type(path))

    def send_file(self, path, content_type):
        try:
            body = open(path, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        try:
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(os.fstat(body.fileno()).st_size))
            if self.encoding:
                self.send_header("Content-Encoding", self.encoding)
            if self.has_copies:
                self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return body
        except BaseException:
            body.close()
            raise

    def end_headers(self):
        # The same policy as the nginx configuration of docs/web.md: names that carry their digest
        # never change, the rest (the page, the service worker, the manifest) is revalidated.
        if HASHED_NAME.search(self.path.split("?", 1)[0]):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):  # one quiet line per request on stderr, escapes made harmless
        sys.stderr.write("%s %s\n" % (self.address_string(), escaped(format % args)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site")
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on (default: loopback only)")
    parser.add_argument("--port", type=int, default=8080, help="port (0: any free one)")
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    options = parser.parse_args()

    handler = functools.partial(SiteHandler, directory=options.site)
    if options.quiet:
        handler.func.log_message = lambda *args: None
    server_class = http.server.ThreadingHTTPServer
    if ":" in options.host:
        server_class.address_family = socket.AF_INET6
    with server_class((options.host, options.port), handler) as server:
        host, port = server.server_address[:2]
        shown = "127.0.0.1" if host in ("127.0.0.1", "0.0.0.0") else host
        print("rulo is served at http://%s:%d/ (Ctrl+C stops)" % (shown, port), flush=True)
        if host == "0.0.0.0":
            print("from a phone on the same network: http://<this machine's address>:%d/" % port, flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
