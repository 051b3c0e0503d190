#!/usr/bin/env python3
"""Makes what other languages need from the facts kept once in the source
folder: the controls of dist/keys.tsv and the names of dist/app.conf.

Everything it writes goes into the build tree, and depends on nothing but
its sources (no time, no path), so that two builds write the same bytes.
    cmake/generate.py build OUT       the install rules' key lists (OUT/keys/),
                                      the touch controls' header, the titles'
                                      lists and the tests' key table
                                      (OUT/generated/)
    cmake/generate.py page SRC DEST   SRC with each @NAME@ of page_values()
                                      filled in (the page's scripts), the
                                      numbers of src/platform/web_bits.h
                                      and web/stamp.py's downloads too
    cmake/generate.py json            the key table, as the browser tests read it
"""
import json
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
KEYS = ROOT / "dist" / "keys.tsv"
APP_CONF = ROOT / "dist" / "app.conf"
# The numbers passed between the game's browser code and the JavaScript.
WEB_BITS = ROOT / "src" / "platform" / "web_bits.h"
# What the page downloads: web/stamp.py's list, read from there.
sys.path.insert(0, str(ROOT / "web"))
sys.dont_write_bytecode = True
from stamp import DOWNLOADS  # noqa: E402
# The columns about the action itself; every other one names the controls
# of one kind of device, in the players' words.
ACTION_COLUMNS = ("action", "does", "briefly", "title")
# How a device's controls are introduced after the keys in --help, the
# metainfo and the manual page; a new column is introduced by its heading.
DEVICE_WORDS = {"gamepad": "pad"}


def read_keys():
    """(columns, rows): each row a dict from heading to cell, in file order."""
    columns, rows = None, []
    for line in KEYS.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        cells = line.split("\t")
        if columns is None:
            columns = cells
            continue
        rows.append({c: cells[i] if i < len(cells) else "" for i, c in enumerate(columns)})
    missing = [c for c in ("action", "keyboard", "does", "briefly") if c not in (columns or [])]
    if missing:
        sys.exit(f"dist/keys.tsv: no {', '.join(missing)} column")
    return columns, rows


def read_app_conf():
    values = {}
    for line in APP_CONF.read_text(encoding="utf-8").splitlines():
        match = re.fullmatch(r'([a-z_]+)="?([^"]*)"?', line)
        if match:
            values[match.group(1)] = match.group(2)
    return values


def read_web_bits():
    """Each `inline constexpr TYPE kName = NUMBER;` of web_bits.h."""
    found = re.findall(r"^inline constexpr u?int32_t (k\w+) = (0x[0-9A-Fa-f]+|\d+);",
                       WEB_BITS.read_text(encoding="utf-8"), re.M)
    return dict(found)


# The README's key table heads a column with its name, capitalized, unless
# given here.
README_HEADINGS = {"keyboard": "Key", "touch": "Touch (in the browser)", "does": "What it does"}


def readme_heading(column):
    return README_HEADINGS.get(column, column[:1].upper() + column[1:])


def device_columns(columns):
    return [c for c in columns if c not in ACTION_COLUMNS and c != "keyboard"]


def named_controls(cell):
    """[(name, gloss)] of a cell: "Left (◀) or X" gives [("Left", "◀"), ("X", "")]."""
    if not cell:
        return []
    found = []
    for part in cell.split(" or "):
        match = re.fullmatch(r"(.*?)(?: \((.*)\))?", part)
        found.append((match.group(1), match.group(2) or ""))
    return found


def touch_controls(rows):
    """The touch controls, each once, in the order of its first action:
    [{name, gloss, actions, code}]; code is its name as a C++ identifier."""
    controls = []
    for row in rows:
        for name, gloss in named_controls(row.get("touch", "")):
            control = next((c for c in controls if c["name"] == name), None)
            if control is None:
                code = "".join(w[:1].upper() + w[1:] for w in re.findall(r"[A-Za-z0-9]+", name))
                control = {"name": name, "gloss": gloss, "actions": [], "code": code}
                controls.append(control)
            control["actions"].append(row["action"])
    return controls


def with_devices(row, columns, separator):
    """The keys, then each device's controls for the same action."""
    text = row["keyboard"]
    for column in device_columns(columns):
        if row[column]:
            text += f"{separator}{DEVICE_WORDS.get(column, column)} {row[column]}"
    return text


def sentence(text):
    return text[:1].upper() + text[1:] + "."


def man_keys(columns, rows):
    """A .TP entry an action: its keys in bold, " or " between them and the
    other devices' controls in roman, then what it does."""
    entries = []
    for row in rows:
        keys = row["keyboard"]
        others = "".join(f"; {DEVICE_WORDS.get(c, c)}: {row[c]}"
                         for c in device_columns(columns) if row[c])
        # The symbols of glosses stay out: roff is ASCII here.
        others = re.sub(r" \([^)]*[^\x00-\x7f][^)]*\)", "", others).replace("\\", "\\e")
        bold = keys.replace(" or ", '" " or " "')
        if others:
            line = f'.BR "{bold}" "{others}"'
        elif " or " in keys:
            line = f'.BR "{bold}"'
        else:
            line = f'.B "{keys}"'
        entries.append(f".TP\n{line}\n{sentence(row['does']).replace(chr(92), chr(92) + 'e')}")
    return "\n".join(entries)


