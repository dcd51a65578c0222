#!/usr/bin/env python3
"""Times two norva_bench binaries back to back, several rounds, and prints
each benchmark's median CPU time and the ratio new / old. On a shared machine
single runs drift; alternating rounds and medians keep the ratio honest.

    bench/compare_runs.py OLD_BENCH NEW_BENCH --filter 'VoiceBlock|sixteen' [--rounds 7]
"""
import argparse
import json
import statistics
import subprocess

UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6}


def run(binary, pattern, min_time):
    out = subprocess.run([binary, f"--benchmark_filter={pattern}", f"--benchmark_min_time={min_time}",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    return {b["name"]: b["cpu_time"] * UNITS[b["time_unit"]] for b in json.loads(out)["benchmarks"]}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("old")
    p.add_argument("new")
    p.add_argument("--filter", required=True)
    p.add_argument("--rounds", type=int, default=7)
    p.add_argument("--min-time", default="0.2")
    a = p.parse_args()
    times = {"old": {}, "new": {}}
    for _ in range(a.rounds):
        for side, binary in (("old", a.old), ("new", a.new)):
            for name, t in run(binary, a.filter, a.min_time).items():
                times[side].setdefault(name, []).append(t)
    print(f"| benchmark | old (ns, median of {a.rounds}) | new (ns) | new / old |")
    print("|---|---:|---:|---:|")
    for name in sorted(set(times["old"]) & set(times["new"])):
        old, new = statistics.median(times["old"][name]), statistics.median(times["new"][name])
        print(f"| {name} | {old:.0f} | {new:.0f} | {new / old:.3f} |")
    for name in sorted(set(times["new"]) - set(times["old"])):
        print(f"| {name} | - | {statistics.median(times['new'][name]):.0f} | - |")


if __name__ == "__main__":
    main()
