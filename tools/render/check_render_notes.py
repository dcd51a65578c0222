#!/usr/bin/env python3
"""Every note played through norva_render is heard, and none sticks: notes
shorter than the engine's 1 ms block (0.5 ms, one tick at 960 ppq) sound on a
kick, a plucked bass and a lead in mono and poly; a zero-length note in a MIDI
file (its note-off read ahead of its note-on) is silent soon after its
instant; --note arguments out of time order play every hit as in order; a
note at time 0 sounds from its start whatever --preroll says; and a note sent
with a program change is heard (as without it when the slot was loaded).

  check_render_notes.py NORVA_RENDER WORK_DIR
"""
import array
import os
import struct
import subprocess
import sys

render, work = sys.argv[1], sys.argv[2]
out = os.path.join(work, "notes_check.wav")
failures = []
KICK, PLUCK_BASS, VA_LEAD = "51", "4", "8"


def frames(args):
    """Renders and returns (rate, interleaved stereo floats) of the output."""
    r = subprocess.run([render, "--out", out] + args, capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise SystemExit("%s: exit %d %s" % (" ".join(args), r.returncode, r.stderr[:300]))
    blob = open(out, "rb").read()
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
    raise SystemExit("no samples in " + out)


def peak(rendered, from_ms=0.0, to_ms=None):
    rate, s = rendered
    a = int(from_ms * rate / 1000) * 2
    b = len(s) if to_ms is None else int(to_ms * rate / 1000) * 2
    return max((abs(x) for x in s[a:b]), default=0.0)


def midi_file(name, events, ppq=960):
    """One track at 120 BPM; events (tick, bytes) in file order."""
    track, last = bytearray(b"\x00\xff\x51\x03\x07\xa1\x20"), 0
    for tick, data in events:
        delta = tick - last
        vlq = [delta & 0x7F]
        while delta > 0x7F:
            delta >>= 7
            vlq.insert(0, 0x80 | (delta & 0x7F))
        track += bytes(vlq) + bytes(data)
        last = tick
    track += b"\x00\xff\x2f\x00"
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, ppq) + b"MTrk" + struct.pack(">I", len(track)) + track)
    return path


HEARD = 0.003  # -50 dBFS
for mode in ("mono", "poly"):
    for slot in (KICK, PLUCK_BASS, VA_LEAD):
        for length in ("0.5", "1.0"):
            p = peak(frames(["--slot", slot, "--mode", mode, "--note", "0:48:100:" + length, "--tail", "300"]))
            print("slot %s %s, a %s ms note: peak %.4f" % (slot, mode, length, p))
            if not p > HEARD:
                failures.append("slot %s %s: a %s ms note peaks at %.5f, not heard" % (slot, mode, length, p))

    # Four 1-tick notes (0.52 ms) one second apart.
    ticks = []
    for k in range(4):
        ticks += [(k * 1920, (0x90, 48, 100)), (k * 1920 + 1, (0x80, 48, 0))]
    kicks = frames(["--slot", KICK, "--mode", mode, "--midi", midi_file("one_tick.mid", ticks), "--tail", "300"])
    hits = [peak(kicks, k * 1000.0, k * 1000.0 + 500.0) for k in range(4)]
    print("%s, 1-tick kicks: %s" % (mode, " ".join("%.4f" % h for h in hits)))
    if not min(hits) > HEARD:
        failures.append("%s: 1-tick kicks peak at %s" % (mode, hits))

    # Zero-length notes, written on then off at one tick: alone, and inside a longer file.
    alone = midi_file("zero_length.mid", [(0, (0x90, 60, 100)), (0, (0x80, 60, 0))])
    inside = midi_file("zero_length_inside.mid", [(0, (0x90, 64, 100)), (480, (0x90, 60, 100)), (480, (0x80, 60, 0)),
                                                  (960, (0x80, 64, 0)), (1920, (0x90, 67, 100)), (2400, (0x80, 67, 0))])
    for path, quiet_from in ((alone, 500.0), (inside, 2000.0)):
        rest = peak(frames(["--slot", VA_LEAD, "--mode", mode, "--midi", path, "--tail", "2500"]), quiet_from)
        print("%s, %s: peak from %.0f ms %.6f" % (mode, os.path.basename(path), quiet_from, rest))
        if not rest < 0.001:
            failures.append("%s: %s still sounds at %.5f from %.0f ms" % (mode, os.path.basename(path), rest, quiet_from))

    # Eight full-gate kicks 250 ms apart, the arguments in and out of time order.
    notes = [["--note", "%d:48:100:250" % (k * 250)] for k in range(8)]
    levels = {}
    for order in ("in order", "reversed"):
        args = sum(notes if order == "in order" else notes[::-1], [])
        r = frames(["--slot", KICK, "--mode", mode, "--tail", "300"] + args)
        levels[order] = [peak(r, k * 250.0, k * 250.0 + 240.0) for k in range(8)]
    print("%s, 8 kicks reversed: %s" % (mode, " ".join("%.4f" % h for h in levels["reversed"])))
    # Within 1 dB of each other (a sound's noise may differ from run to run).
    if any(not (a > 0 and 0.891 < b / a < 1.122) for a, b in zip(levels["in order"], levels["reversed"])):
        failures.append("%s: kicks given out of order peak at %s, in order at %s" % (mode, levels["reversed"],
                                                                                     levels["in order"]))



