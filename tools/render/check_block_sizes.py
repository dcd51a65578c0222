#!/usr/bin/env python3
"""One stream at any device block size ends the same. A phrase of overlapping
notes of one key, zero-length notes (the note-off after the note-on, or
sorted ahead of it, at one instant), a chord and a bend, all at whole
milliseconds, renders bit for bit the same at every block size where the
engine's blocks fall on the same frames (48 and 96 kHz), in mono, poly and
MPE. At every rate, zero-length notes sorted off first with their note-on
half a millisecond later (a device block's end between the two at some of
them, at every block size) each sound and leave nothing sounding.

  check_block_sizes.py NORVA_RENDER WORK_DIR
"""
import math
import os
import subprocess
import sys

# The shared module is read from the source tree: write no bytecode there.
sys.dont_write_bytecode = True
from render_check_files import wav_samples, write_midi

render, work = sys.argv[1], sys.argv[2]
failures = []
# Named apart from the other render checks' files: they share the folder and run side by side.
PREFIX = "block_sizes_"
BLOCKS = [16, 33, 100, 512, 2048]
MODES = ["mono", "poly", "mpe"]
TAIL_MS = 1500


def midi_file(name, events, channel):
    """Events (ms, bytes), in the order given at one instant; a tick is half a millisecond (2000 ppq at 60 BPM)."""
    data = [(int(round(ms * 2)), [b[0] | channel] + b[1:]) for ms, b in sorted(events, key=lambda e: e[0])]
    return write_midi(os.path.join(work, PREFIX + name + ".mid"), data, ppq=2000, quarter_us=1000000)


def on(ms, key, velocity=100):
    return (ms, [0x90, key, velocity])


def off(ms, key):
    return (ms, [0x80, key, 0])


PAIR_GAP_MS = 37  # between zero-length notes: every block size cuts some of them between off and note-on


def stray_pairs(first_ms, count, key, later_ms):
    """Zero-length notes sorted off first: an off at a whole millisecond, its note-on `later_ms` after it."""
    events = []
    for i in range(count):
        t = first_ms + PAIR_GAP_MS * i
        events += [off(t, key), on(t + later_ms, key)]
    return events


PHRASE = ([on(0, 60), on(16, 64, 90), on(16, 67, 80), on(250, 60, 70), off(333, 64), off(333, 67),
           on(400, 72), off(400, 72), off(500, 60), off(1000, 60)]
          + stray_pairs(600, 8, 62, 0)
          + [on(1100, 48, 110), (1200, [0xE0, 0, 80]), off(1400, 48), (1450, [0xE0, 0, 64])])
PAIRS_FROM_MS, PAIR_COUNT = 100, 16
PAIRS = stray_pairs(PAIRS_FROM_MS, PAIR_COUNT, 60, 0.5)


def play(midi, rate, block, mode):
    out = os.path.join(work, PREFIX + "check.wav")
    args = [render, "--out", out, "--slot", "0", "--seed", "1", "--mode", mode, "--rate", str(rate),
            "--block", str(block), "--tail", str(TAIL_MS), "--midi", midi]
    r = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise SystemExit("%s: exit %d %s" % (" ".join(args[3:]), r.returncode, r.stderr[:300]))
    return wav_samples(out)


def tail_db(rate, samples, ms=300):
    """The level of the last `ms` of a render."""
    n = int(ms * rate / 1000) * 2
    last = samples[-n:]
    return 10 * math.log10(sum(x * x for x in last) / max(len(last), 1) + 1e-30)


def peak_db(rate, samples, from_ms, to_ms):
    part = samples[int(from_ms * rate / 1000) * 2 : int(to_ms * rate / 1000) * 2]
    return 20 * math.log10(max((abs(x) for x in part), default=0.0) + 1e-30)


def label(rate, block, mode):
    return "%s at %d Hz, blocks of %d" % (mode, rate, block)


renders = 0
for mode in MODES:
    channel = 1 if mode == "mpe" else 0  # MPE: a member channel
    phrase = midi_file("phrase_" + mode, PHRASE, channel)
    pairs = midi_file("pairs_" + mode, PAIRS, channel)
    # Bit for bit the same where the engine's blocks fall on the same frames.
    for rate in (48000, 96000):
        first = None
        for block in BLOCKS:
            rate_out, samples = play(phrase, rate, block, mode)
            renders += 1
            level = tail_db(rate_out, samples)
            if level > -100:
                failures.append("%s: still sounding at the phrase's end (%.1f dB)" % (label(rate, block, mode), level))
            if first is None:
                first = (block, samples)
            elif samples != first[1]:
                diff = next(i for i in range(min(len(samples), len(first[1]))) if samples[i] != first[1][i]) \
                    if len(samples) == len(first[1]) else 0
                failures.append("%s: not the render at blocks of %d (%d frames against %d, first apart at %.2f ms)"
                                % (label(rate, block, mode), first[0], len(samples) // 2, len(first[1]) // 2,
                                   diff / 2 * 1000.0 / rate))
    # Every rate: the zero-length notes sorted off first end, whatever cuts their millisecond.
    for rate in (44100, 48000, 88200, 96000, 192000):
        for block in BLOCKS:
            rate_out, samples = play(pairs, rate, block, mode)
            renders += 1
            level = tail_db(rate_out, samples)
            if level > -100:
                failures.append("%s: a zero-length note sorted off first is still sounding at the end (%.1f dB)"
                                % (label(rate, block, mode), level))
            for i in range(PAIR_COUNT):
                t = PAIRS_FROM_MS + PAIR_GAP_MS * i
                if peak_db(rate_out, samples, t, t + 10) < -60:
                    failures.append("%s: the zero-length note at %d ms is not heard" % (label(rate, block, mode), t))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("%d renders: one stream ends the same at every block size" % renders)
