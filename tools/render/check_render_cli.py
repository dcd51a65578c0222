#!/usr/bin/env python3
"""Checks norva_render's command line: every bad argument ends with a message,
the usage and exit status 2 (never an abort); a file it cannot use ends with
one line saying which and why, and status 1; the first line printed names
what is played; --help prints the usage; and a loud poly chord stays within
0 dBFS through the output stage (and not with --raw).

  check_render_cli.py NORVA_RENDER WORK_DIR
"""
import os
import re
import struct
import subprocess
import sys

render, work = sys.argv[1], sys.argv[2]
out = os.path.join(work, "cli_check.wav")
failures = []

NOTE = ["--note", "0:69:100:10"]
BAD = [
    # arguments, a word the message must hold
    (["--note", "0:69:100:44800000"], "length"),
    (["--note", "1e300:69:100:10"], "start"),
    (["--note", "nan:69:100:10"], "start"),
    (["--note", "-1:69:100:10"], "start"),
    (["--note", "0:128:100:10"], "key"),
    (["--note", "0:69:0:10"], "velocity"),
    (["--note", "0:69:100"], "START_MS"),
    (["--note", "0:69x:100:10"], "key"),
    # A note or program change that would start at the end of the hour a render
    # lasts (or later) is never heard: refused, not an hour of silence.
    (["--note", "3600000:60:100:100"], "a render ends at one hour"),
    (["--note", "3599990.5:60:100:100"], "a note's start must be a number from 0 to 3599990"),
    (["--program", "3600000:5"] + NOTE, "a program change's start must be a number from 0 to 3599990"),
    (["--note", "0:69:100:3600000.5"], "length"),
    (["--tail", "3600001"] + NOTE, "--tail"),
    (["--preroll", "60001"] + NOTE, "--preroll"),
    (["--tail", "1e12"] + NOTE, "--tail"),
    (["--tail", "inf"] + NOTE, "--tail"),
    (["--preroll", "-5"] + NOTE, "--preroll"),
    (["--program", "0:128"] + NOTE, "program"),
    (["--program", "-1:5"] + NOTE, "start"),
    (["--program", "0"] + NOTE, "START_MS:PROGRAM"),
    (["--rate", "abc"] + NOTE, "--rate"),
    (["--rate", "1e9"] + NOTE, "--rate"),
    (["--block", "0"] + NOTE, "--block"),
    (["--block", "99999999999999999999"] + NOTE, "--block"),
    (["--slot", "200"] + NOTE, "--slot"),
    (["--mode", "stereo"] + NOTE, "--mode"),
    (["--bogus"] + NOTE, "unknown argument"),
    (["--tail"], "missing value"),
    ([], "--midi"),
    (["--patch", "p.syx", "--slot", "3"] + NOTE, "not both"),
    (["--bank-file", "b.norvaoxe-bank"] + NOTE, "--bank-file needs --slot"),
    (["--midi", "m.mid"] + NOTE, "--midi or --note, not both"),
]
for seed in ("-1", "2147483648", "1.5", "x", ""):
    BAD.append((["--seed", seed] + NOTE, "--seed must be a whole number from 0 to 2147483647"))


# A device rate is a whole number of hertz from 8000 to 384000, written in
# digits: a fraction is refused, never rounded or cut.
BAD_RATES = ["44100.5", "44100.9", "48000.0", "4.8e4", "7999", "384001", "0", "-48000", "", " ", "48000x",
             "0x1f40", "nan", "inf", "99999999999999999999"]
for rate in BAD_RATES:
    BAD.append((["--rate", rate] + NOTE, "--rate must be a whole number from 8000 to 384000"))


def run(args):
    # One seed for the random values, so that every render here is the same each run.
    return subprocess.run([render, "--seed", "1"] + args, capture_output=True, text=True, timeout=120)


for args, word in BAD:
    r = run(["--out", out] + args)
    if r.returncode != 2 or word not in r.stderr or "usage:" not in r.stderr:
        failures.append("%s: exit %d, stderr %r" % (" ".join(args), r.returncode, r.stderr[:200]))

