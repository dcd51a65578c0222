"""The files the render checks read and write: the samples of norva_render's
32-bit float WAV output, and a one-track Standard MIDI File."""
import array
import struct


def wav_samples(path):
    """(rate, interleaved float samples) of a WAV file of 32-bit floats."""
    blob = open(path, "rb").read()
    pos, rate = 12, 48000
    while pos + 8 <= len(blob):
        tag, size = blob[pos : pos + 4], struct.unpack("<I", blob[pos + 4 : pos + 8])[0]
        if tag == b"fmt ":
            rate = struct.unpack("<I", blob[pos + 12 : pos + 16])[0]
        if tag == b"data":
            samples = array.array("f")
            samples.frombytes(blob[pos + 8 : pos + 8 + size])
            return rate, samples
        pos += 8 + size + (size & 1)
    raise SystemExit("no samples in " + path)


def write_midi(path, events, ppq=960, quarter_us=500000):
    """One track (120 BPM unless quarter_us says otherwise); events (tick, bytes) in file order."""
    track, last = bytearray(b"\x00\xff\x51\x03" + struct.pack(">I", quarter_us)[1:]), 0
    for tick, data in events:
        delta, last = tick - last, tick
        v = bytearray([delta & 0x7F])
        delta >>= 7
        while delta:
            v.insert(0, 0x80 | (delta & 0x7F))
            delta >>= 7
        track += v + bytes(data)
    track += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, ppq) + b"MTrk" + struct.pack(">I", len(track)) + track)
    return path
