#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the launcher's disc icons.
#
#   make-trayicons.py [DIR]                          the tray icon pictures (32x32, 32-bit BMP
#                                                    entries) into DIR (default data/txt)
#   make-trayicons.py --png SIZE launcher|trovel OUT  an application icon of SIZE pixels: the
#                                                    green tray disc, or the yellow one with a
#                                                    magnifier for Trovel
# Every measure is in tray-icon pixels (32 to the icon) and scaled to the size drawn, so an
# application icon is the tray icon drawn larger rather than scaled up.
import os
import struct
import sys
import zlib

COLOURS = {
    "trayicon": (128, 128, 128),   # default, not responding
    "trayicong": (32, 160, 32),    # waiting, reassign, mission end: a join is possible
    "trayiconj": (224, 192, 32),   # briefing
    "trayiconr": (208, 32, 32),    # playing
}
BLACK = (0, 0, 0, 255)
CLEAR = (0, 0, 0, 0)
GLASS = (230, 240, 255, 255)


def disc(rgb, size, magnifier=False):
    """The colour at point (x, y) of a SIZE-pixel icon, pixel centres at whole numbers."""
    k = size / 32.0
    c = (size - 1) / 2.0
    rim, inner = 14 * k, 12 * k

    def colour(x, y):
        dx, dy = x - c, y - c
        d = (dx * dx + dy * dy) ** 0.5
        if d > rim:
            return CLEAR
        if d > inner:
            return BLACK
        if not magnifier:
            # The white spot, top left.
            if ((dx + 5 * k) ** 2 + (dy + 5 * k) ** 2) ** 0.5 < 3 * k:
                return (255, 255, 255, 255)
            return rgb + (255,)
        # The magnifier: a lens at (-2, -2) with a handle towards bottom right.
        lens = ((dx + 2 * k) ** 2 + (dy + 2 * k) ** 2) ** 0.5
        if lens <= 5.2 * k:
            return GLASS
        if lens <= 7 * k:
            return BLACK
        t = (dx + dy) / 2.0  # along the diagonal, from 3 to 8.5
        across = abs(dx - dy) / 2 ** 0.5
        if 3 * k <= t <= 8.5 * k and across <= 1.5 * k:
            return BLACK
        return rgb + (255,)

    return colour


def ico(rgb, size=32):
    colour = disc(rgb, size)
    rows = []
    for y in range(size - 1, -1, -1):  # BMP rows go bottom up
        row = b""
        for x in range(size):
            r, g, b, a = colour(x, y)
            row += bytes((b, g, r, a))
        rows.append(row)
    pixels = b"".join(rows)
    mask = b"\x00" * (size * size // 8)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22)
    return directory + image


def png(size, kind):
    """An RGBA PNG, each pixel the mean of 4x4 samples (smooth edges); no time stamp."""
    if kind == "launcher":
        colour = disc(COLOURS["trayicong"], size)
    elif kind == "trovel":
        colour = disc(COLOURS["trayiconj"], size, magnifier=True)
    else:
        raise SystemExit("unknown icon kind: " + kind)
    n = 4
    steps = [(i + 0.5) / n - 0.5 for i in range(n)]
    raw = bytearray()
    for y in range(size):
        raw.append(0)  # no filter
        for x in range(size):
            sums = [0, 0, 0, 0]
            for sy in steps:
                for sx in steps:
                    r, g, b, a = colour(x + sx, y + sy)
                    sums[0] += r * a
                    sums[1] += g * a
                    sums[2] += b * a
                    sums[3] += a
            alpha = sums[3]
            if alpha:
                raw += bytes(round(s / alpha) for s in sums[:3]) + bytes((round(alpha / (n * n)),))
            else:
                raw += bytes(4)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def main():
    args = sys.argv[1:]
    if args and args[0] == "--png":
        if len(args) != 4:
            raise SystemExit("usage: make-trayicons.py --png SIZE launcher|trovel OUT")
        size, kind, out = int(args[1]), args[2], args[3]
        os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
        with open(out, "wb") as f:
            f.write(png(size, kind))
        return
    out = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "data", "txt")
    for name, rgb in COLOURS.items():
        with open(os.path.join(out, name + ".ico"), "wb") as f:
            f.write(ico(rgb))


if __name__ == "__main__":
    main()
