#!/usr/bin/env python3
"""Times two norva_bench binaries in alternating pairs pinned to one core and
prints, per benchmark, each side's median CPU time and the spread of the
pairs' ratios new / old (median, quartiles, min, max). A pair runs both
binaries back to back, old first in one round and new first in the next, so
that a drift of the machine (another job, the clock) lands on both sides
alike; each ratio is taken within its pair, never across rounds.

    bench/compare_runs.py OLD_BENCH NEW_BENCH --filter 'VoiceBlock|sixteen' [--rounds 20] [--cpu 3]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess

UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6}


def run(binary, pattern, min_time, cpu):
    command = [binary, f"--benchmark_filter={pattern}", f"--benchmark_min_time={min_time}",
               "--benchmark_format=json"]
    if cpu is not None:
        command = ["taskset", "-c", str(cpu)] + command
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return {b["name"]: b["cpu_time"] * UNITS[b["time_unit"]] for b in json.loads(out)["benchmarks"]
            if b.get("run_type", "iteration") == "iteration"}


def quartiles(values):
    if len(values) < 2:
        return values[0], values[0]
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[2]


def default_cpu():
    # The last core this process may run on: away from core 0, where the
    # system's own work tends to land.
    allowed = sorted(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else []
    return allowed[-1] if allowed else None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("old")
    p.add_argument("new")
    p.add_argument("--filter", required=True)
    p.add_argument("--rounds", type=int, default=20, help="pairs of runs (default 20)")
    p.add_argument("--min-time", default="0.2")
    p.add_argument("--cpu", type=int, default=None,
                   help="core to pin both binaries to (default: the last allowed core)")
    p.add_argument("--no-pin", action="store_true", help="do not pin (taskset missing or not wanted)")
    a = p.parse_args()
    cpu = None
    if not a.no_pin:
        if shutil.which("taskset") is None:
            p.error("taskset not found: install util-linux or pass --no-pin")
        cpu = a.cpu if a.cpu is not None else default_cpu()
    times = {"old": {}, "new": {}}
    ratios = {}
    for r in range(a.rounds):
        order = (("old", a.old), ("new", a.new)) if r % 2 == 0 else (("new", a.new), ("old", a.old))
        pair = {}
        for side, binary in order:
            pair[side] = run(binary, a.filter, a.min_time, cpu)
            for name, t in pair[side].items():
                times[side].setdefault(name, []).append(t)
        for name in set(pair["old"]) & set(pair["new"]):
            ratios.setdefault(name, []).append(pair["new"][name] / pair["old"][name])
    pinned = f"pinned to core {cpu}" if cpu is not None else "not pinned"
    print(f"{a.rounds} alternating pairs, {pinned}; ratio new / old within each pair\n")
    print("| benchmark | old (ns, median) | new (ns, median) | ratio median | quartiles | min | max |")
    print("|---|---:|---:|---:|---|---:|---:|")
    for name in sorted(ratios):
        old, new = statistics.median(times["old"][name]), statistics.median(times["new"][name])
        rs = ratios[name]
        q1, q3 = quartiles(rs)
        print(f"| {name} | {old:.0f} | {new:.0f} | {statistics.median(rs):.3f} | {q1:.3f} - {q3:.3f} "
              f"| {min(rs):.3f} | {max(rs):.3f} |")
    for name in sorted(set(times["new"]) - set(times["old"])):
        print(f"| {name} | - | {statistics.median(times['new'][name]):.0f} | - | - | - | - |")
    for name in sorted(set(times["old"]) - set(times["new"])):
        print(f"| {name} | {statistics.median(times['old'][name]):.0f} | - | - | - | - | - |")


if __name__ == "__main__":
    main()
