#!/usr/bin/env python3
"""Draws the program's icon, a note over the title strip and the progress
bar, as 16-colour XPM images of 32 x 32 and 16 x 16 pixels, and the closed
and open folders of the folder list at 16 x 16. The launchers' icons are the
same pictures as PNG, the larger ones scaled up by whole pixels without
smoothing, so that they keep the look of the small ones.

Run from anywhere; it rewrites src/app/icons/orvalle-32.xpm and -16.xpm,
src/platform/widgets/icons/folder-closed.xpm and folder-open.xpm, and
data/icons/<size>x<size>/org.orvalle.Orvalle.png."""

import os
import struct
import zlib

PALETTE = {
    " ": "None",
    ".": "#000000",   # title strip, outlines
    "p": "#400040",   # the window's background
    "q": "#800080",   # its lit edge
    "w": "#FFFFFF",   # the note and the title
    "g": "#C0C0C0",   # the note's shading
    "b": "#000080",   # the progress bar
    "r": "#FF0000",   # its filled part
    "y": "#FFFF00",   # a folder
    "o": "#808000",   # its shaded side
}


def canvas(size):
    return [[" "] * size for _ in range(size)]


def fill(img, x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if 0 <= x < len(img) and 0 <= y < len(img):
                img[y][x] = c


def stamp(img, x0, y0, rows):
    """Copies a small pattern; blanks in it leave the image as it is."""
    for dy, row in enumerate(rows):
        for dx, c in enumerate(row):
            if c != " ":
                img[y0 + dy][x0 + dx] = c


def body(img, size, corner):
    """A rounded purple tile with a dark outline and a lit top-left edge."""
    n = size - 1
    fill(img, 0, 0, n, n, ".")
    fill(img, 1, 1, n - 1, n - 1, "p")
    fill(img, 1, 1, n - 1, 1, "q")
    fill(img, 1, 1, 1, n - 1, "q")
    for i in range(corner):
        for j in range(corner - i):
            for x, y in ((i, j), (n - i, j), (i, n - j), (n - i, n - j)):
                img[y][x] = " "


def icon32():
    img = canvas(32)
    body(img, 32, 3)
    # The title strip with a short title entering from the right.
    fill(img, 3, 3, 28, 9, ".")
    fill(img, 20, 5, 21, 7, "w")
    fill(img, 23, 5, 24, 7, "w")
    fill(img, 26, 5, 28, 7, "w")
    # An eighth note: a slanted head, the stem and its flag.
    stamp(img, 8, 11, [
        "      ww    ",
        "      www   ",
        "      wwww  ",
        "      ww www",
        "      ww  ww",
        "      ww  ww",
        "      ww   w",
        "      ww    ",
        "   wwwww    ",
        " wwgwwwww   ",
        "wwgwwwwww   ",
        "wwwwwwww    ",
        " wwwwww     ",
    ])
    # The progress bar, a little more than half played.
    fill(img, 3, 25, 28, 28, ".")
    fill(img, 4, 26, 27, 27, "b")
    fill(img, 4, 26, 17, 27, "r")
    return img


def icon16():
    img = canvas(16)
    body(img, 16, 1)
    fill(img, 2, 2, 13, 4, ".")
    fill(img, 10, 3, 13, 3, "w")
    stamp(img, 4, 5, [
        "    w  ",
        "    ww ",
        "    w w",
        "    w  ",
        "  www  ",
        " wwww  ",
        "  ww   ",
    ])
    fill(img, 2, 12, 13, 13, "b")
    fill(img, 2, 12, 8, 13, "r")
    return img


FOLDER_CLOSED = [
    "                ",
    "                ",
    "  .....         ",
    " .wyyyy.        ",
    ".wyyyyyy......  ",
    ".wwwwwwwwwwwww. ",
    ".wyyyyyyyyyyyo. ",
    ".wyyyyyyyyyyyo. ",
    ".wyyyyyyyyyyyo. ",
    ".wyyyyyyyyyyyo. ",
    ".wyyyyyyyyyyyo. ",
    ".wyyyyyyyyyyyo. ",
    ".ooooooooooooo. ",
    " .............  ",
    "                ",
    "                ",
]

FOLDER_OPEN = [
    "                ",
    "                ",
    "  .....         ",
    " .wyyyy.        ",
    ".wyyyyyy......  ",
    ".wyyyyyyyyyyyo. ",
    ".wyy..........  ",
    ".wy.wwwwwwwwwww.",
    ".wy.yyyyyyyyyy. ",
    ".w.wyyyyyyyyyo. ",
    ".w.yyyyyyyyyyo. ",
    "..wyyyyyyyyyo.  ",
    "..ooooooooooo.  ",
    " ............   ",
    "                ",
    "                ",
]


def write_xpm(path, name, img):
    used = sorted({c for row in img for c in row})
    size = len(img)
    lines = [f'"{size} {size} {len(used)} 1",']
    lines += [f'"{c} c {PALETTE[c]}",' for c in used]
    lines += [f'"{"".join(row)}",' for row in img]
    lines[-1] = lines[-1].rstrip(",")
    with open(path, "w", encoding="ascii") as f:
        f.write("/* XPM */\n")
        f.write(f"static const char* {name}[] = {{\n")
        f.write("\n".join(lines))
        f.write("\n};\n")


def write_png(path, img, scale):
    """An 8-bit RGBA PNG of img, each pixel a square of scale pixels."""
    def rgba(c):
        colour = PALETTE[c]
        if colour == "None":
            return b"\0\0\0\0"
        return bytes.fromhex(colour[1:]) + b"\xff"

    rows = b""
    for row in img:
        line = b"".join(rgba(c) * scale for c in row)
        rows += (b"\0" + line) * scale
    size = len(img) * scale

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


# Each launcher size from the drawing that divides it.
PNG_SIZES = [(16, 16, 1), (32, 32, 1), (48, 16, 3), (64, 32, 2), (128, 32, 4), (256, 32, 8)]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "src", "app", "icons")
    os.makedirs(out, exist_ok=True)
    write_xpm(os.path.join(out, "orvalle-32.xpm"), "orvalle_32", icon32())
    write_xpm(os.path.join(out, "orvalle-16.xpm"), "orvalle_16", icon16())
    folders = os.path.join(here, "..", "src", "platform", "widgets", "icons")
    os.makedirs(folders, exist_ok=True)
    write_xpm(os.path.join(folders, "folder-closed.xpm"), "folder_closed", [list(row) for row in FOLDER_CLOSED])
    write_xpm(os.path.join(folders, "folder-open.xpm"), "folder_open", [list(row) for row in FOLDER_OPEN])
    icons = os.path.join(here, "..", "data", "icons")
    drawings = {16: icon16(), 32: icon32()}
    for size, drawing, scale in PNG_SIZES:
        write_png(os.path.join(icons, f"{size}x{size}", "org.orvalle.Orvalle.png"), drawings[drawing], scale)


if __name__ == "__main__":
    main()
