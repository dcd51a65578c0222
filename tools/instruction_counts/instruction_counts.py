#!/usr/bin/env python3
"""Instruction counts of the factory sounds through two or more renderer builds.

Each sound plays a 16-note chord in poly and a short phrase in mono through
norva_render under callgrind, which counts the instructions run inside the
processor's processBlock (the start-up mute included, the same for every
build). Builds nothing: give it renderer binaries, e.g. an old one from a
worktree of your own and the current one:

  tools/instruction_counts/instruction_counts.py \\
      --render before=/work/wt-old/build/norva_render --render after=build/norva_render \\
      --preload build/tools/instruction_counts/norva_fixed_entropy.so

--preload pins the random table's seed (the renderer takes it from
getentropy), so that sounds driven by noise count the same in every run and
the renders can be compared: the table says whether the last build's render is
the same, bit for bit, as the one before it. Without it those sounds' counts
vary a little from run to run. Runs at most --jobs renders at once (4).
"""

import argparse
import concurrent.futures
import hashlib
import os
import re
import subprocess
import sys
import tempfile

POLY_KEYS = [36 + 3 * i for i in range(16)]
POLY_NOTES = ["0:%d:100:150" % k for k in POLY_KEYS]
# Legato and detached notes, a note shorter than its shortest gate and a low
# key (whose gate is a long period of its pitch).
MONO_NOTES = ["0:60:100:80", "100:64:90:80", "170:67:110:60", "260:72:100:120", "370:36:100:120",
              "520:48:70:5", "560:55:100:60"]
PHRASES = {"poly": POLY_NOTES, "mono": MONO_NOTES}
TAIL_MS = "100"


def parse_slots(text):
    slots = []
    for part in text.split(","):
        if "-" in part:
            lo, hi = part.split("-")
            slots.extend(range(int(lo), int(hi) + 1))
        else:
            slots.append(int(part))
    return slots


def render_command(binary, slot, mode, wav):
    cmd = [binary, "--out", wav, "--slot", str(slot), "--mode", mode, "--tail", TAIL_MS]
    for note in PHRASES[mode]:
        cmd += ["--note", note]
    return cmd


def count(job):
    label, binary, slot, mode, preload, folder = job
    base = os.path.join(folder, "%s-%d-%s" % (label, slot, mode))
    wav, out = base + ".wav", base + ".callgrind"
    env = dict(os.environ)
    if preload:
        env["LD_PRELOAD"] = preload
    cmd = ["valgrind", "--tool=callgrind", "--collect-atstart=no",
           "--toggle-collect=NorvaProcessor::processBlock(juce::AudioBuffer<float>&*",
           "--callgrind-out-file=" + out] + render_command(binary, slot, mode, wav)
    run = subprocess.run(cmd, env=env, capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(cmd), run.returncode, run.stderr[-2000:]))
    total = None
    with open(out) as f:
        for line in f:
            m = re.match(r"(totals|summary): (\d+)", line)
            if m:
                total = int(m.group(2))
    if total is None:
        raise RuntimeError("no total in " + out)
    name = ""
    first = run.stdout.splitlines()[0] if run.stdout else ""
    m = re.search(r'"([^"]*)"', first)
    if m:
        name = m.group(1)
    with open(wav, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    os.remove(wav)
    os.remove(out)
    return label, slot, mode, total, name, digest


def percent(new, old):
    return 100.0 * (new - old) / old if old else 0.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--render", action="append", required=True, metavar="LABEL=PATH",
                        help="a renderer build; two or more, the first is the reference for the changes")
    parser.add_argument("--slots", default="0-70", help="bank slots, e.g. 0-70 or 3,8,32 (default 0-70)")
    parser.add_argument("--modes", default="poly,mono", help="poly, mono or both (default)")
    parser.add_argument("--preload", help="norva_fixed_entropy.so, to pin the random table's seed")
    parser.add_argument("--jobs", type=int, default=4, help="renders at once (default 4)")
    parser.add_argument("--csv", help="also write every count to this file")
    args = parser.parse_args()

    builds = []
    for item in args.render:
        label, sep, path = item.partition("=")
        if not sep or not os.access(path, os.X_OK):
            parser.error("--render wants LABEL=PATH of an executable renderer, not " + item)
        builds.append((label, os.path.abspath(path)))
    if len(builds) < 2:
        parser.error("give two renderer builds or more")
    preload = os.path.abspath(args.preload) if args.preload else None
    if preload and not os.path.exists(preload):
        parser.error("no such library: " + preload)
    slots = parse_slots(args.slots)
    modes = [m for m in args.modes.split(",") if m]
    if any(m not in PHRASES for m in modes):
        parser.error("modes are poly and mono")

    results, names, digests = {}, {}, {}
    with tempfile.TemporaryDirectory(prefix="instruction_counts.") as folder:
        jobs = [(label, path, slot, mode, preload, folder)
                for slot in slots for mode in modes for label, path in builds]
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            for done, (label, slot, mode, total, name, digest) in enumerate(pool.map(count, jobs), 1):
                results[(label, slot, mode)] = total
                digests[(label, slot, mode)] = digest
                names.setdefault(slot, name)
                print("\r%d/%d renders counted" % (done, len(jobs)), end="", file=sys.stderr, flush=True)
        print(file=sys.stderr)

    labels = [label for label, _ in builds]
    ref, last, prev = labels[0], labels[-1], labels[-2]
    head = ["slot", "sound", "mode"] + labels + ["%s vs %s" % (l, ref) for l in labels[1:]]
    if preload:
        head.append("same render as %s" % prev)
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    rows = []
    for mode in modes:
        for slot in slots:
            counts = [results[(l, slot, mode)] for l in labels]
            row = [str(slot), names.get(slot, ""), mode] + ["{:,}".format(c) for c in counts]
            row += ["%+.2f %%" % percent(c, counts[0]) for c in counts[1:]]
            if preload:
                row.append("yes" if digests[(last, slot, mode)] == digests[(prev, slot, mode)] else "NO")
            print("| " + " | ".join(row) + " |")
            rows.append((slot, mode, counts))
        totals = [sum(results[(l, s, mode)] for s in slots) for l in labels]
        print("| | total | %s | %s | %s |" % (mode, " | ".join("{:,}".format(t) for t in totals),
                                             " | ".join("%+.2f %%" % percent(t, totals[0]) for t in totals[1:]))
              + (" |" if preload else ""))
    dearer = [(s, m, percent(c[-1], c[0])) for s, m, c in rows if percent(c[-1], c[0]) > 1.0]
    print("\n%s dearer than %s by more than 1 %%: %s" % (last, ref, ", ".join(
        "slot %d %s (%+.2f %%)" % d for d in dearer) if dearer else "none"))
    if args.csv:
        with open(args.csv, "w") as f:
            f.write("slot,sound,mode," + ",".join(labels) + "\n")
            for slot, mode, counts in rows:
                f.write("%d,\"%s\",%s,%s\n" % (slot, names.get(slot, ""), mode, ",".join(map(str, counts))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
