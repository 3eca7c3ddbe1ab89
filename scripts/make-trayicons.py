#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the launcher's tray icon pictures (32x32, 32-bit BMP entries) into data/txt.
import os
import struct
import sys

COLOURS = {
    "trayicon": (128, 128, 128),   # default, not responding
    "trayicong": (32, 160, 32),    # waiting, reassign, mission end: a join is possible
    "trayiconj": (224, 192, 32),   # briefing
    "trayiconr": (208, 32, 32),    # playing
}


def icon(rgb, size=32):
    rows = []
    c = (size - 1) / 2.0
    r = size / 2.0 - 2
    for y in range(size - 1, -1, -1):  # BMP rows go bottom up
        row = b""
        for x in range(size):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            if d <= r - 2:
                hl = ((x - c + 5) ** 2 + (y - c + 5) ** 2) ** 0.5 < 3
                b, g, rr = (255, 255, 255) if hl else (rgb[2], rgb[1], rgb[0])
                row += bytes((b, g, rr, 255))
            elif d <= r:
                row += bytes((0, 0, 0, 255))
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(row)
    pixels = b"".join(rows)
    mask = b"\x00" * (size * size // 8)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22)
    return directory + image


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "txt")
    for name, rgb in COLOURS.items():
        with open(os.path.join(out, name + ".ico"), "wb") as f:
            f.write(icon(rgb))


if __name__ == "__main__":
    main()
