#!/usr/bin/env python3
"""A program change costs its own wait once, through norva_render: chords with
a program change at each (alternating between two sounds), in poly and mono,
at device blocks of 64, 256 and 512 samples, with rests between them and
legato, each start no later than one fade after its time (the earlier
changes' waits never add up); and a song of legato notes with a program change
every 8 bars for 5 minutes, whose sound comes back after each change (the last
too) within that one wait. A chord's start is where the sound rises again
after the change's fade (or at once when nothing sounded), less the attack the
same sound has alone.

  check_render_changes.py NORVA_RENDER WORK_DIR
"""
import os
import subprocess
import sys

# The shared module is read from the source tree: write no bytecode there.
sys.dont_write_bytecode = True
from render_check_files import wav_samples

render, work = sys.argv[1], sys.argv[2]
out = os.path.join(work, "changes_check.wav")
failures = []
# One fade (about 33 ms while a sound plays) and a device block of 512 at 48 kHz.
ONE_WAIT_MS = 33.0 + 512 * 1000.0 / 48000.0 + 3.0
SILENT, HEARD = 1e-4, 0.003  # -80 and -50 dBFS


def levels(args):
    """Renders --raw at 48 kHz; the peak of each 0.5 ms window."""
    r = subprocess.run([render, "--out", out, "--raw", "--rate", "48000", "--seed", "1"] + args, capture_output=True, text=True,
                       timeout=600)
    if r.returncode != 0:
        raise SystemExit("%s: exit %d %s" % (" ".join(args), r.returncode, r.stderr[:300]))
    s = wav_samples(out)[1]
    w = 48  # 0.5 ms of stereo frames
    return [max(abs(x) for x in s[i : i + w]) for i in range(0, len(s), w)]


def start_after(peaks, ms):
    """The sound's start at or after `ms`: past the fade's silence (if it
    sounded), the first window heard."""
    i = int(ms * 2)
    while i < len(peaks) and peaks[i] >= SILENT and i < int(ms * 2) + 400:
        i += 1
    while i < len(peaks) and peaks[i] < HEARD:
        i += 1
    return i / 2.0 if i < len(peaks) else None


def attack(slot, mode, keys):
    """Where a chord of the sound alone is first heard, after its time."""
    args = ["--slot", str(slot), "--mode", mode, "--tail", "200"]
    for k in keys:
        args += ["--note", "100:%d:100:250" % k]
    return start_after(levels(args), 100.0) - 100.0


KEYS = (60, 64, 67)
for base in (0, 8):
    for mode in ("poly", "mono"):
        own = {p: attack(p, mode, KEYS) for p in (0, 1)}
        for block, style in ((256, "the issue's"), (64, "rests"), (512, "rests"), (64, "legato"), (512, "legato")):
            length, step = {"the issue's": (250, 500), "rests": (450, 500), "legato": (500, 500)}[style]
            args = ["--slot", str(base), "--mode", mode, "--block", str(block), "--tail", "300"]
            times = [100 + step * i for i in range(12)]
            for i, t in enumerate(times):
                args += ["--program", "%d:%d" % (t, i % 2)]
                for k in KEYS:
                    args += ["--note", "%d:%d:100:%d" % (t, k, length)]
            peaks = levels(args)
            late = []
            for i, t in enumerate(times):
                s = start_after(peaks, t)
                late.append(None if s is None else s - t - own[i % 2])
            print("slot %d %s, blocks of %d, %s chords: each starts %s ms after its time (its sound alone: %.1f / %.1f)"
                  % (base, mode, block, style, " ".join("-" if x is None else "%.0f" % x for x in late), own[0], own[1]))
            if any(x is None or x > ONE_WAIT_MS for x in late):
                failures.append("slot %d %s, blocks of %d, %s: a chord more than one wait late: %s"
                                % (base, mode, block, style, late))

# A song: legato eighths (250 ms, each note's off at the next one's on) for
# 5 minutes, a program change every 8 bars (16 s at 120 BPM) on a note.
for mode in ("mono", "poly"):
    args = ["--slot", "0", "--mode", mode, "--block", "512", "--tail", "300"]
    melody = (60, 62, 64, 65, 67, 65, 64, 62)
    for i in range(5 * 60 * 4):
        args += ["--note", "%d:%d:100:250" % (100 + 250 * i, melody[i % 8])]
    changes = [100 + 16000 * k for k in range(1, 19)]
    for k, t in enumerate(changes):
        args += ["--program", "%d:%d" % (t, (k + 1) % 2)]
    peaks = levels(args)
    back = [start_after(peaks, t) - t for t in changes]
    print("song, %s: the sound is back %s ms after each of its %d program changes" % (mode, " ".join(
        "%.0f" % b for b in back), len(changes)))
    if max(back) > ONE_WAIT_MS or back[-1] > back[0] + 5.0:
        failures.append("song, %s: the sound comes back %s ms after its changes" % (mode, back))

for f in failures:
    print("FAIL: " + f)
sys.exit(1 if failures else 0)
