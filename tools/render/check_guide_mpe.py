#!/usr/bin/env python3
"""Reads the user guide's MPE paragraph back against norva_render: the command
it names renders one note at the peaks it gives without pressure and at the
pressures it gives; pressure 0 right after the note-on leaves the note silent
in the sounds it says take their level from Expression (the slot it names and
a sample of the bank), the arpeggios it names sound; pressure sent before the
note-on does not reach the note.

  check_guide_mpe.py NORVA_RENDER WORK_DIR USER_GUIDE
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

text = " ".join(open(guide, encoding="utf-8").read().split())
start = text.find("In MPE mode, each note's pressure")
paragraph = text[start : text.find("Program changes load", start)] if start >= 0 else ""
if not paragraph:
    raise SystemExit("the guide has no MPE paragraph")
command = re.search(r"`norva_render --mode mpe --slot (\d+)` \(one note of velocity (\d+) on key (\d+),\s*channel (\d+)\)",
                    paragraph)
figures = re.search(r"its peak is (-?\d+\.\d) dB without pressure, (-?\d+\.\d) dB at pressure (\d+) and (-?\d+\.\d) dB at "
                    r"pressure (\d+)", paragraph)
arps = re.search(r"but the three arpeggios \(([^)]*)\)", paragraph)
if not (command and figures and arps):
    raise SystemExit("the MPE paragraph does not read as this check expects:\n" + paragraph)
slot, velocity, key, channel = (int(command.group(i)) for i in range(1, 5))
arp_names = [n.strip() for n in re.split(r",| and ", arps.group(1)) if n.strip()]


def midi_file(name, events):
    """One track at 120 BPM, 960 ppq; events (tick, bytes) in file order."""
    # Named apart from the other render checks' files: they share the folder and run side by side.
    return write_midi(os.path.join(work, "mpe_guide_" + name), events)


def note(name, pressure=None, before=False, ticks=1920):
    """The note (1 s at 960 ppq and 120 BPM), with a pressure right after its note-on or 10 ms before it."""
    c = channel - 1
    at = 19 if before else 0  # 10 ms later than the pressure sent before it
    events = [(at, [0x90 | c, key, velocity])]
    if pressure is not None:
        events.insert(0 if before else 1, (0, [0xD0 | c, pressure]))
    events.append((at + ticks, [0x80 | c, key, 0]))
    return midi_file(name, events)


def peak_db(slot_index, path):
    out = os.path.join(work, "mpe_guide_check.wav")
    r = subprocess.run([render, "--out", out, "--seed", "1", "--mode", "mpe", "--slot", str(slot_index), "--midi", path, "--tail", "300"],
                       capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise SystemExit("slot %d: exit %d %s" % (slot_index, r.returncode, r.stderr[:300]))
    samples = wav_samples(out)[1]
    p = max((abs(x) for x in samples), default=0.0)
    return (20 * math.log10(p) if p > 0 else -math.inf), r.stdout.split("\n")[0]


SILENT = -100.0
plain_path = note("none.mid")
plain, first_line = peak_db(slot, plain_path)
cases = [
    # what, the file, the peak the guide gives (None: silent)
    ("without pressure", plain_path, float(figures.group(1))),
    ("pressure %s" % figures.group(3), note("p_a.mid", int(figures.group(3))), float(figures.group(2))),
    ("pressure %s" % figures.group(5), note("p_b.mid", int(figures.group(5))), float(figures.group(4))),
]
for what, path, want in cases:
    got, _ = peak_db(slot, os.path.join(work, path))
    print("slot %d, %s: peak %.2f dB (the guide: %.1f)" % (slot, what, got, want))
    if abs(got - want) > 0.05:
        failures.append("slot %d, %s: peak %.2f dB, the guide says %.1f dB" % (slot, what, got, want))

zero_after, zero_before, full_before = note("p0.mid", 0), note("p0_before.mid", 0, True), note("p127_before.mid", 127, True)
got, _ = peak_db(slot, zero_after)
if got > SILENT:
    failures.append("slot %d: pressure 0 after the note-on leaves a peak of %.1f dB, not silence" % (slot, got))
later, _ = peak_db(slot, note("none_later.mid", None, True))
for path, what in ((zero_before, "pressure 0"), (full_before, "pressure 127")):
    got, _ = peak_db(slot, path)
    if abs(got - later) > 0.01:
        failures.append("slot %d: %s before the note-on changes its peak (%.2f dB, without it %.2f dB)"
                        % (slot, what, got, later))

# The arpeggios it names sound with pressure 0; a sample of the other sounds is silent.
short_none, short_zero = note("s_none.mid", ticks=960), note("s_p0.mid", 0, ticks=960)
arp_seen = []
for index in sorted(set(list(range(0, 200, 10)) + [slot, 66, 67, 68])):
    quiet, line = peak_db(index, short_zero)
    name = re.search(r': "(.*)", mpe mode', line).group(1)
    if name in arp_names:
        arp_seen.append(name)
        loud, _ = peak_db(index, short_none)
        if quiet < loud - 12.0:
            failures.append("%s (slot %d) is named as an arpeggio that pressure does not silence, yet pressure 0 "
                            "brings it to %.1f dB from %.1f dB" % (name, index, quiet, loud))
    elif quiet > SILENT:
        failures.append("%s (slot %d) sounds at %.1f dB with pressure 0 after its note-on: the guide says only the "
                        "arpeggios do" % (name, index, quiet))
if sorted(arp_seen) != sorted(arp_names):
    failures.append("the arpeggios named (%s) are not the slots 67 to 69 (%s)" % (arp_names, arp_seen))

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
