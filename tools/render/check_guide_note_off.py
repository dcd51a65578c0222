#!/usr/bin/env python3
"""Reads the user guide's note-off sentences back against norva_render: the
command it names renders the second of two overlapping notes of one key at the
levels it gives after the first note's off, in poly and mono, in MPE on one
channel as in poly and on two channels as the note alone; a key held on one
channel and struck on another ends at the short note's off in poly and mono at
the levels it gives, and plays on in MPE; a third note struck between the two
offs ends at the second; and the messages it says act only on channel 1 (in
MPE; the MPE configuration message in every mode) change nothing on another
channel.

  check_guide_note_off.py NORVA_RENDER WORK_DIR USER_GUIDE
"""
import math
import os
import re
import subprocess
import sys

# The shared module is read from the source tree: write no bytecode there.
sys.dont_write_bytecode = True
from render_check_files import wav_samples, write_midi

render, work, guide = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []
# Named apart from the other render checks' files: they share the folder and run side by side.
PREFIX = "note_off_guide_"
MS = r"(-?\d+\.\d) dB"

text = " ".join(open(guide, encoding="utf-8").read().split())
start = text.find("A note-off ends every note of its key")
section = text[start : text.find("A MIDI mode message", start)] if start >= 0 else ""
mpe_item = re.search(r"\*\*MPE\*\*: (.*?)In every mode a short note", text)
overlap = re.search(
    r"`norva_render (--slot (\d+) --mode poly --seed 1 (--note (\d+):(\d+):(\d+):(\d+)) (--note (\d+):(\d+):(\d+):(\d+)))` "
    r"\(([^;]*); the second note is held until (\d+) ms\), the second note is at " + MS + r" from (\d+) to (\d+) ms and "
    + MS + r" from (\d+) to (\d+) ms, against (-?\d+\.\d) and " + MS + r" for that note alone; in mono at (-?\d+\.\d) and "
    + MS + r"; in MPE on one channel as in poly, and on channels (\d+) and (\d+) within (\d+\.\d) dB of that note alone",
    section)
across = re.search(
    r"A key held on channel (\d+) from (\d+) to (\d+) ms and struck on channel (\d+) from (\d+) to (\d+) ms ends at (\d+) ms "
    r"in poly and mono: from (\d+) to (\d+) ms it is at " + MS + r" in poly and " + MS + r" in mono, against " + MS +
    r" alone; in MPE, on channels (\d+) and (\d+), it plays on within (\d+\.\d) dB of it alone", section)
third = "the second note's own note-off ends a third note struck between the two note-offs" in section
master = re.search(r"Channel 1 is the master channel: the sustain pedal, program changes, All Notes Off, All Sound Off and "
                   r"the mode messages act only there", mpe_item.group(1) if mpe_item else "")
configuration = "the MPE configuration message, which counts only on channel 1" in text
if not (overlap and across and third and master and configuration):
    raise SystemExit("the note-off sentences do not read as this check expects:\n" + section)


