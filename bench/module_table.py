#!/usr/bin/env python3
"""Table of module classes: ns per 48-sample block (the ModuleClass
benchmarks) beside the type's load cost, flagging classes whose ns per
load-percent is more than 3x the median.

    norva_bench --benchmark_filter=ModuleClass --benchmark_repetitions=3 \\
        --benchmark_report_aggregates_only=true --benchmark_format=json > m.json
    bench/module_table.py m.json
"""
import json
import statistics
import sys

UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6}


def main(path):
    runs = json.load(open(path))["benchmarks"]
    times, labels = {}, {}
    for r in runs:
        if r.get("run_type") == "aggregate" and r.get("aggregate_name") != "median":
            continue
        name = r.get("run_name", r["name"])
        times[name] = r["cpu_time"] * UNITS[r["time_unit"]]
        labels[name] = r.get("label", "")
    rows = []
    for name, t in times.items():
        cost = float(labels[name].split("=")[1])
        section, type_id = name.split("/")[1:3]
        own = t
        rows.append((section, type_id, own, cost, own / cost if cost > 0 else None))
    med = statistics.median(r[4] for r in rows if r[4] is not None)
    print(f"median {med:.0f} ns per load-percent\n")
    print("| kind | type | ns per block | load cost % | ns per % | flag |")
    print("|---|---|---:|---:|---:|---|")
    for section, type_id, own, cost, ratio in rows:
        flag = "> 3x median" if ratio is not None and ratio > 3 * med else ""
        shown = f"{ratio:.0f}" if ratio is not None else "-"
        print(f"| {section} | {type_id} | {own:.0f} | {cost:.2f} | {shown} | {flag} |")


if __name__ == "__main__":
    main(sys.argv[1])
