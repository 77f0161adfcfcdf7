#!/usr/bin/env python3
"""Writes resources/sounds/alarm.wav: the manager's own alarm chime (two falling tones with
a soft decay, 0.7 s, 22050 Hz, mono, 16 bit). Run again only to change the sound."""
import math
import struct
import sys
import wave

RATE = 22050
TONES = [(0.0, 0.35, 1318.5), (0.3, 0.7, 987.8)]  # start s, end s, Hz (E6, B5)


def sample(t):
    value = 0.0
    for start, end, freq in TONES:
        if start <= t < end:
            age = t - start
            envelope = min(1.0, age / 0.005) * math.exp(-age * 7.0)
            value += 0.45 * envelope * (math.sin(2 * math.pi * freq * age) + 0.3 * math.sin(4 * math.pi * freq * age))
    return max(-1.0, min(1.0, value))


def main(path):
    frames = b"".join(struct.pack("<h", int(sample(i / RATE) * 32000)) for i in range(int(0.7 * RATE)))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/sounds/alarm.wav")
