#!/usr/bin/env python3
"""Draws the program's icon, a note over the title strip and the progress
bar: as 16-colour XPM images of 32 x 32 and 16 x 16 pixels for the window,
and as a scalable SVG drawing for the launchers, from which rsvg-convert
(Debian package librsvg2-bin) makes their PNG sizes, so that a large icon is
drawn at its size rather than scaled up from a small one. Also the closed and
open folders of the folder list at 16 x 16.

Run from anywhere; it rewrites src/app/icons/orvalle-32.xpm and -16.xpm,
src/platform/widgets/icons/folder-closed.xpm and folder-open.xpm,
data/icons/scalable/org.orvalle.Orvalle.svg and
data/icons/<size>x<size>/org.orvalle.Orvalle.png."""

import os
import subprocess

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


# The 32-pixel drawing again, in the same units, as shapes: edges fall on
# whole units, so the sizes that are multiples of 16 stay sharp.
SVG = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
  <title>Orvalle</title>
  <rect x="0.5" y="0.5" width="31" height="31" rx="3.5" fill="#400040" stroke="#000000"/>
  <path d="M1.5 27.5 V5 A3.5 3.5 0 0 1 5 1.5 H27.5" fill="none" stroke="#800080"/>
  <rect x="3" y="3" width="26" height="7" fill="#000000"/>
  <rect x="20" y="5" width="2" height="3" fill="#FFFFFF"/>
  <rect x="23" y="5" width="2" height="3" fill="#FFFFFF"/>
  <rect x="26" y="5" width="3" height="3" fill="#FFFFFF"/>
  <rect x="14" y="11" width="2" height="11" fill="#FFFFFF"/>
  <path d="M16 11 C16.5 13 20.5 14 20 18.5 C19.6 16.5 18 15.5 16 15 Z" fill="#FFFFFF"/>
  <ellipse cx="12" cy="21.6" rx="4.2" ry="2.7" transform="rotate(-22 12 21.6)" fill="#FFFFFF"/>
  <ellipse cx="10.2" cy="21.4" rx="1.1" ry="0.7" transform="rotate(-40 10.2 21.4)" fill="#C0C0C0"/>
  <rect x="3" y="25" width="26" height="4" fill="#000000"/>
  <rect x="4" y="26" width="24" height="2" fill="#000080"/>
  <rect x="4" y="26" width="14" height="2" fill="#FF0000"/>
</svg>
"""

PNG_SIZES = [16, 32, 48, 64, 128, 256]


def write_svg_and_pngs(icons):
    svg = os.path.join(icons, "scalable", "org.orvalle.Orvalle.svg")
    os.makedirs(os.path.dirname(svg), exist_ok=True)
    with open(svg, "w", encoding="utf-8") as f:
        f.write(SVG)
    for size in PNG_SIZES:
        png = os.path.join(icons, f"{size}x{size}", "org.orvalle.Orvalle.png")
        os.makedirs(os.path.dirname(png), exist_ok=True)
        subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size), "--output", png, svg],
                       check=True)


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
    write_svg_and_pngs(os.path.join(here, "..", "data", "icons"))


if __name__ == "__main__":
    main()
