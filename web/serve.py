#!/usr/bin/env python3
"""Serves a browser build on 127.0.0.1 as a web host would: each file with
its type, gzip-compressed where the browser accepts it (all but the images,
which are compressed already), revalidated at every visit, each with the
Content-Security-Policy that the folder's index.html gives in its <meta>.
A path the file system cannot take is not found (404) and a request line
with a NUL is refused (400), never a traceback, and so is a file the server
may not read (404); a connection whose request line and headers take more
than 10 s in all is closed, and at most 32 are served at once. Compressed
copies are made outside the lock, one per file, at most 64 MB of them.
    web/serve.py [--port N] FOLDER      (./play --web; the browser tests)
Prints the address, in a line of its own, once it listens; --port 0 picks a free port. A port
that is taken, or no port at all, is one line on standard error and status
1, never a traceback: the player is told how to pick another.
"""
import argparse
import errno
import gzip
import io
import re
import sys
import threading
import time
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

TYPES = {
    ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
    ".wasm": "application/wasm", ".data": "application/octet-stream", ".png": "image/png",
    ".webp": "image/webp", ".txt": "text/plain; charset=utf-8",
    ".webmanifest": "application/manifest+json",
}
STORED = {".png", ".webp"}
# A connection silent this long is closed: a stalled client holds no thread.
IDLE_SECONDS = 10
# Connections served at once; more wait to be accepted.
CONNECTIONS = 32
# The compressed copies kept, in bytes; a larger file is sent as it is.
KEPT_BYTES = 64 << 20
POLICY = re.compile(r'<meta http-equiv="Content-Security-Policy" content="([^"]*)"', re.I)
CODING = re.compile(r"\s*([^;\s]+)\s*(?:;\s*q\s*=\s*([0-9.]+))?\s*$", re.I)


def qualities(accepted):
    """Accept-Encoding as {coding: q}; a coding with an unreadable q counts
    as refused."""
    found = {}
    for part in accepted.split(","):
        match = CODING.match(part)
        if not match:
            continue
        try:
            quality = float(match.group(2)) if match.group(2) is not None else 1.0
        except ValueError:
            quality = 0.0
        found[match.group(1).lower()] = quality
    return found


def wants_gzip(accepted):
    """Whether to send gzip: the browser gives it a q above 0 (itself or
    through *), and no higher one to identity."""
    found = qualities(accepted)
    gzip_q = found.get("gzip", found.get("*", 0.0))
    return gzip_q > 0 and gzip_q >= found.get("identity", 0.0)


class Files:
    """The folder's files. Each compressed copy is made once, outside the
    lock, so that other files are served meanwhile; only each file's
    current version is kept, and at most KEPT_BYTES of copies in all (the
    least recently sent go first)."""

    def __init__(self, folder):
        self.folder = folder.resolve()
        self.lock = threading.Lock()
        self.kept = {}  # file: (version, compressed bytes), least recently sent first
        self.making = {}  # file: the lock of the one thread compressing it

    def find(self, url_path):
        path = url_path.split("?", 1)[0].split("#", 1)[0]
        if path.endswith("/"):
            path += "index.html"
        # A browser asks for /favicon.ico for a document that names no icon
        # of its own (the font's licence, a text): the page's icon answers.
        if path == "/favicon.ico":
            path = "/icon.png"
        try:
            file = (self.folder / path.lstrip("/")).resolve()
            if not file.is_relative_to(self.folder) or not file.is_file():
                return None
        except OSError:  # a name too long for the file system, for one
            return None
        return file

    def policy(self):
        """The page's own policy, from its <meta>: one text for every host."""
        page = self.folder / "index.html"
        try:
            found = POLICY.search(page.read_bytes().decode("utf-8", "replace"))
        except OSError:
            return None
        return found.group(1) if found else None

    def body(self, file, compressed):
        """The file's bytes, gzipped when `compressed` and no larger than
        the copies kept; (bytes, whether they are gzipped). Raises OSError
        when the file cannot be read."""
        stat = file.stat()
        if not compressed or stat.st_size > KEPT_BYTES:
            return file.read_bytes(), False
        version = (stat.st_mtime_ns, stat.st_size)
        with self.lock:
            making = self.making.setdefault(file, threading.Lock())
        # Those asking for the file while it is compressed wait for that copy.
        with making:
            with self.lock:
                kept = self.kept.pop(file, None)
                if kept and kept[0] == version:
                    self.kept[file] = kept
                    return kept[1], True
            data = gzip.compress(file.read_bytes(), 9, mtime=0)
            with self.lock:
                self.kept[file] = (version, data)
                total = sum(len(copy) for _, copy in self.kept.values())
                while total > KEPT_BYTES:
                    oldest = next(iter(self.kept))
                    total -= len(self.kept.pop(oldest)[1])
            return data, True


class Deadline(io.RawIOBase):
    """A connection's reading side that ends at `deadline` (time.monotonic()),
    however the client spreads its bytes: each read waits only for what is
    left, so that a client trickling a header every few seconds holds its
    slot no longer than one that sends nothing."""

    def __init__(self, connection, deadline):
        super().__init__()
        self.connection = connection
        self.deadline = deadline

    def readable(self):
        return True

    def readinto(self, buffer):
        left = self.deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError("the request took too long")
        self.connection.settimeout(left)
        return self.connection.recv_into(buffer)


def handler_for(files):
    class Handler(BaseHTTPRequestHandler):
        timeout = IDLE_SECONDS

        def setup(self):
            super().setup()
            # The request line and the headers, together, within the bound.
            self.rfile.close()
            self.rfile = io.BufferedReader(
                Deadline(self.connection, time.monotonic() + IDLE_SECONDS))

        def parse_request(self):
            if not super().parse_request():
                return False
            # The request is in: each send of the answer gets the bound anew.
            self.connection.settimeout(IDLE_SECONDS)
            # No file name holds a NUL, and the file system refuses one.
            if "\0" in self.requestline:
                self.send_error(HTTPStatus.BAD_REQUEST, "NUL in the request line")
                return False
            return True

        def do_HEAD(self):
            self.answer(head=True)

        def do_GET(self):
            self.answer(head=False)

        def answer(self, head):
            file = files.find(self.path)
            if file is None:
                self.send_error(HTTPStatus.NOT_FOUND)
                return
            wanted = file.suffix not in STORED and wants_gzip(
                self.headers.get("Accept-Encoding", ""))
            try:
                body, compressed = files.body(file, wanted)
            except OSError:  # a file the server may not read, or gone since
                self.send_error(HTTPStatus.NOT_FOUND)
                return
            self.send_response(HTTPStatus.OK)
            self.send_header("Content-Type", TYPES.get(file.suffix, "application/octet-stream"))
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-cache")
            self.send_header("Vary", "Accept-Encoding")
            policy = files.policy()
            if policy:
                self.send_header("Content-Security-Policy", policy)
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
    # Connections beyond those served wait in the kernel's queue.
    request_queue_size = 128

    def __init__(self, address, handler):
        super().__init__(address, handler)
        self.slots = threading.BoundedSemaphore(CONNECTIONS)

    def process_request(self, request, client_address):
        self.slots.acquire()
        try:
            super().process_request(request, client_address)
        except BaseException:
            self.slots.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.slots.release()

    def handle_error(self, request, client_address):
        # A browser that goes away mid-download (a closed tab), or stalls
        # past the idle bound while it reads, is no fault.
        if not isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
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