def run(args):
    """The interleaved stereo samples of a render at 48 kHz."""
    out = os.path.join(work, PREFIX + "check.wav")
    r = subprocess.run([render, "--out", out, "--tail", "500"] + args, capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise SystemExit("%s: exit %d %s" % (" ".join(args), r.returncode, r.stderr[:300]))
    return wav_samples(out)[1]


def midi_file(events):
    """A tick a millisecond (1000 ppq, 60 BPM); events (ms, bytes), offs first at one instant."""
    events = sorted(events, key=lambda e: (e[0], (e[1][0] & 0xF0) != 0x80))
    return write_midi(os.path.join(work, PREFIX + "notes.mid"), events, ppq=1000, quarter_us=1000000)


def notes(*spans):
    """Key notes as (channel 1..16, key, on ms, off ms), velocity 100."""
    ev = []
    for channel, key, on, off in spans:
        ev += [(on, [0x90 | (channel - 1), key, 100]), (off, [0x80 | (channel - 1), key, 0])]
    return ev


def play(slot, mode, events):
    return run(["--seed", "1", "--slot", str(slot), "--mode", mode, "--midi", midi_file(events)])


def rms_db(s, from_ms, to_ms):
    a, b = int(from_ms * 48) * 2, int(to_ms * 48) * 2
    x = math.sqrt(sum(v * v for v in s[a:b]) / max(1, b - a))
    return 20 * math.log10(x) if x > 0 else -999.0


def expect_level(what, got, want):
    print("%s: %.2f dB (the guide: %.1f)" % (what, got, want))
    if abs(got - want) > 0.05:
        failures.append("%s: %.2f dB, the guide says %.1f dB" % (what, got, want))


def expect_within(what, got, alone, bound):
    print("%s: %.2f dB, alone %.2f dB (the guide: within %.1f dB)" % (what, got, alone, bound))
    if abs(got - alone) > bound:
        failures.append("%s: %.2f dB against %.2f dB alone, the guide says within %.1f dB" % (what, got, alone, bound))


# Two overlapping notes of one key: the guide's command, then the second note alone.
g = overlap.groups()
slot, first, second = int(g[1]), g[2].split(), g[7].split()
key = int(g[4])
first_on, first_off = int(g[3]), int(g[3]) + int(g[6])
second_on, held_until = int(g[8]), int(g[13])
if int(g[9]) != key or int(g[8]) + int(g[11]) != held_until:
    failures.append("the command's second note (%s) is not key %d held until %d ms" % (g[7], key, held_until))
spans = [(int(g[15]), int(g[16])), (int(g[18]), int(g[19]))]
poly_want, alone_want, mono_want = [float(g[14]), float(g[17])], [float(g[20]), float(g[21])], [float(g[22]), float(g[23])]
mpe_channels, mpe_bound = (int(g[24]), int(g[25])), float(g[26])
print("the guide's command plays %s" % g[12])
for mode, want in (("poly", poly_want), ("mono", mono_want)):
    both = run(g[0].replace("--mode poly", "--mode " + mode).split())
    alone = run(g[0].replace("--mode poly", "--mode " + mode).replace(g[2] + " ", "").split())
    for (a, b), level, alone_level in zip(spans, want, alone_want):
        expect_level("%s, the second note from %d to %d ms" % (mode, a, b), rms_db(both, a, b), level)
        expect_level("%s, that note alone from %d to %d ms" % (mode, a, b), rms_db(alone, a, b), alone_level)
one_channel = play(slot, "mpe", notes((2, key, first_on, first_off), (2, key, second_on, held_until)))
two_channels = play(slot, "mpe", notes((mpe_channels[0], key, first_on, first_off),
                                      (mpe_channels[1], key, second_on, held_until)))
mpe_alone = play(slot, "mpe", notes((mpe_channels[1], key, second_on, held_until)))
for (a, b), level, alone_level in zip(spans, poly_want, alone_want):
    expect_level("MPE on one channel, the second note from %d to %d ms (as in poly)" % (a, b), rms_db(one_channel, a, b),
                 level)
    expect_within("MPE on channels %d and %d, the second note from %d to %d ms" % (mpe_channels + (a, b)),
                  rms_db(two_channels, a, b), rms_db(mpe_alone, a, b), mpe_bound)

# A key held on one channel, struck on another: ended at the short note's off in poly and mono, not in MPE.
g = across.groups()
held_channel, held_on, held_off, short_channel, short_on, short_off, ends = (int(x) for x in g[:7])
if ends != short_off:
    failures.append("the held key is said to end at %d ms, the short note's off is at %d ms" % (ends, short_off))
a, b = int(g[7]), int(g[8])
wants = {"poly": float(g[9]), "mono": float(g[10])}
alone_want, mpe_channels, mpe_bound = float(g[11]), (int(g[12]), int(g[13])), float(g[14])
for mode in ("poly", "mono"):
    both = play(slot, mode, notes((held_channel, key, held_on, held_off), (short_channel, key, short_on, short_off)))
    alone = play(slot, mode, notes((held_channel, key, held_on, held_off)))
    expect_level("%s, the held key from %d to %d ms" % (mode, a, b), rms_db(both, a, b), wants[mode])
    expect_level("%s, the held key alone from %d to %d ms" % (mode, a, b), rms_db(alone, a, b), alone_want)
both = play(slot, "mpe", notes((mpe_channels[0], key, held_on, held_off), (mpe_channels[1], key, short_on, short_off)))
alone = play(slot, "mpe", notes((mpe_channels[0], key, held_on, held_off)))
expect_within("MPE on channels %d and %d, the held key from %d to %d ms" % (mpe_channels + (a, b)), rms_db(both, a, b),
              rms_db(alone, a, b), mpe_bound)

# A third note struck between the two offs ends at the second one: at least 12 dB
# below that note alone from 100 ms after it (the guide's notes fall by more).
third_on, third_off = first_off + (held_until - first_off) // 2, held_until + 500
for mode, channel in (("poly", 1), ("mono", 1), ("mpe", 2)):
    three = play(slot, mode, notes((channel, key, first_on, first_off), (channel, key, second_on, held_until),
                                   (channel, key, third_on, third_off)))
    alone = play(slot, mode, notes((channel, key, third_on, third_off)))
    x, y = rms_db(three, held_until + 100, third_off), rms_db(alone, held_until + 100, third_off)
    print("%s, a third note after the second note's off: %.1f dB, alone %.1f dB" % (mode, x, y))
    if x > y - 12.0:
        failures.append("%s: a third note struck between the offs plays on after the second one (%.1f dB, alone %.1f)"
                        % (mode, x, y))

# MPE: the pedal, a program change, All Notes Off, All Sound Off and the mode
# messages change nothing on channel 2, and change the render on channel 1;
# the MPE configuration message likewise in poly.
def mpe_configuration(members):
    return lambda c: [(600, [0xB0 | c, 101, 0]), (600, [0xB0 | c, 100, 6]), (600, [0xB0 | c, 6, members])]


phrase = notes((2, key, 0, 300), (3, key + 4, 0, 1500))
messages = {
    "the MPE configuration message (MPE off)": mpe_configuration(0),
    "the sustain pedal": lambda c: [(100, [0xB0 | c, 64, 127]), (1200, [0xB0 | c, 64, 0])],
    "a program change": lambda c: [(600, [0xC0 | c, 24])],
    "All Notes Off": lambda c: [(600, [0xB0 | c, 123, 0])],
    "All Sound Off": lambda c: [(600, [0xB0 | c, 120, 0])],
    "Mono On": lambda c: [(600, [0xB0 | c, 126, 0])],
    "Poly On": lambda c: [(600, [0xB0 | c, 127, 0])],
}
without = play(slot, "mpe", phrase)
for name, message in sorted(messages.items()):
    on_member = play(slot, "mpe", phrase + message(1))
    on_master = play(slot, "mpe", phrase + message(0))
    print("MPE, %s: on channel 2 %s, on channel 1 %s" % (name, "the same" if on_member == without else "differs",
                                                         "the same" if on_master == without else "differs"))
    if on_member != without:
        failures.append("MPE: %s on channel 2 changes the render" % name)
    if on_master == without:
        failures.append("MPE: %s on channel 1 changes nothing" % name)
without = play(slot, "poly", phrase)
on_member, on_master = (play(slot, "poly", phrase + mpe_configuration(15)(c)) for c in (1, 0))
print("poly, the MPE configuration message: on channel 2 %s, on channel 1 %s"
      % ("the same" if on_member == without else "differs", "the same" if on_master == without else "differs"))
if on_member != without or on_master == without:
    failures.append("poly: the MPE configuration message acts on channel 2 or not on channel 1")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
