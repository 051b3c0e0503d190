#!/usr/bin/env python3
"""web/serve.py as a hostile or careless client meets it: requests the file
system cannot take, a file it may not read, a NUL in the request line,
compression refused through q-values, connections that stall or trickle
their headers, many at once, a large file compressed while others wait, and
the compressed copies it keeps. Each answer is a status, never a traceback
on the player's terminal.
    serve_test.py      (CTest: Serve.*; from anywhere)
"""
import gzip
import importlib.util
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import tracemalloc
import unittest
from pathlib import Path

SERVE = Path(__file__).resolve().parents[2] / "web" / "serve.py"
SCRIPT = "var game = 1;\n" * 200
# Any bytes: the server sends a file as it is.
ICON = b"\x89PNG\r\n\x1a\n the icon"


def serve_module():
    found = importlib.util.spec_from_file_location("serve", SERVE)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


class Served(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="tolvane-serve-")
        (Path(cls.folder.name) / "index.html").write_text("the page\n")
        (Path(cls.folder.name) / "game.js").write_text(SCRIPT)
        (Path(cls.folder.name) / "icon.png").write_bytes(ICON)
        # A file the server may not read: root reads every file, so a root
        # test run serves as nobody, with the system's Python (one under
        # root's home is not nobody's to run).
        (Path(cls.folder.name) / "secret.js").write_text(SCRIPT)
        (Path(cls.folder.name) / "secret.js").chmod(0)
        Path(cls.folder.name).chmod(0o755)
        as_root = os.geteuid() == 0
        # Nobody may not reach the source folder (a clone in a private
        # folder): the server runs from a copy beside what it serves.
        server = SERVE
        if as_root:
            server = Path(cls.folder.name).parent / f"{Path(cls.folder.name).name}-serve.py"
            shutil.copyfile(SERVE, server)
            server.chmod(0o644)
        cls.serverCopy = server if as_root else None
        cls.stderr = tempfile.TemporaryFile()
        cls.server = subprocess.Popen(
            ["/usr/bin/python3" if as_root else sys.executable, str(server), "--port", "0",
             cls.folder.name],
            stdout=subprocess.PIPE, stderr=cls.stderr, text=True, user="nobody" if as_root else None)
        line = cls.server.stdout.readline()
        cls.port = int(line.split("http://127.0.0.1:")[1].split("/")[0])

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(10)
        cls.stderr.close()
        cls.folder.cleanup()
        if cls.serverCopy is not None:
            cls.serverCopy.unlink()

    def connect(self):
        connection = socket.create_connection(("127.0.0.1", self.port), timeout=30)
        self.addCleanup(connection.close)
        return connection

    def exchange(self, request):
        """Sends the raw request and returns the whole reply: status, headers
        and body (the server closes the connection after one reply)."""
        connection = self.connect()
        connection.sendall(request)
        reply = b""
        while chunk := connection.recv(65536):
            reply += chunk
        head, _, body = reply.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        headers = {k.lower(): v.strip() for k, _, v in (h.partition(":") for h in lines[1:])}
        status = int(lines[0].split()[1]) if lines[0] else 0
        return status, headers, body

    def assert_no_traceback(self):
        self.stderr.seek(0)
        said = self.stderr.read().decode(errors="replace")
        self.assertNotIn("Traceback", said)
        self.assertEqual(said, "", "the server wrote to its terminal")

    def test_requests_the_file_system_cannot_take_get_a_status(self):
        long_name = "a" * 256
        cases = [
            ("a component of 256 characters", f"/{long_name}".encode(), 404),
            ("a long folder name before a file", f"/{long_name}/game.js".encode(), 404),
            ("a component of 4,000 characters", b"/" + b"b" * 4000, 404),
            ("a NUL in the path", b"/index.html\0", 400),
            ("a NUL in a folder's name", b"/a\0b/game.js", 400),
        ]
        for what, path, expected in cases:
            with self.subTest(what):
                status, _, _ = self.exchange(b"GET " + path + b" HTTP/1.0\r\n\r\n")
                self.assertEqual(status, expected)
        # The server goes on serving, and said nothing on the terminal.
        status, _, body = self.exchange(b"GET /index.html HTTP/1.0\r\n\r\n")
        self.assertEqual((status, body), (200, b"the page\n"))
        self.assert_no_traceback()

    def test_the_browsers_own_ask_for_an_icon_gets_the_pages(self):
        for path in (b"/favicon.ico", b"/favicon.ico?v=1"):
            with self.subTest(path):
                status, _, body = self.exchange(b"GET " + path + b" HTTP/1.0\r\n\r\n")
                self.assertEqual((status, body), (200, ICON))
        self.assert_no_traceback()

    def test_a_file_the_server_may_not_read_is_not_found(self):
        for accepted in (b"", b"Accept-Encoding: gzip\r\n"):
            with self.subTest(accepted):
                status, _, _ = self.exchange(b"GET /secret.js HTTP/1.0\r\n" + accepted + b"\r\n")
                self.assertEqual(status, 404)
        status, _, body = self.exchange(b"GET /index.html HTTP/1.0\r\n\r\n")
        self.assertEqual((status, body), (200, b"the page\n"))
        self.assert_no_traceback()

    def test_compression_follows_the_q_values(self):
        cases = [
            ("gzip", True),
            ("gzip, deflate, br", True),
            ("GZIP;Q=1.0", True),
            ("br;q=1, *;q=0.5", True),
            ("gzip;q=0, identity", False),
            ("gzip;q=0", False),
            ("identity, gzip;q=0.5", False),
            ("*;q=0, identity", False),
            ("br", False),
            (None, False),
        ]
        for accepted, compressed in cases:
            with self.subTest(accepted):
                header = b"" if accepted is None else f"Accept-Encoding: {accepted}\r\n".encode()
                status, headers, body = self.exchange(b"GET /game.js HTTP/1.0\r\n" + header + b"\r\n")
                self.assertEqual(status, 200)
                self.assertEqual(headers.get("content-encoding") == "gzip", compressed)
                self.assertEqual(gzip.decompress(body) if compressed else body, SCRIPT.encode())
                self.assertEqual(int(headers["content-length"]), len(body))

    def test_a_stalled_connection_is_closed(self):
        idle = serve_module().IDLE_SECONDS
        cases = [("silent", b""), ("half a request line", b"GET /index.ht"),
                 ("headers never ended", b"GET /index.html HTTP/1.0\r\nHost: x\r\n")]
        connections = [self.connect() for _ in cases]
        for connection, (_, sent) in zip(connections, cases):  # all stall at once
            connection.settimeout(idle * 3)
            connection.sendall(sent)
        for connection, (what, _) in zip(connections, cases):
            with self.subTest(what):
                try:
                    reply = connection.recv(65536)
                except TimeoutError:
                    self.fail(f"{what}: still open after {idle * 3} s")
                self.assertEqual(reply, b"", f"{what}: answered {reply!r}")
        self.assert_no_traceback()

    def test_headers_trickled_in_hold_no_slot_past_the_bound(self):
        module = serve_module()
        idle, bound = module.IDLE_SECONDS, module.CONNECTIONS
        # Every slot taken by a client that sends a header line every half
        # bound, each read well within it.
        trickling = []
        for _ in range(bound):
            connection = self.connect()
            connection.sendall(b"GET /index.html HTTP/1.0\r\n")
            trickling.append(connection)
        started = time.monotonic()
        closed_after = {}

        def trickle():
            next_header = started + idle / 2
            while len(closed_after) < len(trickling) and time.monotonic() - started < idle * 3:
                waiting = [c for c in trickling if c not in closed_after]
                ready, _, _ = select.select(waiting, [], [], max(0, next_header - time.monotonic()))
                for connection in ready:
                    try:
                        connection.recv(65536)
                    except OSError:
                        pass
                    closed_after[connection] = time.monotonic() - started
                if time.monotonic() >= next_header:
                    next_header += idle / 2
                    for connection in waiting:
                        try:
                            connection.sendall(b"X-Trickle: 1\r\n")
                        except OSError:
                            closed_after.setdefault(connection, time.monotonic() - started)

        trickler = threading.Thread(target=trickle)
        trickler.start()
        try:
            # A real request waits for a slot, and gets one.
            connection = self.connect()
            connection.settimeout(idle * 2.5)
            connection.sendall(b"GET /index.html HTTP/1.0\r\n\r\n")
            try:
                reply = connection.recv(65536)
            except TimeoutError:
                reply = b""
            self.assertTrue(reply.startswith(b"HTTP/1.0 200"), f"the real request got {reply[:40]!r}")
        finally:
            trickler.join()
        self.assertEqual(len(closed_after), bound, "every trickling connection is closed")
        self.assertLess(max(closed_after.values()), idle * 2, "within the bound, give or take")
        self.assert_no_traceback()

    def test_a_file_being_compressed_holds_up_no_other(self):
        big = Path(self.folder.name) / "big.js"
        big.write_bytes(os.urandom(60 << 20))  # seconds of gzip at level 9
        self.addCleanup(big.unlink)
        compressing = self.connect()
        compressing.sendall(b"GET /big.js HTTP/1.0\r\nAccept-Encoding: gzip\r\n\r\n")
        time.sleep(0.3)  # its compression under way
        status, _, _ = self.exchange(b"GET /index.html HTTP/1.0\r\nAccept-Encoding: gzip\r\n\r\n")
        self.assertEqual(status, 200)
        compressing.setblocking(False)
        try:
            early = compressing.recv(1)
        except BlockingIOError:
            early = b""
        self.assertEqual(early, b"", "index.html was answered only once big.js was compressed")
        compressing.setblocking(True)
        while compressing.recv(1 << 20):
            pass
        self.assert_no_traceback()

    def test_many_stalled_connections_hold_a_bounded_number_of_threads(self):
        bound = serve_module().CONNECTIONS
        stalled = []
        for _ in range(bound * 4):  # not waiting to be accepted
            connection = socket.socket()
            self.addCleanup(connection.close)
            connection.setblocking(False)
            connection.connect_ex(("127.0.0.1", self.port))
            stalled.append(connection)
        threads = 0
        for _ in range(20):  # the server takes them in as it can
            time.sleep(0.1)
            threads = max(threads, len(os.listdir(f"/proc/{self.server.pid}/task")))
        # One thread listens; the rest serve one connection each.
        self.assertLessEqual(threads, bound + 1)
        self.assertGreater(threads, 1)
        for connection in stalled:
            connection.close()


