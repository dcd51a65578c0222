#!/usr/bin/env python3
"""Every note played through norva_render is heard, and none sticks: notes
shorter than the engine's 1 ms block (0.5 ms, one tick at 960 ppq) sound on a
kick, a plucked bass and a lead in mono and poly; a zero-length note in a MIDI
file (its note-off read ahead of its note-on) is silent soon after its
instant; --note arguments out of time order play every hit as in order; a
note at time 0 sounds from its start whatever --preroll says; a note sent
with a program change is heard (as without it when the slot was loaded), and
repeats at full gate after one are struck as on that sound alone; a short note
released before the pedal goes down ends as without the pedal; a note the
pedal holds over a mode change ends with the pedal; in MPE a channel used
again within a short note's gate leaves that note as it was; a note shorter
than its key's shortest gate renders as that gate; the last note of a song
held back by program changes is rendered whole, with its tail.

  check_render_notes.py NORVA_RENDER WORK_DIR
"""
import math
import os
import subprocess
import sys

# The shared module is read from the source tree: write no bytecode there.
sys.dont_write_bytecode = True
from render_check_files import wav_samples, write_midi

render, work = sys.argv[1], sys.argv[2]
out = os.path.join(work, "notes_check.wav")
failures = []
KICK, PLUCK_BASS, VA_LEAD = "51", "4", "8"


