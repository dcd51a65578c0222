#!/usr/bin/env python3
"""Checks norva_render's command line: every bad argument ends with a message
and exit status 2 (never an abort), --help prints the usage, and a loud poly
chord stays within 0 dBFS through the output stage (and not with --raw).

  check_render_cli.py NORVA_RENDER WORK_DIR
"""
import os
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
    (["--tail", "1e12"] + NOTE, "--tail"),
    (["--tail", "inf"] + NOTE, "--tail"),
    (["--preroll", "-5"] + NOTE, "--preroll"),
    (["--rate", "abc"] + NOTE, "--rate"),
    (["--rate", "1e9"] + NOTE, "--rate"),
    (["--block", "0"] + NOTE, "--block"),
    (["--block", "99999999999999999999"] + NOTE, "--block"),
    (["--slot", "200"] + NOTE, "--slot"),
    (["--mode", "stereo"] + NOTE, "--mode"),
    (["--bogus"] + NOTE, "unknown argument"),
    (["--tail"], "missing value"),
    ([], "--midi"),
    (["--midi", os.path.join(work, "no_such_file.mid")], "MIDI file"),
    (["--patch", os.path.join(work, "no_such_file.syx")] + NOTE, "patch file"),
    (["--patch", "p.syx", "--slot", "3"] + NOTE, "not both"),
]


def run(args):
    return subprocess.run([render] + args, capture_output=True, text=True, timeout=120)


for args, word in BAD:
    r = run(["--out", out] + args)
    if r.returncode != 2 or word not in r.stderr or "usage:" not in r.stderr:
        failures.append("%s: exit %d, stderr %r" % (" ".join(args), r.returncode, r.stderr[:200]))

r = run(["--help"])
if r.returncode != 0 or "usage: norva_render" not in r.stdout or "one hour" not in r.stdout:
    failures.append("--help: exit %d, stdout %r" % (r.returncode, r.stdout[:200]))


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


# Sixteen keys at full velocity in poly mode: far beyond full scale when raw.
chord = ["--mode", "poly", "--tail", "300"]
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

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("render command line checks passed")
