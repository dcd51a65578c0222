#!/usr/bin/env python3
"""Prints the peak magnitude (0..1) of a 16-bit PCM WAV file."""
import struct
import sys
import wave

with wave.open(sys.argv[1]) as w:
    if w.getsampwidth() != 2:
        sys.exit("expected 16-bit samples")
    data = w.readframes(w.getnframes())
samples = struct.unpack("<%dh" % (len(data) // 2), data)
print("%.6f" % (max((abs(s) for s in samples), default=0) / 32768.0))