# Each refusal gives the bound that was crossed: a negative start is refused
# as negative, never as too late to be heard.
BOUNDS = [
    # arguments, the message's first line, words it never holds
    (["--note", "-1:60:100:10"], 'a note\'s start must be a number from 0 to 3599990, not "-1": it cannot be negative',
     "hardly be heard"),
    (["--program", "-0.5:5"] + NOTE,
     'a program change\'s start must be a number from 0 to 3599990, not "-0.5": it cannot be negative',
     "hardly be heard"),
    (["--note", "0:60:100:-3"], 'a note\'s length must be a number from 0 to 3600000, not "-3": it cannot be negative',
     "hardly be heard"),
    (["--note", "3600000:60:100:100"],
     'a note\'s start must be a number from 0 to 3599990, not "3600000": a render ends at one hour, and a later '
     "start would hardly be heard", "negative"),
    (["--note", "abc:60:100:100"], 'a note\'s start must be a number from 0 to 3599990, not "abc"', "hardly be heard"),
]
for args, line, never in BOUNDS:
    r = run(["--out", out] + args)
    first = r.stderr.split("\n")[0]
    if r.returncode != 2 or line not in first or never in r.stderr:
        failures.append("%s: exit %d, stderr begins %r (want %r)" % (" ".join(args), r.returncode, first, line))

r = run(["--help"])
if r.returncode != 0 or "usage: norva_render" not in r.stdout or "one hour" not in r.stdout:
    failures.append("--help: exit %d, stdout %r" % (r.returncode, r.stdout[:200]))
# --help says how slots are counted, that a bank file needs a slot (as the
# command line above shows), that mono is the default mode, that a rate is
# whole hertz (a fractional one is refused above), what the pre-roll is for,
# how a program change is sent and what --out does with each kind of path.
for words in ("the window numbers the", "needs --slot", "without --slot and --bank-file, slot 0 of the factory bank",
              "default mono", "--rate HZ device rate, a whole number of Hz: 8000..384000",
              "a note at time 0 sounds from its start whatever the pre-roll", "--program T:P",
              "a link's target is written and the link kept",
              "written in place as a stream, whose header gives both its sizes as 0xFFFFFFFF",
              "a folder, a socket or a block device is refused"):
    if words not in " ".join(r.stdout.split()):
        failures.append("--help does not say %r" % words)


def path(name):
    return os.path.join(work, name)


def write(name, data):
    with open(path(name), "wb") as f:
        f.write(data)
    return path(name)


# A Standard MIDI File with one track and no notes (only a tempo and the end of the track).
track = b"\x00\xff\x51\x03\x07\xa1\x20\x00\xff\x2f\x00"
write("no_notes.mid", b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track)
write("text.mid", b"not a MIDI file\n")
write("text.norvaoxe-patch", b"not a patch\n")
write("text.norvaoxe-bank", b"not a bank\n" * 40)
example = os.path.join(os.path.dirname(os.path.abspath(__file__)), "example.mid")
# arguments after --out, exit status, the stream of the first line, that line ({name}: any patch name in quotes)
FILES = [
    (["--midi", path("none.mid")], 1, "stderr",
     "norva_render: cannot read the MIDI file %s: no such file or directory" % path("none.mid")),
    (["--midi", path("text.mid")], 1, "stderr", "norva_render: %s is not a Standard MIDI File" % path("text.mid")),
    (["--midi", work], 1, "stderr", "norva_render: %s is a folder, not a MIDI file" % work),
    (["--midi", "/dev/zero"], 1, "stderr", "norva_render: /dev/zero is not a regular file, so not a MIDI file"),
    (["--patch", path("none.norvaoxe-patch")] + NOTE, 1, "stderr",
     "norva_render: cannot read the patch file %s: no such file or directory" % path("none.norvaoxe-patch")),
    (["--patch", path("text.norvaoxe-patch")] + NOTE, 1, "stderr",
     "norva_render: %s is not a patch file" % path("text.norvaoxe-patch")),
    (["--bank-file", path("text.norvaoxe-bank"), "--slot", "3"] + NOTE, 1, "stderr",
     "norva_render: %s is not a bank file" % path("text.norvaoxe-bank")),
    (["--midi", example] + NOTE, 2, "stderr", "norva_render: give --midi or --note, not both"),
    (["--midi", path("no_notes.mid")], 0, "stderr",
     "norva_render: warning: the MIDI file %s holds no notes; the output is silence" % path("no_notes.mid")),
    (["--midi", path("no_notes.mid")], 0, "stdout",
     "playing slot 1 of the factory bank (--slot 0): {name}, mono mode"),
    (NOTE, 0, "stdout", "playing slot 1 of the factory bank (--slot 0): {name}, mono mode"),
    (["--slot", "4", "--mode", "poly"] + NOTE, 0, "stdout",
     "playing slot 5 of the factory bank (--slot 4): {name}, poly mode"),
    (["--midi", example, "--slot", "199"], 0, "stdout",
     "playing slot 200 of the factory bank (--slot 199): {name}, mono mode"),
]
for args, status, stream, line in FILES:
    r = run(["--out", out] + args)
    text = r.stderr if stream == "stderr" else r.stdout
    first = text.split("\n", 1)[0]
    pattern = re.escape(line).replace(re.escape("{name}"), '"[^"]+"')
    ok = r.returncode == status and re.fullmatch(pattern, first) is not None
    # Usage only for usage errors.
    if ok and status != 2 and "usage:" in r.stderr:
        ok = False
    if not ok:
        failures.append("%s: exit %d (want %d), %s first line %r (want %r)"
                        % (" ".join(args), r.returncode, status, stream, first, line))
    # Every file error is one line.
    if status == 1 and r.stderr.count("\n") != 1:
        failures.append("%s: more than one line on stderr: %r" % (" ".join(args), r.stderr[:300]))


