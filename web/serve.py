#!/usr/bin/env python3
"""Serves a browser build on 127.0.0.1 as a web host would: each file with
its type, gzip-compressed where the browser accepts it (all but the PNGs,
which are compressed already), revalidated at every visit.
    web/serve.py [--port N] FOLDER      (./play --web; the browser tests)
Prints the address once it listens; --port 0 picks a free port.
"""
import argparse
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("folder", type=Path)
    args = parser.parse_args()
    if not (args.folder / "index.html").is_file():
        sys.exit(f"serve.py: {args.folder} has no index.html; build it with web/build.sh")
    try:
        server = Server(("127.0.0.1", args.port), handler_for(Files(args.folder)))
    except OSError as error:
        sys.exit(f"serve.py: cannot listen on 127.0.0.1:{args.port}: {error.strerror}")
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