def help_keys(columns, rows):
    """The keys in a column, what they do from column 23, wrapped before 80."""
    lines = []
    for row in rows:
        line = "  " + with_devices(row, columns, ", ")
        if len(line) > 22:
            lines.append(line)
            line = ""
        line = line.ljust(23)
        first = True
        for word in row["does"].split(" "):
            if first:
                line += word
            elif len(f"{line} {word}") > 79:
                lines.append(line)
                line = " " * 23 + word
            else:
                line += " " + word
            first = False
        lines.append(line)
    return "\n".join(lines)


def metainfo_keys(columns, rows):
    items = []
    for row in rows:
        item = f"{with_devices(row, columns, ', ')}: {row['does']}"
        item = item.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        items.append(f"      <li>{item}</li>")
    return "\n".join(items)


def touch_header(controls):
    names = "".join(f"    Touch{c['code']},\n" for c in controls)
    return ("// Made by cmake/generate.py from dist/keys.tsv's touch column: one\n"
            "// control for each name there, in the order of its first action.\n"
            "#pragma once\n\n#include <cstdint>\n\n"
            f"enum TouchControl : uint32_t {{\n{names}    TouchControls\n}};\n")


def c_string(text):
    return json.dumps(text, ensure_ascii=False)


def key_rows_header(columns, rows, controls):
    """dist/keys.tsv as the C++ tests read it, and each touch control's name
    beside its code."""
    out = ["// Made by cmake/generate.py from dist/keys.tsv.", "#pragma once", "",
           "#include <initializer_list>", "#include <utility>", "",
           '#include "platform/touch.h"', "",
           "inline constexpr std::initializer_list<const char*> kKeyColumns{"]
    out += [f"    {c_string(c)}," for c in columns]
    out += ["};", "inline constexpr std::initializer_list<std::initializer_list<const char*>> kKeyRows{"]
    out += ["    {" + ", ".join(c_string(row[c]) for c in columns) + "}," for row in rows]
    out += ["};", "// The columns that name controls: the keyboard's, then every device's.",
            "inline constexpr std::initializer_list<const char*> kControlColumns{"]
    out += [f"    {c_string(c)}," for c in ["keyboard", *device_columns(columns)]]
    out += ["};", "// The README's key table: each column's heading, in the table's order.",
            "inline constexpr std::pair<const char*, const char*> kReadmeHeadings[]{"]
    out += [f"    {{{c_string(c)}, {c_string(readme_heading(c))}}},"
            for c in ["keyboard", *device_columns(columns), "does"]]
    out += ["};", "inline constexpr std::pair<const char*, TouchControl> kTouchNames[]{"]
    out += [f"    {{{c_string(c['name'])}, Touch{c['code']}}}," for c in controls]
    out += ["};", ""]
    return "\n".join(out)


def joined_keys(cells):
    """The keys of actions that share a title line, in one: the arrows as
    "Arrows", the other keys side by side ("Arrows or 4 6"); one action's
    as its cell has them."""
    if len(cells) == 1:
        return cells[0]
    names = [name for cell in cells for name in cell.split(" or ")]
    arrows = [n for n in names if n.endswith(" arrow")]
    others = [n for n in names if not n.endswith(" arrow")]
    parts = (["Arrows"] if len(arrows) > 1 else arrows) + ([" ".join(others)] if others else [])
    return " or ".join(parts)


def keyboard_title_lines(rows):
    """The desktop title's list: the actions with words in the title column,
    those next to each other with the same words on one line."""
    lines = []
    for row in rows:
        if not row.get("title"):
            continue
        if lines and lines[-1][1] == row["title"]:
            lines[-1][0].append(row["keyboard"])
        else:
            lines.append(([row["keyboard"]], row["title"]))
    return [(joined_keys(cells), words) for cells, words in lines]


def title_lines_header(controls, rows):
    """The titles' lists (tools/art): the desktop's, a line for each action
    on it, its keys and its words; the browser page's touch title's, a line
    a touch control, its name and what it gives in few words; and each
    one's line on how to start."""
    briefly = {row["action"]: row["briefly"] for row in rows}
    start = next((row for row in rows if row["action"] == "start"), None)
    starts = next((c["name"] for c in controls if "start" in c["actions"]), None)
    out = ["// Made by cmake/generate.py from dist/keys.tsv (after art.h).", "#pragma once", "",
           "inline const TitleKeyLine kKeyboardTitleLines[]{"]
    out += [f"    {{{c_string(keys)}, {c_string(words)}}}," for keys, words in keyboard_title_lines(rows)]
    play = f"Press {start['keyboard'].split(' or ')[0]} to play" if start else ""
    out += ["};", f"inline constexpr const char* kKeyboardTitlePlay = {c_string(play)};",
            "inline const TitleKeyLine kTouchTitleLines[]{"]
    out += [f"    {{{c_string(c['name'])}, {c_string(', '.join(briefly[a] for a in c['actions']))}}},"
            for c in controls]
    play = f"Touch {starts} to play" if starts else ""
    out += ["};", f"inline constexpr const char* kTouchTitlePlay = {c_string(play)};", ""]
    return "\n".join(out)


