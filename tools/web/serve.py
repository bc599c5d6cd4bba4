#!/usr/bin/env python3
"""Serves the built site (a plain folder of static files) over HTTP with the MIME types the game needs.

Usage: serve.py SITE_DIR [--host 127.0.0.1] [--port 8080]
The default address is the loopback one; --host 0.0.0.0 lets a phone on the same network open it.
"""
import argparse
import functools
import http.server
import socket
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
    }

    def end_headers(self):
        # The service worker keeps the files for offline play; the browser's own cache must not pin old ones.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):  # one quiet line per request on stderr
        sys.stderr.write("%s %s\n" % (self.address_string(), format % args))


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
