#!/usr/bin/env python3
"""Writes data/: the files a new working directory of the menu shell needs.

  STANDARD.PAL  the DAC as the BIOS sets it for text mode 3
  NORMAL.PAL    the shell's factory palette: the DAC after the mode 12h set
  ANWENDER.PAL  the user's palette, at first the factory one
  TARVO.INI     the settings of tools/data/tarvo.txt
  HMENUE.INI, UNTERp.INI  the menus of tools/data/menus.txt
  HMENUE.BAT    the outer loop for a DOS host, tools/data/hmenue.bat

A palette file holds DAC registers 0..255 as red, green, blue (0..63) and
stops after the green byte of register 255: 767 bytes. The BIOS of the
virtual PC loads the same table for modes 03h and 12h; it is read from the
generated platform/vgapalette.cpp so that both always agree.

Usage: tools/gendata.py [OUTPUT_DIR]   (default: data/ of the source tree)
"""

import os
import re
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCES = os.path.join(TOP, "tools", "data")

PALETTE_BYTES = 767
RECORD_BYTES = 200
# Offset and width of each field of a menu record.
FIELDS = {"button": (0, 10), "hotkey": (10, 2), "text": (12, 30), "kind": (42, 2),
          "batch": (44, 156)}
BUTTON_CHARS = 8          # what the setup editor lets a user type
RESERVED_HOTKEYS = "HhZz"  # the "Hilfe" and exit/back buttons of every menu
KINDS = {"program": 0, "submenu": 1}
MAIN_MENU, MAIN_LIMIT, SUB_LIMIT = "HMENUE.INI", 7, 6
SETTINGS = [("idleMinutes", 1, 10), ("saverType", 1, 5), ("mouseRatioH", 1, 50),
            ("mouseRatioV", 1, 50)]


def fail(where, message):
    sys.exit(f"gendata: {where}: {message}")


def default_dac():
    path = os.path.join(TOP, "platform", "vgapalette.cpp")
    with open(path, encoding="ascii") as f:
        source = f.read()
    body = re.search(r"kDefaultDac\[256 \* 3\] = \{(.*?)\};", source, re.S)
    if not body:
        fail(path, "no kDefaultDac table")
    code = re.sub(r"//[^\n]*", "", body.group(1))
    values = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{2})", code)]
    if len(values) != 768 or max(values) > 63:
        fail(path, "kDefaultDac is not 768 DAC levels of 0..63")
    return bytes(values)


def settings():
    path = os.path.join(SOURCES, "tarvo.txt")
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                key, _, value = (part.strip() for part in line.partition("="))
                values[key] = int(value)
    out = bytearray()
    for key, low, high in SETTINGS:
        if not low <= values.get(key, 0) <= high:
            fail(path, f"{key} must be given, {low}..{high}")
        out.append(values[key])
    return bytes(out)


def read_menus():
    """The menu source as {file name: [entry dict, ...]} in file order."""
    path = os.path.join(SOURCES, "menus.txt")
    menus, entries, entry = {}, None, None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            where = f"{path}:{number}"
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith("["):
                name = line.strip("[]")
                if name in menus:
                    fail(where, f"{name} given twice")
                entries = menus[name] = []
                entry = None
                continue
            key, sep, value = line.partition("=")
            key, value = key.strip(), value.strip()
            if not sep or entries is None:
                fail(where, "expected [FILE] or KEY = VALUE")
            if key == "button":
                entry = {"button": value, "run": [], "where": where}
                entries.append(entry)
            elif entry is None:
                fail(where, "an entry starts with button =")
            elif key == "run":
                entry["run"].append(value)
            elif key in ("hotkey", "text", "kind") and key not in entry:
                entry[key] = value
            else:
                fail(where, f"unexpected key {key}")
    return menus


def cp437(text, where):
    try:
        return text.encode("cp437")
    except UnicodeEncodeError:
        fail(where, f"{text!r} is not in code page 437")


def field(data, width):
    # NUL-terminated when shorter than the field, the rest NUL bytes.
    return data + bytes(width - len(data))


def record(entry, in_submenu):
    where = entry["where"]
    button = cp437(entry["button"], where)
    hotkey = cp437(entry.get("hotkey", ""), where)
    text = cp437(entry.get("text", ""), where)
    kind = KINDS.get(entry.get("kind", "program"))
    batch = b"".join(cp437(line, where) + b"\r\n" for line in entry["run"])
    if not 0 < len(button) <= BUTTON_CHARS:
        fail(where, f"button text of 1..{BUTTON_CHARS} characters")
    if len(hotkey) != 1 or hotkey not in button or hotkey.decode("cp437") in RESERVED_HOTKEYS:
        fail(where, "hotkey: one character of the button text, not H or Z")
    if not 0 < len(text) <= FIELDS["text"][1]:
        fail(where, f"text of 1..{FIELDS['text'][1]} bytes")
    if kind is None or (in_submenu and kind != 0):
        fail(where, "kind: program, or submenu in the main menu only")
    if (kind == 0) != bool(batch) or len(batch) > FIELDS["batch"][1]:
        fail(where, f"a program runs 1..{FIELDS['batch'][1]} bytes of lines, a submenu none")
    out = bytearray()
    for value, name in ((button, "button"), (hotkey, "hotkey"), (text, "text"),
                        (kind.to_bytes(2, "little"), "kind"), (batch, "batch")):
        out += field(value, FIELDS[name][1])
    return bytes(out), hotkey.upper(), kind


def menu_files():
    menus = read_menus()
    if MAIN_MENU not in menus:
        fail("menus.txt", f"no [{MAIN_MENU}]")
    files = {}
    wanted = set()
    for name, entries in menus.items():
        main = name == MAIN_MENU
        if not main and not re.fullmatch(r"UNTER[0-6]\.INI", name):
            fail("menus.txt", f"[{name}]: a menu file is HMENUE.INI or UNTER0.INI..UNTER6.INI")
        if not 0 < len(entries) <= (MAIN_LIMIT if main else SUB_LIMIT):
            fail("menus.txt", f"[{name}]: 1..{MAIN_LIMIT if main else SUB_LIMIT} entries")
        data, hotkeys = b"", set()
        for position, entry in enumerate(entries):
            rec, hotkey, kind = record(entry, not main)
            if hotkey in hotkeys:
                fail(entry["where"], "hotkey used twice in this menu")
            hotkeys.add(hotkey)
            if kind == 1:
                wanted.add(f"UNTER{position}.INI")
            data += rec
        files[name] = data
    submenus = set(files) - {MAIN_MENU}
    if submenus != wanted:
        fail("menus.txt", "each submenu entry at position p needs [UNTERp.INI], and no other")
    return files


def main():
    args = sys.argv[1:]
    if args and args[0] in ("-h", "--help"):
        print(__doc__.strip())
        return
    if len(args) > 1 or (args and args[0].startswith("-")):
        sys.exit("usage: tools/gendata.py [OUTPUT_DIR]  (see --help)")
    out_dir = args[0] if args else os.path.join(TOP, "data")
    palette = default_dac()[:PALETTE_BYTES]
    with open(os.path.join(SOURCES, "hmenue.bat"), encoding="ascii") as f:
        batch = f.read().replace("\n", "\r\n").encode("ascii")
    files = {"STANDARD.PAL": palette, "NORMAL.PAL": palette, "ANWENDER.PAL": palette,
             "TARVO.INI": settings(), "HMENUE.BAT": batch}
    files.update(menu_files())
    os.makedirs(out_dir, exist_ok=True)
    for name, data in sorted(files.items()):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