class Kept(unittest.TestCase):
    """The compressed copies the server keeps, counted in its own memory."""

    def setUp(self):
        self.serve = serve_module()
        self.serve.KEPT_BYTES = 4 << 20  # a bound of a few test files
        self.folder = tempfile.TemporaryDirectory(prefix="tolvane-kept-")
        self.addCleanup(self.folder.cleanup)
        self.files = self.serve.Files(Path(self.folder.name))
        tracemalloc.start()
        self.addCleanup(tracemalloc.stop)

    def write(self, name, size):
        file = Path(self.folder.name) / name
        data = os.urandom(size)  # as large compressed as it is
        file.write_bytes(data)
        return file.resolve(), data

    def held(self):
        """The bytes held now, beyond what the test itself holds."""
        return tracemalloc.get_traced_memory()[0]

    def test_only_each_files_current_version_is_kept(self):
        size = 1 << 20
        start = self.held()
        for version in range(6):
            file, data = self.write("game.js", size + version)  # each its own size
            body, compressed = self.files.body(file, True)
            self.assertTrue(compressed)
            self.assertEqual(gzip.decompress(body), data)
            del data, body
        self.assertLess(self.held() - start, 2 * size, "one compressed copy, of the current version")

    def test_copies_are_kept_up_to_the_bound(self):
        bound, size = self.serve.KEPT_BYTES, 1 << 20
        start = self.held()
        for i in range(3 * bound // size):
            file, data = self.write(f"file{i}.js", size)
            body, compressed = self.files.body(file, True)
            self.assertTrue(compressed)
            self.assertEqual(gzip.decompress(body), data)
            del data, body
        self.assertLess(self.held() - start, bound + 2 * size)
        # A file larger than the bound goes as it is.
        file, data = self.write("large.js", bound + 1)
        self.assertEqual(self.files.body(file, True), (data, False))


if __name__ == "__main__":
    unittest.main(verbosity=2)
