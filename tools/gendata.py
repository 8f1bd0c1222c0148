#!/usr/bin/env python3
"""Writes data/: the files a new working directory of the menu shell needs.

  STANDARD.PAL  the DAC as the BIOS sets it for text mode 3
  NORMAL.PAL    the shell's factory palette: the DAC after the mode 12h set
  ANWENDER.PAL  the user's palette, at first the factory one
  TARVO.INI     the settings of tools/data/tarvo.txt
  HMENUE.INI, UNTERp.INI  the menus of tools/data/menus.txt, written by
                the shell itself: tarvo --import-menus (tarvo --help
                describes the form)
  HMENUE.BAT    the outer loop for a DOS host, tools/data/hmenue.bat

A palette file holds DAC registers 0..255 as red, green, blue (0..63) and
stops after the green byte of register 255: 767 bytes. The BIOS of the
virtual PC loads the same table for modes 03h and 12h; it is read from the
generated platform/vgapalette.cpp so that both always agree.

Usage: tools/gendata.py [OUTPUT_DIR]   (default: data/ of the source tree)
tarvo is $TARVO when set, else build/host/tarvo of the source tree.
"""

import os
import re
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCES = os.path.join(TOP, "tools", "data")

PALETTE_BYTES = 767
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


def import_menus(out_dir):
    tarvo = os.environ.get("TARVO") or os.path.join(TOP, "build", "host", "tarvo")
    menus = os.path.join(SOURCES, "menus.txt")
    try:
        done = subprocess.run([tarvo, "--import-menus", menus, "--dir", out_dir])
    except OSError as error:
        fail(tarvo, f"cannot run it ({error.strerror}): build it or set TARVO")
    if done.returncode != 0:
        fail(menus, f"tarvo --import-menus ended with {done.returncode}")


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
    os.makedirs(out_dir, exist_ok=True)
    for name, data in sorted(files.items()):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
    import_menus(out_dir)


if __name__ == "__main__":
    main()
