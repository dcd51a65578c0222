#!/usr/bin/env python3
"""Writes example.mid: a one-track Standard MIDI File (480 ticks per quarter,
120 BPM) with a C major scale, a chord with sustain pedal and pitch bend, and
a program change to slot 1 and back. Used by the render tool's tests."""
import struct
import sys


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


events = []  # (tick, bytes)
t = 0
for key in (60, 62, 64, 65, 67, 69, 71, 72):
    events.append((t, bytes([0x90, key, 100])))
    events.append((t + 220, bytes([0x80, key, 0])))
    t += 240
events.append((t, bytes([0xB0, 64, 127])))
for key in (60, 64, 67):
    events.append((t, bytes([0x90, key, 90])))
events.append((t + 240, bytes([0xE0, 0x00, 0x50])))
events.append((t + 480, bytes([0xC0, 1])))
for key in (60, 64, 67):
    events.append((t + 900, bytes([0x80, key, 0])))
events.append((t + 960, bytes([0xB0, 64, 0])))
events.append((t + 960, bytes([0xC0, 0])))
events.sort(key=lambda e: e[0])

track = bytearray()
track += b"\x00\xFF\x51\x03" + (500000).to_bytes(3, "big")
last = 0
for tick, data in events:
    track += vlq(tick - last) + data
    last = tick
track += b"\x00\xFF\x2F\x00"

out = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + bytes(track)
with open(sys.argv[1] if len(sys.argv) > 1 else "example.mid", "wb") as f:
    f.write(out)
