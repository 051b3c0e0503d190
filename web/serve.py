#!/usr/bin/env python3
"""Serves a browser build on 127.0.0.1 as a web host would: each file with
its type, gzip-compressed where the browser accepts it (all but the PNGs,
which are compressed already), revalidated at every visit.
    web/serve.py [--port N] FOLDER      (./play --web; the browser tests)
Prints the address, in a line of its own, once it listens; --port 0 picks a free port. A port
that is taken, or no port at all, is one line on standard error and status
1, never a traceback: the player is told how to pick another.
"""
import argparse
import errno
import gzip
import sys
import threading
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

TYPES = {
    ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
    ".wasm": "application/wasm", ".data": "application/octet-stream", ".png": "image/png",
    ".txt": "text/plain; charset=utf-8", ".webmanifest": "application/manifest+json",
}
STORED = {".png"}


class Files:
    """The folder's files, each read and compressed once until it changes."""

    def __init__(self, folder):
        self.folder = folder.resolve()
        self.lock = threading.Lock()
        self.kept = {}

    def find(self, url_path):
        path = url_path.split("?", 1)[0].split("#", 1)[0]
        if path.endswith("/"):
            path += "index.html"
        file = (self.folder / path.lstrip("/")).resolve()
        if not file.is_relative_to(self.folder) or not file.is_file():
            return None
        return file

    def body(self, file, compressed):
        stat = file.stat()
        key = (file, stat.st_mtime_ns, stat.st_size, compressed)
        with self.lock:
            if key not in self.kept:
                data = file.read_bytes()
                self.kept[key] = gzip.compress(data, 9, mtime=0) if compressed else data
            return self.kept[key]


def handler_for(files):
    class Handler(BaseHTTPRequestHandler):
        def do_HEAD(self):
            self.answer(head=True)

        def do_GET(self):
            self.answer(head=False)

        def answer(self, head):
            file = files.find(self.path)
            if file is None:
                self.send_error(HTTPStatus.NOT_FOUND)
                return
            accepted = self.headers.get("Accept-Encoding", "")
            compressed = file.suffix not in STORED and "gzip" in accepted
            body = files.body(file, compressed)
            self.send_response(HTTPStatus.OK)
            self.send_header("Content-Type", TYPES.get(file.suffix, "application/octet-stream"))
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-cache")
            self.send_header("Vary", "Accept-Encoding")
            if compressed:
                self.send_header("Content-Encoding", "gzip")
            self.end_headers()
            if not head:
                self.wfile.write(body)

        def log_message(self, format, *args):
            pass

    return Handler


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A browser that goes away mid-download (a closed tab) is no fault.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def fail(message):
    print(f"./play --web: {message}", file=sys.stderr)
    sys.exit(1)


def listen(text, files):
    if not text.isdigit() or not 0 <= int(text) < 65536:
        fail(f"TOLVANE_WEB_PORT={text} is no port; pick one from 1 to 65535,"
             " for example TOLVANE_WEB_PORT=8080 ./play --web")
    port = int(text)
    try:
        return Server(("127.0.0.1", port), handler_for(files))
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            fail(f"port {port} is taken; pick another with TOLVANE_WEB_PORT,"
                 f" for example TOLVANE_WEB_PORT={port + 1 if port < 65535 else 8080} ./play --web")
        if error.errno == errno.EACCES:
            fail(f"port {port} needs privileges; pick one above 1023 with TOLVANE_WEB_PORT,"
                 " for example TOLVANE_WEB_PORT=8080 ./play --web")
        fail(f"cannot serve on port {port}: {error.strerror}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", default="8000")
    parser.add_argument("folder", type=Path)
    args = parser.parse_args()
    if not (args.folder / "index.html").is_file():
        fail(f"{args.folder} has no index.html; build it with web/build.sh")
    server = listen(args.port, Files(args.folder))
    print(f"Tolvane in the browser: http://127.0.0.1:{server.server_address[1]}/"
          " (Ctrl-C stops the server)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
