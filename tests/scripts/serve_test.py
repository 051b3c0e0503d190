#!/usr/bin/env python3
"""web/serve.py as a hostile or careless client meets it: requests the file
system cannot take, a NUL in the request line, compression refused through
q-values, connections that stall, many at once. Each answer is a status,
never a traceback on the player's terminal.
    serve_test.py      (CTest: Serve.*; from anywhere)
"""
import gzip
import importlib.util
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

SERVE = Path(__file__).resolve().parents[2] / "web" / "serve.py"
SCRIPT = "var game = 1;\n" * 200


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
        cls.stderr = tempfile.TemporaryFile()
        cls.server = subprocess.Popen(
            [sys.executable, str(SERVE), "--port", "0", cls.folder.name],
            stdout=subprocess.PIPE, stderr=cls.stderr, text=True)
        line = cls.server.stdout.readline()
        cls.port = int(line.split("http://127.0.0.1:")[1].split("/")[0])

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(10)
        cls.stderr.close()
        cls.folder.cleanup()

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


if __name__ == "__main__":
    unittest.main(verbosity=2)
