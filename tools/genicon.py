#!/usr/bin/env python3
"""Writes launcher/tarvo.png, the desktop icon: the emblem of the maker panel
as the shell itself draws it.

It runs tarvo headless in a fresh working directory, slides the maker panel
in with Ctrl+C, takes a screenshot, cuts out the emblem with the dashes of
the red rule that step into its corner, makes the panel's cyan around it
and the rule that runs out of the picture transparent, so the emblem stands
whole, and enlarges it three times, pixel for pixel, onto a 256 x 256
canvas.

Usage: tools/genicon.py [TARVO_BINARY [OUTPUT]]
       (default: build/host/tarvo and launcher/tarvo.png of the source tree)
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The emblem in the panel, inclusive; the panel lies in the top 58 rows.
LEFT, TOP_ROW, RIGHT, BOTTOM = 356, 6, 436, 53
SCALE = 3
SIZE = 256

SCRIPT = "wait 1500\nkey Ctrl+c\nwait 1500\nscreenshot panel.png\nkey F10\nwait 500\n"


def chunks(data):
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def read_rgb_png(path):
    """Pixels of an 8-bit RGB PNG as rows of (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    idat = b""
    for kind, body in chunks(data):
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 2 or interlace:
                sys.exit(f"{path}: not an 8-bit RGB PNG without interlace")
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, line = line[0], bytearray(line[1:])
        for i in range(stride):
            left = line[i - 3] if i >= 3 else 0
            up = previous[i]
            corner = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * 3:x * 3 + 3]) for x in range(width)])
        previous = line
    return rows


def write_rgba_png(path, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def clear_from_edge(cut, colour, edges):
    """Makes `colour` clear where it is reachable from the given edges."""
    height, width = len(cut), len(cut[0])
    todo = []
    if "top" in edges:
        todo += [(x, 0) for x in range(width)]
    if "bottom" in edges:
        todo += [(x, height - 1) for x in range(width)]
    if "left" in edges:
        todo += [(0, y) for y in range(height)]
    if "right" in edges:
        todo += [(width - 1, y) for y in range(height)]
    while todo:
        x, y = todo.pop()
        if 0 <= x < width and 0 <= y < height and cut[y][x] == colour:
            cut[y][x] = (0, 0, 0, 0)
            todo += [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]


def emblem(picture):
    """The cut-out as RGBA, the panel colour reachable from its edge clear,
    and the rule that runs in from the left; its dashes stay."""
    cut = [[(*picture[y][x], 255) for x in range(LEFT, RIGHT + 1)] for y in range(TOP_ROW, BOTTOM + 1)]
    clear_from_edge(cut, cut[0][0], ("top", "bottom", "left", "right"))
    rule = next(pixel for pixel in (row[0] for row in cut) if pixel[3] == 255)
    clear_from_edge(cut, rule, ("left",))
    return cut


def main():
    tarvo = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(TOP, "build", "host", "tarvo")
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(TOP, "launcher", "tarvo.png")
    with tempfile.TemporaryDirectory() as work:
        for name in os.listdir(os.path.join(TOP, "data")):
            shutil.copy(os.path.join(TOP, "data", name), work)
        script = os.path.join(work, "panel.txt")
        with open(script, "w") as f:
            f.write(SCRIPT)
        run = subprocess.run([tarvo, "--headless", "--script", script, "--dir", work], cwd=work)
        if run.returncode != 1:
            sys.exit(f"tarvo ended with {run.returncode}, not 1")
        cut = emblem(read_rgb_png(os.path.join(work, "panel.png")))

    canvas = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
    left = (SIZE - len(cut[0]) * SCALE) // 2
    top = (SIZE - len(cut) * SCALE) // 2
    for y, row in enumerate(cut):
        for x, pixel in enumerate(row):
            for dy in range(SCALE):
                for dx in range(SCALE):
                    canvas[top + y * SCALE + dy][left + x * SCALE + dx] = pixel
    write_rgba_png(output, canvas)


if __name__ == "__main__":
    main()