def onset(rendered, from_ms=0.0):
    """Milliseconds from the start to the first sample above 0.001 after from_ms."""
    rate, s = rendered
    for i in range(int(from_ms * rate / 1000) * 2, len(s)):
        if abs(s[i]) > 0.001:
            return (i // 2) * 1000.0 / rate
    return None


# A note at 0 sounds from its start whatever the pre-roll: the start-up mute
# and fade-in run before the timeline. Its onset is the same note's at 300 ms,
# less 300 ms, within an engine block.
for slot in (KICK, "0"):
    later = onset(frames(["--slot", slot, "--note", "300:60:100:500", "--tail", "100"]), 250.0)
    for preroll in ("0", "100"):
        first = onset(frames(["--slot", slot, "--preroll", preroll, "--note", "0:60:100:500", "--tail", "100"]))
        print("slot %s, --preroll %s: a note at 0 starts at %s ms (at 300: %s ms)" % (slot, preroll, first, later))
        if first is None or later is None or abs(first - (later - 300.0)) > 1.0:
            failures.append("slot %s --preroll %s: a note at 0 starts at %s ms, at 300 ms at %s" % (slot, preroll, first,
                                                                                                   later))

# A program change to the sound already loaded, on a note's beat or 1 ms
# before: the note plays as without it, sample for sample. To another sound:
# the note is heard, its note-off with it.
for mode in ("mono", "poly"):
    for length in ("10", "500"):
        alone = frames(["--slot", KICK, "--mode", mode, "--note", "300:48:100:" + length, "--tail", "500"])
        for at in ("300", "299"):
            same = frames(["--slot", KICK, "--mode", mode, "--program", at + ":" + KICK, "--note",
                           "300:48:100:" + length, "--tail", "500"])
            if same[1] != alone[1]:
                failures.append("%s: a program change to the loaded slot at %s ms changes a %s ms note (peak %.4f, "
                                "alone %.4f)" % (mode, at, length, peak(same), peak(alone)))
        other = frames(["--slot", PLUCK_BASS, "--mode", mode, "--program", "300:" + KICK, "--note",
                        "300:48:100:" + length, "--tail", "500"])
        print("%s, a %s ms kick after a program change from the bass: peak %.4f (alone %.4f), onset %s ms (alone %s)"
              % (mode, length, peak(other), peak(alone), onset(other, 250.0), onset(alone, 250.0)))
        if not peak(other) > 0.5 * peak(alone):
            failures.append("%s: a %s ms kick after a program change peaks at %.4f, alone %.4f" % (mode, length,
                                                                                                peak(other), peak(alone)))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("every note heard")
