#!/usr/bin/env python3
"""What one device fetches from a browser build on its first visit and its
install, each file gzip -9 as a host would send it: bench/web.sh prints it,
and web/tests/download.test.mjs holds it to the budget.

The service worker keeps every file web/stamp.py listed in sw.js, of the
titles only the device's own; sw.js itself comes with its registration,
and the install fetches the manifest's icons. A build from before the
service worker loads every file of its folder but the font's licence (a
link there).
    web/fetched.py OUT            (a table: the files, then each device's sum)
    web/fetched.py --json OUT     ({title: {file: gzip bytes}}, a device a title)
"""
import json
import subprocess
import sys
from pathlib import Path

# The patterns of what stamp.py writes, from stamp.py itself; no bytecode
# of it left in the source folder.
sys.dont_write_bytecode = True
from stamp import BUILD, stamped_line  # noqa: E402


def packed(path):
    # GNU gzip's level 9 (zlib's comes out about 0.6 % larger).
    return len(subprocess.run(["gzip", "-9c", str(path)], check=True,
                              capture_output=True).stdout)


def titles_of(out):
    """The build's titles, of which each device fetches one (index.html,
    as web/stamp.py stamped it); none in a build from before them."""
    build = BUILD.search((out / "index.html").read_text(encoding="utf-8"))
    return sorted(json.loads(build.group(2)).get("titles", {})) if build else []


def shared_files(out, titles):
    """Every file any device fetches, its title left out."""
    worker = out / "sw.js"
    if not worker.exists():
        return sorted(p.name for p in out.iterdir() if p.name != "font-licence.txt")
    kept = json.loads(stamped_line("FILES").search(worker.read_text(encoding="utf-8")).group(1))
    manifest = json.loads((out / "manifest.webmanifest").read_text(encoding="utf-8"))
    icons = [icon["src"] for icon in manifest["icons"]]
    names = [name for name in kept if name not in titles] + ["sw.js"] + icons
    return list(dict.fromkeys(names))


def devices(out):
    """{title: {file: gzip bytes}} for each kind of device; one entry, under
    "", for a build with no titles of its own."""
    titles = titles_of(out)
    shared = {name: packed(out / name) for name in shared_files(out, titles)}
    return {title: {**shared, title: packed(out / title)} for title in titles} or {"": shared}


def table(out, fetched):
    rows = ["| file | bytes | gzip -9 |", "| --- | --- | --- |"]
    seen = {}
    for files in fetched.values():
        seen.update(files)
    rows += [f"| {name} | {(out / name).stat().st_size} | {size} |" for name, size in seen.items()]
    for title, files in fetched.items():
        total = sum(files.values())
        rows.append(f"| all{f', with {title}' if title else ''} | | {total} ({total // 1024} KB) |")
    return "\n".join(rows)


def main(args):
    as_json = args[:1] == ["--json"]
    out = Path(args[-1])
    fetched = devices(out)
    print(json.dumps(fetched) if as_json else table(out, fetched))


if __name__ == "__main__":
    main(sys.argv[1:])