def wav_peak(path):
    """Peak magnitude of a 32-bit float WAV file (plain or extensible format)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos : pos + 4], struct.unpack("<I", data[pos + 4 : pos + 8])[0]
        body = data[pos + 8 : pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None or fmt[5] != 32:
        raise ValueError("expected 32-bit float samples")
    values = struct.unpack("<%df" % (len(samples) // 4), samples[: len(samples) // 4 * 4])
    return max((abs(v) for v in values), default=0.0)


# What is played after program changes: the first line names what the first
# note plays, a program change later gets a line of its own; a program change
# beside a MIDI file goes ahead of the file's notes of its instant.
def slot_name(slot):
    r = run(["--out", out, "--slot", str(slot)] + NOTE)
    m = re.match(r'playing slot \d+ of the factory bank \(--slot \d+\): "([^"]+)"', r.stdout)
    return m.group(1) if m else "(no name for slot %d: %r)" % (slot, r.stdout[:200])


first, other, third = slot_name(0), slot_name(17), slot_name(5)
if len({first, other, third}) != 3:
    failures.append("slots 0, 17 and 5 share a name (%r, %r, %r): the program change checks prove nothing"
                    % (first, other, third))
# One note at 0 on channel 1, 480 ticks long.
track = b"\x00\x90\x3c\x64\x83\x60\x80\x3c\x00\x00\xff\x2f\x00"
write("one_note.mid", b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track)
PROGRAMS = [
    # arguments, the lines the output begins with
    (["--program", "0:17", "--note", "0:60:100:200"],
     ['playing slot 18 of the factory bank (program change 17 at 0 ms): "%s", mono mode' % other]),
    (["--note", "0:60:100:200", "--program", "0:17"],
     ['playing slot 18 of the factory bank (program change 17 at 0 ms): "%s", mono mode' % other]),
    (["--program", "100:17", "--note", "200:60:100:200", "--mode", "poly"],
     ['playing slot 18 of the factory bank (program change 17 at 100 ms): "%s", poly mode' % other]),
    (["--program", "0:17", "--program", "0.5:5", "--note", "1:60:100:200"],
     ['playing slot 6 of the factory bank (program change 5 at 0.5 ms): "%s", mono mode' % third]),
    # Back to the patch it started with before the first note: that patch.
    (["--program", "0:17", "--program", "0.5:0", "--note", "1:60:100:200"],
     ['playing slot 1 of the factory bank (--slot 0): "%s", mono mode' % first]),
    (["--program", "500:17", "--note", "0:60:100:1000"],
     ['playing slot 1 of the factory bank (--slot 0): "%s", mono mode' % first,
      'program change 17 at 500 ms: slot 18 of the factory bank: "%s"' % other]),
    (["--program", "0:0", "--note", "0:60:100:200"],
     ['playing slot 1 of the factory bank (--slot 0): "%s", mono mode' % first]),
    # One way of writing a time in every mode: as given, whole or with its tenth.
    (["--program", "700:17", "--note", "0:60:100:1000"],
     ['playing slot 1 of the factory bank (--slot 0): "%s", mono mode' % first,
      'program change 17 at 700 ms: slot 18 of the factory bank: "%s"' % other]),
    (["--program", "700:17", "--note", "0:60:100:1000", "--mode", "mpe"],
     ['playing slot 1 of the factory bank (--slot 0): "%s", mpe mode' % first,
      'program change 17 at 700 ms: slot 18 of the factory bank: "%s"' % other]),
    (["--program", "600:17", "--note", "0:60:100:1000", "--mode", "mpe"],
     ['playing slot 1 of the factory bank (--slot 0): "%s", mpe mode' % first,
      'program change 17 at 600 ms: slot 18 of the factory bank: "%s"' % other]),
    # 16.1 s read back from the event's time in seconds is 16100.000000000002 ms.
    (["--program", "16100:17", "--note", "0:60:100:16200", "--mode", "mpe", "--tail", "10"],
     ['playing slot 1 of the factory bank (--slot 0): "%s", mpe mode' % first,
      'program change 17 at 16100 ms: slot 18 of the factory bank: "%s"' % other]),
    (["--program", "16100:17", "--note", "0:60:100:16200", "--tail", "10"],
     ['playing slot 1 of the factory bank (--slot 0): "%s", mono mode' % first,
      'program change 17 at 16100 ms: slot 18 of the factory bank: "%s"' % other]),
    (["--program", "100.1:17", "--note", "0:60:100:1000", "--mode", "poly"],
     ['playing slot 1 of the factory bank (--slot 0): "%s", poly mode' % first,
      'program change 17 at 100.1 ms: slot 18 of the factory bank: "%s"' % other]),
    (["--midi", path("one_note.mid"), "--program", "0:17"],
     ['playing slot 18 of the factory bank (program change 17 at 0 ms): "%s", mono mode' % other]),
]
for args, lines in PROGRAMS:
    r = run(["--out", out] + args)
    got = r.stdout.split("\n")[: len(lines) + 1]
    if r.returncode != 0 or got[: len(lines)] != lines or not got[len(lines)].startswith("rendered "):
        failures.append("%s: exit %d, stdout begins %r (want %r, then the rendered line)"
                        % (" ".join(args), r.returncode, got, lines))

# The lowest and the highest rate, and one between, are taken as given: the
# WAV file says exactly that rate.
for rate in ("8000", "44100", "384000"):
    r = run(["--out", out, "--rate", rate, "--tail", "0"] + NOTE)
    with open(out, "rb") as f:
        head = f.read(4096) if r.returncode == 0 else b""
    fmt_at = head.find(b"fmt ")
    written = struct.unpack("<I", head[fmt_at + 12 : fmt_at + 16])[0] if fmt_at >= 0 else None
    if r.returncode != 0 or written != int(rate):
        failures.append("--rate %s: exit %d, the file says %r Hz" % (rate, r.returncode, written))


# Sixteen keys at full velocity in poly mode: far beyond full scale when raw.
# Snare Model (slot 53): the factory sounds share one loudness, and this one's
# sixteen hits together still reach about three times full scale.
chord = ["--slot", "52", "--mode", "poly", "--tail", "300"]
for key in (48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74):
    chord += ["--note", "0:%d:127:700" % key]
for rate in ("48000", "44100", "96000"):
    for raw in (False, True):
        r = run(["--out", out, "--rate", rate] + chord + (["--raw"] if raw else []))
        if r.returncode != 0:
            failures.append("chord at %s: exit %d %s" % (rate, r.returncode, r.stderr[:200]))
            continue
        peak = wav_peak(out)
        if raw and not peak > 1.0:
            failures.append("raw chord at %s Hz peaks at %.3f: the check proves nothing" % (rate, peak))
        if not raw and not peak <= 1.0:
            failures.append("chord at %s Hz peaks at %.4f, above 0 dBFS" % (rate, peak))
        print("chord at %s Hz%s: peak %.4f" % (rate, " (raw)" if raw else "", peak))

# One seed gives one render, bit for bit, of a sound that draws noise; another
# seed another render (the seed reaches the noise).
def snare(seed):
    r = run(["--out", out, "--slot", "52", "--note", "0:60:127:200", "--tail", "100", "--seed", seed])
    with open(out, "rb") as f:
        return f.read() if r.returncode == 0 else b""


first_render, again, other_seed = snare("3"), snare("3"), snare("4")
if not first_render or first_render != again:
    failures.append("two renders with --seed 3 differ")
if first_render == other_seed:
    failures.append("--seed 3 and --seed 4 render the same: the seed does not reach the noise")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("render command line checks passed")
