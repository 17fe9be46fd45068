#!/usr/bin/env python3
"""Writes beep.wav, the sound played when a decode finds something: a short two-tone chime,
mono, 11,025 Hz, 16-bit PCM. Run from this folder to regenerate it."""

import math
import struct

RATE = 11025


def tone(freq, seconds, volume):
    count = int(RATE * seconds)
    fade = int(RATE * 0.008)  # soft edges, no clicks
    out = []
    for i in range(count):
        envelope = min(1.0, i / fade, (count - 1 - i) / fade)
        decay = math.exp(-3.0 * i / count)
        out.append(volume * envelope * decay * math.sin(2 * math.pi * freq * i / RATE))
    return out


def main():
    samples = tone(1318.5, 0.09, 0.55) + tone(1760.0, 0.16, 0.55)
    pcm = b"".join(struct.pack("<h", int(round(s * 32767))) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(pcm)) + pcm
    with open("beep.wav", "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


if __name__ == "__main__":
    main()