def frames(args):
    """Renders and returns (rate, interleaved stereo floats) of the output."""
    r = subprocess.run([render, "--out", out, "--seed", "1"] + args, capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise SystemExit("%s: exit %d %s" % (" ".join(args), r.returncode, r.stderr[:300]))
    return wav_samples(out)


def peak(rendered, from_ms=0.0, to_ms=None):
    rate, s = rendered
    a = int(from_ms * rate / 1000) * 2
    b = len(s) if to_ms is None else int(to_ms * rate / 1000) * 2
    return max((abs(x) for x in s[a:b]), default=0.0)


def midi_file(name, events):
    """One track at 120 BPM, 960 ppq; events (tick, bytes) in file order."""
    return write_midi(os.path.join(work, name), events)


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


def ms_tick(ms):
    """960 ppq at 120 BPM: ticks of 0.52 ms."""
    return int(round(ms * 960 / 500.0))


def db(x):
    return 20.0 * math.log10(x) if x > 0 else -999.0


def tone_db(rendered, from_ms, to_ms, hz):
    """The level of one frequency over a span of the left channel."""
    rate, s = rendered
    a, b = int(from_ms * rate / 1000), int(to_ms * rate / 1000)
    re = im = 0.0
    for i in range(a, b):
        w = 2.0 * math.pi * hz * i / rate
        re += s[2 * i] * math.cos(w)
        im -= s[2 * i] * math.sin(w)
    return db(2.0 * math.hypot(re, im) / (b - a))


# One timeline for MIDI, end to end: each case renders a phrase and the same
# phrase as it should sound, and compares them.
# A program change, then eight repeats of one key at full gate (each off at
# the next on's tick): every repeat is struck, within 1 dB of the same
# repeats on that sound alone, the first, at the change's own instant, too.
for mode in ("mono", "poly"):
    repeats = []
    for k in range(8):
        repeats += [(k * 288, (0x80, 48, 0)), (k * 288, (0x90, 48, 100))]
    repeats = repeats[1:] + [(8 * 288, (0x80, 48, 0))]
    after_change = frames(["--raw", "--slot", VA_LEAD, "--mode", mode, "--tail", "300", "--midi",
                           midi_file("repeats_pc.mid", [(0, (0xC0, int(KICK)))] + repeats)])
    alone = frames(["--raw", "--slot", KICK, "--mode", mode, "--tail", "300", "--midi",
                    midi_file("repeats.mid", repeats)])
    step = 288 * 500.0 / 960
    heard = [db(peak(after_change, k * step, k * step + 10)) for k in range(8)]
    wanted = [db(peak(alone, k * step, k * step + 10)) for k in range(8)]
    print("%s, repeats after a program change: %s dBFS (alone %s)" % (mode, " ".join("%.1f" % x for x in heard),
                                                                      " ".join("%.1f" % x for x in wanted)))
    if any(abs(x - y) > 1.0 for x, y in zip(heard, wanted)):
        failures.append("%s: repeats after a program change at %s dBFS, alone %s" % (mode, heard, wanted))

# A grace note of 0.5 ms and a 200 ms note of the same key after a program
# change: the long note at its level (it was lost under the grace note's
# gate). Both notes start at the change's own instant, on voices rebuilt for
# the new sound, which start as voices that ran idle with it: within 1 dB once
# the grace note's release has gone (in poly its fresh voice rings in step with
# the long note's for 40 ms, where voices that ran meet at any phase).
for mode in ("mono", "poly"):
    notes = ["--note", "0:60:100:0.5", "--note", "0.5:60:100:200", "--tail", "300"]
    changed = frames(["--raw", "--slot", "0", "--program", "0:" + VA_LEAD, "--mode", mode] + notes)
    alone = frames(["--raw", "--slot", VA_LEAD, "--mode", mode] + notes)
    x, y = db(peak(changed, 50.0, 200.0)), db(peak(alone, 50.0, 200.0))
    print("%s, a 200 ms note after a grace note and a program change: %.1f dBFS (alone %.1f)" % (mode, x, y))
    if abs(x - y) > 1.0:
        failures.append("%s: a 200 ms note after a program change at %.1f dBFS, alone %.1f" % (mode, x, y))

# A 1 ms note, then 1 ms after its off the pedal and another key: the short
# note ends as without the pedal (its key's tone 0.7-0.9 s later as with the
# pedal and the other key alone); a short note then the pedal on a sustained
# sound is silent long before the pedal comes up.
grace = [(0, (0x90, 60, 100)), (ms_tick(1), (0x80, 60, 0))]
pedal_and_64 = [(ms_tick(2), (0xB0, 64, 127)), (ms_tick(2), (0x90, 64, 100)), (ms_tick(1000), (0x80, 64, 0)),
                (ms_tick(1250), (0xB0, 64, 0))]
with_grace = frames(["--raw", "--slot", VA_LEAD, "--mode", "poly", "--tail", "500", "--midi",
                     midi_file("grace_pedal.mid", grace + pedal_and_64)])
without = frames(["--raw", "--slot", VA_LEAD, "--mode", "poly", "--tail", "500", "--midi",
                  midi_file("pedal.mid", pedal_and_64)])
x, y = tone_db(with_grace, 700.0, 900.0, 261.63), tone_db(without, 700.0, 900.0, 261.63)
print("a 1 ms C4 released before the pedal: C4 at 0.7-0.9 s %.1f dB (pedal and E4 alone %.1f)" % (x, y))
if x > y + 6.0:
    failures.append("a 1 ms C4 released before the pedal rings under it: %.1f dB, without it %.1f" % (x, y))
for mode in ("mono", "poly"):
    strings = frames(["--raw", "--slot", "16", "--mode", mode, "--tail", "500", "--midi",
                      midi_file("grace_strings.mid", grace + [(ms_tick(2), (0xB0, 64, 127)),
                                                              (ms_tick(2500), (0xB0, 64, 0))])])
    rest = peak(strings, 1500.0, 2400.0)
    print("%s, Warm Strings, a 1 ms note then the pedal: peak 1.5-2.4 s %.1f dBFS" % (mode, db(rest)))
    if rest > 0.001:
        failures.append("%s: a 1 ms note released before the pedal still sounds at %.1f dBFS" % (mode, db(rest)))

# A mode change while the pedal holds a note, then the key and the pedal up:
# silent as without the mode change.
mode_changes = {
    "mono to poly": ("mono", [(ms_tick(500), (0xB0, 127, 0))]),
    "poly to MPE": ("poly", [(ms_tick(500), (0xB0, 101, 0)), (ms_tick(500), (0xB0, 100, 6)),
                             (ms_tick(500), (0xB0, 6, 15))]),
    "poly to mono and back": ("poly", [(ms_tick(400), (0xB0, 126, 0)), (ms_tick(600), (0xB0, 127, 0))]),
}
for name, (start, change) in sorted(mode_changes.items()):
    events = sorted([(0, (0xB0, 64, 127)), (0, (0x90, 60, 100)), (ms_tick(1000), (0x80, 60, 0)),
                     (ms_tick(1100), (0xB0, 64, 0))] + change, key=lambda e: e[0])
    organ = frames(["--raw", "--slot", "24", "--mode", start, "--tail", "3000", "--midi",
                    midi_file("mode_pedal.mid", events)])
    rest = peak(organ, 2500.0, 4000.0)
    print("Drawbar Organ, %s under the pedal: peak 2.5-4 s %.1f dBFS" % (name, db(rest)))
    if rest > 0.0:
        failures.append("Drawbar Organ, %s under the pedal: a note sticks at %.1f dBFS" % (name, db(rest)))

# MPE: a short note on channel 2, then within its 8 ms a note with its own
# bend on channel 2 again: as the same notes on two channels.
for slot in ("0", VA_LEAD):
    takes = []
    for second in (1, 2):
        events = [(0, (0x91, 60, 100)), (ms_tick(1), (0x81, 60, 0)), (ms_tick(3), (0xE0 | second, 0, 0x7F)),
                  (ms_tick(3), (0x90 | second, 67, 100)), (ms_tick(600), (0x80 | second, 67, 0))]
        takes.append(frames(["--raw", "--slot", slot, "--mode", "mpe", "--tail", "500", "--midi",
                             midi_file("mpe_reuse.mid", events)]))
    apart = max(abs(a - b) for a, b in zip(takes[0][1], takes[1][1]))
    print("slot %s, MPE: a channel used again within 8 ms, largest difference to two channels %.1f dBFS" % (slot,
                                                                                                        db(apart)))
    if apart > 1e-6:
        failures.append("slot %s MPE: a channel used again bends the short note (%.1f dBFS apart)" % (slot,
                                                                                                      db(apart)))

# A short note holds its key's shortest gate, eight milliseconds from key 48
# up and one period of the pitch below: shorter notes render as that gate,
# sample for sample, where a longer one differs (as the user guide says).
SHORTEST = {60: (["5", "8"], "10"), 36: (["10", "16"], "20"), 24: (["20", "31"], "40")}
for key, (alike, longer_note) in sorted(SHORTEST.items()):
    def take(length):
        return frames(["--raw", "--slot", VA_LEAD, "--tail", "400", "--note", "0:%d:100:%s" % (key, length)])[1]
    tick = take("0.5")
    def same(other):
        n = min(len(tick), len(other))
        return tick[:n] == other[:n]
    heard = [length for length in alike + [longer_note] if same(take(length))]
    print("key %d: notes of 0.5 ms and %s ms render alike" % (key, ", ".join(heard) or "none"))
    if heard != alike:
        failures.append("key %d: notes of %s ms render as one of 0.5 ms, want %s (and %s ms not)"
                        % (key, heard, alike, longer_note))

# The tail counts from when the last event reached the engine: a song with a
# program change at every bar, each while the sound plays, holds its notes
# back by the fade; its last note (200 ms) is rendered whole, its note-off
# and --tail after it, and the same song with a longer tail begins with
# exactly what the short one holds.
song = []
for bar in range(8):
    song += ["--program", "%d:%s" % (bar * 500, VA_LEAD if bar % 2 else "0"),
             "--note", "%d:60:100:%d" % (bar * 500, 500 if bar < 7 else 200)]
short = frames(["--raw", "--tail", "20"] + song)
longer = frames(["--raw", "--tail", "1000"] + song)
# The fade of the sound before ends in silence (a millisecond of it, raw); the
# last note starts after it.
rate = longer[0]
quiet = next((t / 2.0 for t in range(7000, len(longer[1]) * 1000 // rate - 2)
              if peak(longer, t / 2.0, t / 2.0 + 1.0) == 0.0), None)
last = onset(longer, quiet) if quiet is not None else None
ends = len(short[1]) / 2 * 1000.0 / short[0]
print("a program change per bar: the last note starts at %s ms (sent at 3500), the render with --tail 20 ends at "
      "%.1f ms" % (last, ends))
if last is None or not ends >= last - 3.0 + 200.0 + 20.0:
    failures.append("a program change per bar: the last note starts at %s ms and lasts 200 ms, the render with "
                    "--tail 20 ends at %.1f ms" % (last, ends))
if short[1] != longer[1][: len(short[1])]:
    failures.append("a program change per bar: the renders with --tail 20 and 1000 differ where both play")

# A program change's wait is the fade of the voices: a note sent with it
# starts about 35 ms late when a sound was playing, about 1 ms when every
# voice was quiet (the user guide's figures), against the same note on the
# new sound alone.
alone = onset(frames(["--raw", "--slot", VA_LEAD, "--note", "3000:60:100:300", "--tail", "100"]), 2900.0)
for what, first_note, low, high in (("playing", "0:60:100:3000", 25.0, 45.0), ("quiet", "0:60:100:100", 0.0, 4.0)):
    changed = frames(["--raw", "--slot", "0", "--note", first_note, "--program", "3000:" + VA_LEAD, "--note",
                      "3000:60:100:300", "--tail", "100"])
    # After the sound before has faded out: a millisecond of silence.
    quiet_at = next((t / 2.0 for t in range(6000, len(changed[1]) * 1000 // changed[0] - 2)
                     if peak(changed, t / 2.0, t / 2.0 + 1.0) == 0.0), None)
    started = onset(changed, quiet_at) if quiet_at is not None else None
    wait = started - alone if started is not None and alone is not None else None
    print("a program change while a sound was %s: the note waits %s ms"
          % (what, "%.1f" % wait if wait is not None else None))
    if wait is None or not low <= wait <= high:
        failures.append("a program change while a sound was %s: the note waits %s ms, not %g to %g"
                        % (what, wait, low, high))

# A note struck again with no off after All Notes Off (the file sends none),
# or at the second off of overlapping notes of its key (that off first: the
# first off ended both), is held to its own off, as that note alone.
def rms(rendered, from_ms, to_ms):
    rate, s = rendered
    a, b = int(from_ms * rate / 1000) * 2, int(to_ms * rate / 1000) * 2
    return math.sqrt(sum(x * x for x in s[a:b]) / max(1, b - a))


for mode in ("mono", "poly"):
    for what, events, note_alone, span in (
            ("a strike after All Notes Off without an off",
             [(0, (0x90, 60, 100)), (ms_tick(200), (0xB0, 123, 0)), (ms_tick(210), (0x90, 60, 100)),
              (ms_tick(710), (0x80, 60, 0))], "210:60:100:500", (400.0, 700.0)),
            ("overlapping notes of one key, then a strike at the second one's off",
             [(0, (0x90, 60, 100)), (ms_tick(250), (0x90, 60, 100)), (ms_tick(500), (0x80, 60, 0)),
              (ms_tick(1000), (0x80, 60, 0)), (ms_tick(1000), (0x90, 60, 100)), (ms_tick(2000), (0x80, 60, 0))],
             "1000:60:100:1000", (1100.0, 1900.0))):
        played = rms(frames(["--slot", "0", "--mode", mode, "--midi", midi_file("own_off.mid", events), "--tail", "300"]),
                     *span)
        alone = rms(frames(["--slot", "0", "--mode", mode, "--note", note_alone, "--tail", "300"]), *span)
        print("%s, %s: %.1f dB, the note alone %.1f dB" % (mode, what, db(played), db(alone)))
        if not abs(db(played) - db(alone)) < 1.0:
            failures.append("%s, %s: %.1f dB against %.1f dB alone" % (mode, what, db(played), db(alone)))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("every note heard")
