#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the launcher's own alarm waves into data/txt/media: a short two-tone chime
# (notify.wav) and a rising fanfare (tada.wav), 22050 Hz, 16-bit mono. The launcher plays them
# when the Wine prefix has no wave of that name.
import math
import os
import struct
import sys
import wave

RATE = 22050


def note(freq, seconds, volume=0.45, decay=6.0):
    """A bell-like note: the tone and two overtones, a 5 ms attack, an exponential decay."""
    out = []
    n = int(RATE * seconds)
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / 0.005) * math.exp(-decay * t)
        s = (math.sin(2 * math.pi * freq * t)
             + 0.35 * math.sin(2 * math.pi * 2 * freq * t)
             + 0.12 * math.sin(2 * math.pi * 3 * freq * t)) / 1.47
        out.append(volume * env * s)
    return out


def mix(parts, seconds):
    """Notes placed at their start times, added and clipped."""
    total = [0.0] * int(RATE * seconds)
    for start, samples in parts:
        at = int(RATE * start)
        for i, s in enumerate(samples):
            if at + i < len(total):
                total[at + i] += s
    return [max(-1.0, min(1.0, s)) for s in total]


def fade_out(samples, seconds=0.02):
    n = int(RATE * seconds)
    for i in range(n):
        samples[-1 - i] *= i / n
    return samples


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(s * 32767))) for s in samples))


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "txt", "media")
    if len(sys.argv) > 1:
        root = sys.argv[1]
    os.makedirs(root, exist_ok=True)
    # E6 then C6: a falling third, the usual "something happened" chime.
    chime = mix([(0.0, note(1318.5, 0.25, decay=9)), (0.12, note(1046.5, 0.30, decay=9))], 0.42)
    write(os.path.join(root, "notify.wav"), fade_out(chime))
    # C5 E5 G5 and a held C6 over a C major chord.
    fanfare = mix([
        (0.00, note(523.3, 0.16, 0.35, 8)),
        (0.12, note(659.3, 0.16, 0.35, 8)),
        (0.24, note(784.0, 0.16, 0.35, 8)),
        (0.36, note(1046.5, 0.60, 0.40, 3.5)),
        (0.36, note(523.3, 0.60, 0.20, 3.5)),
        (0.36, note(659.3, 0.60, 0.18, 3.5)),
    ], 0.98)
    write(os.path.join(root, "tada.wav"), fade_out(fanfare))


if __name__ == "__main__":
    main()
