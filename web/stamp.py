#!/usr/bin/env python3
"""Stamps a browser build's folder with its version (web/build.sh runs it).

The version is a hash of every file the page needs. index.html gets it with
the sizes of the four downloads page.js counts and of the titles, of which
it fetches one; sw.js gets it with each file's SHA-256, which it checks
before keeping a file, and the titles, of which it keeps the page's own.
Running it again on a changed folder stamps it anew. With --downloads it
prints the four downloads' names instead (the game, its WebAssembly, the
data package's loader and the package), which web/build.sh writes.
    web/stamp.py OUT
    web/stamp.py --downloads
"""
import hashlib
import json
import re
import sys
from pathlib import Path

# Every file the page needs, offline too, in the order sw.js keeps them,
# and of the manifest's icons (plain_icons) the plain ones, which Chromium
# fetches with the page; the maskable one only when it installs it.
FILES = ["index.html", "page.css", "store.js", "page.js", "touch.js", "data.js", "tolvane.js",
         "tolvane.wasm", "tolvane.data", "icon.png", "manifest.webmanifest", "font-licence.txt"]
# The game's four downloads, which page.js counts and takes and index.html
# preloads (cmake/generate.py fills them in), by what each is to the page:
# its name and how the browser takes it, a script or a fetch.
DOWNLOADS = {"game": ("tolvane.js", "script"), "wasm": ("tolvane.wasm", "fetch"),
             "loader": ("data.js", "script"), "data": ("tolvane.data", "fetch")}
COUNTED = [name for name, _ in DOWNLOADS.values()]
# The title and its variants for kinds of device, as web/build.sh left them.
TITLES = re.compile(r"title(-\w+)?\.webp")
BUILD = re.compile(r'(<script type="application/json" id="build">)(.*?)(</script>)', re.S)


def stamped_line(name):
    """A line of sw.js that main writes: `const NAME = VALUE;`, alone."""
    return re.compile(rf"^const {name} = (.*);$", re.M)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def sizes(out, names):
    return {name: (out / name).stat().st_size for name in names}


def plain_icons(out):
    manifest = json.loads((out / "manifest.webmanifest").read_text(encoding="utf-8"))
    return [icon["src"] for icon in manifest["icons"] if icon["purpose"] == "any"]


def main(out):
    out = Path(out)
    page = (out / "index.html").read_text(encoding="utf-8")
    if not BUILD.search(page):
        sys.exit("stamp.py: index.html has no build script")
    # The version leaves the stamp itself out, so that a second stamp of
    # the same files gives the same one.
    bare = BUILD.sub(r"\1\3", page).encode()
    titles = sorted(p.name for p in out.iterdir() if TITLES.fullmatch(p.name))
    hashes = {name: sha256(bare if name == "index.html" else (out / name).read_bytes())
              for name in FILES + plain_icons(out) + titles}
    version = sha256("".join(f"{n}:{h}\n" for n, h in hashes.items()).encode())[:12]
    build = {"version": version, "sizes": sizes(out, COUNTED), "titles": sizes(out, titles)}
    page = BUILD.sub(lambda m: m.group(1) + json.dumps(build) + m.group(3), page)
    (out / "index.html").write_text(page, encoding="utf-8")
    hashes["index.html"] = sha256(page.encode())

    worker = (out / "sw.js").read_text(encoding="utf-8")
    stamps = {"VERSION": f"'{version}'", "FILES": json.dumps(hashes), "TITLES": json.dumps(titles)}
    for name, value in stamps.items():
        line = f"const {name} = {value};"
        worker, found = stamped_line(name).subn(lambda _: line, worker, count=1)
        if found != 1:
            sys.exit(f"stamp.py: sw.js has no {name} line")
    (out / "sw.js").write_text(worker, encoding="utf-8")
    print(version)


if __name__ == "__main__":
    if sys.argv[1] == "--downloads":
        print(" ".join(DOWNLOADS[role][0] for role in ("game", "wasm", "loader", "data")))
    else:
        main(sys.argv[1])