def write(path, text):
    """Written only when it differs, so that what depends on it stays built."""
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.write_text(text, encoding="utf-8")


def build(out):
    out = Path(out)
    columns, rows = read_keys()
    controls = touch_controls(rows)
    write(out / "keys" / "man.txt", man_keys(columns, rows))
    write(out / "keys" / "help.txt", help_keys(columns, rows))
    write(out / "keys" / "metainfo.txt", metainfo_keys(columns, rows))
    write(out / "generated" / "platform" / "touch_controls.h", touch_header(controls))
    write(out / "generated" / "key_rows.h", key_rows_header(columns, rows, controls))
    write(out / "generated" / "title_lines.h", title_lines_header(controls, rows))


# The legend's signs for the arrow keys, which the table names in words.
ARROWS = {"Left arrow": "←", "Right arrow": "→", "Up arrow": "↑", "Down arrow": "↓"}


def legend(rows):
    """The keyboard's legend: each action's keys (the arrows as signs) and
    its few words."""
    def keys(row):
        return " or ".join(ARROWS.get(key, key) for key in row["keyboard"].split(" or "))
    return " · ".join(f"{keys(row)} {row['briefly']}" for row in rows)


def touch_legend(controls, rows):
    """The touch screen's: each control, its symbol, and what it gives."""
    briefly = {row["action"]: row["briefly"] for row in rows}
    entries = []
    for c in controls:
        name = f"{c['name']} ({c['gloss']})" if c["gloss"] else c["name"]
        entries.append(f"{name}: {', '.join(briefly[a] for a in c['actions'])}")
    return "Touch " + " · ".join(entries)


def page_values():
    """Every @NAME@ the page's scripts may hold: dist/app.conf's names,
    dist/keys.tsv's legends and touch controls, web_bits.h's numbers and
    web/stamp.py's downloads."""
    conf = read_app_conf()
    _, rows = read_keys()
    controls = touch_controls(rows)
    return {
        **read_web_bits(),
        **download_values(),
        "ART_FOLDER": conf["art_folder"],
        "CONFIG_FOLDER": conf["config_folder"],
        "SETTINGS_FILE": conf["settings_file"],
        "KEYS_LEGEND": legend(rows),
        "TOUCH_LEGEND": touch_legend(controls, rows),
        "MANIFEST_ICONS": manifest_icons(conf),
        "TOUCH_CONTROLS": json.dumps(
            [{"label": c["name"], "text": c["gloss"] or c["name"], "actions": c["actions"]}
             for c in controls], ensure_ascii=False),
    }


def manifest_icons(conf):
    """The manifest's icons at dist/app.conf's sizes, as web/build.sh
    writes them (lossless WebP): the plain ones, then the maskable one."""
    icons = [(f"web-{n}.webp", n, "any") for n in conf["web_icon_sizes"].split()]
    icons += [(f"web-maskable-{n}.webp", n, "maskable")
              for n in conf["web_maskable_icon_size"].split()]
    return "[\n" + ",\n".join(
        f'    {{"src": "{src}", "sizes": "{n}x{n}", "type": "image/webp", "purpose": "{purpose}"}}'
        for src, n, purpose in icons) + "\n  ]"


def download_values():
    """Each download's name, @GAME_FILE@ and the rest, and the page's
    preload links, the fetches first."""
    values = {f"{role.upper()}_FILE": name for role, (name, _) in DOWNLOADS.items()}
    ordered = sorted(DOWNLOADS.values(), key=lambda download: download[1] != "fetch")
    values["PRELOAD_LINKS"] = "\n".join(
        f'<link rel="preload" href="{name}" as="{kind}"{" crossorigin" if kind == "fetch" else ""}>'
        for name, kind in ordered)
    return values


def page(source, dest):
    values = page_values()

    def value(match):
        if match.group(1) not in values:
            sys.exit(f"{source}: no value for @{match.group(1)}@")
        return values[match.group(1)]

    text = re.sub(r"@([A-Za-z_]\w*)@", value, Path(source).read_text(encoding="utf-8"))
    write(Path(dest), text)


def main(args):
    if args[:1] == ["build"] and len(args) == 2:
        build(args[1])
    elif args[:1] == ["page"] and len(args) == 3:
        page(args[1], args[2])
    elif args == ["json"]:
        columns, rows = read_keys()
        print(json.dumps({"columns": columns, "rows": rows, "touch": touch_controls(rows)},
                         ensure_ascii=False))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
