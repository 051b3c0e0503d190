#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 for ./play --web, until Ctrl-C.

Usage: serve.py PORT FOLDER

A port that is taken, or no port at all, is one line on standard error and
status 1, never a traceback: the player is told how to pick another.
"""
import errno
import functools
import http.server
import sys


def fail(message):
    print(f"./play --web: {message}", file=sys.stderr)
    sys.exit(1)


def main():
    if len(sys.argv) != 3:
        fail("usage: serve.py PORT FOLDER")
    text, folder = sys.argv[1], sys.argv[2]
    if not text.isdigit() or not 0 < int(text) < 65536:
        fail(f"TOLVANE_WEB_PORT={text} is no port; pick one from 1 to 65535,"
             " for example TOLVANE_WEB_PORT=8080 ./play --web")
    port = int(text)
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            fail(f"port {port} is taken; pick another with TOLVANE_WEB_PORT,"
                 f" for example TOLVANE_WEB_PORT={port + 1 if port < 65535 else 8080} ./play --web")
        if error.errno == errno.EACCES:
            fail(f"port {port} needs privileges; pick one above 1023 with TOLVANE_WEB_PORT,"
                 " for example TOLVANE_WEB_PORT=8080 ./play --web")
        fail(f"cannot serve on port {port}: {error.strerror}")
    print(f"Tolvane in the browser: http://127.0.0.1:{port}/ (Ctrl-C stops the server)",
          flush=True)
    with server:
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
