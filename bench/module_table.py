#!/usr/bin/env python3
"""Table of module classes: ns per 48-sample block (from the ModuleClass
benchmarks, less the baseline voice) beside the type's load cost, flagging
classes whose ns per load-percent is more than 3x the median.

    norva_bench --benchmark_filter=ModuleClass --benchmark_repetitions=3 \
        --benchmark_report_aggregates_only=true --benchmark_format=json > m.json
    bench/module_table.py m.json
"""
import json
import statistics
import sys


def main(path):
    runs = json.load(open(path))["benchmarks"]
    median = {}
    labels = {}
    for r in runs:
        if r.get("aggregate_name", "median") != "median":
            continue
        name = r.get("run_name", r["name"])
        median[name] = r["cpu_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[r["time_unit"]]
        labels[name] = r.get("label", "")
    base = median.pop("BM_ModuleClassBaseline")
    rows = []
    for name, t in median.items():
        cost = float(labels[name].split("=")[1])
        section, type_id = name.split("/")[1:3]
        own = max(t - base, 0.0)
        rows.append((section, type_id, own, cost, own / cost if cost > 0 else None))
    ratios = [r[4] for r in rows if r[4] is not None]
    med = statistics.median(ratios)
    print(f"baseline voice (default patch): {base:.0f} ns per block; median {med:.0f} ns per load-percent\n")
    print("| kind | type | ns per block | load cost % | ns per % | flag |")
    print("|---|---|---:|---:|---:|---|")
    for s, tid, own, cost, ratio in rows:
        flag = "> 3x median" if ratio is not None and ratio > 3 * med else ""
        r = f"{ratio:.0f}" if ratio is not None else "-"
        print(f"| {s} | {tid} | {own:.0f} | {cost:.2f} | {r} | {flag} |")


if __name__ == "__main__":
    main(sys.argv[1])
