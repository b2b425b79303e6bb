#!/usr/bin/env python3
"""Runs psens_bench and prints host/floor for every function and study as a Markdown table, and
design_summary through the evaluator against the plug-in calls it makes.

Usage: bench/ratios.py [path/to/psens_bench] [extra benchmark flags...]

Each pair (the time through the host, the literal floor of the same arithmetic) is measured in
one run: nine repetitions of every benchmark, in a random order, so that a busy spell of the
shared machine falls on a host time and a floor time alike; the table shows medians. Read the
ratios, not the times.
"""
import json
import subprocess
import sys

bench = sys.argv[1] if len(sys.argv) > 1 else "build/bench/psens_bench"
extra = sys.argv[2:]
flt = r"_host(/|$)|_floor(/|$)|^compute/|^floor/|call_by_name|host_call|design_summary"
# The benchmarks' own order, for the table; the runs themselves are interleaved.
order = subprocess.run([bench, f"--benchmark_filter={flt}", "--benchmark_list_tests"],
                       check=True, capture_output=True, text=True).stdout.split()
out = subprocess.run(
    [bench, f"--benchmark_filter={flt}", "--benchmark_format=json", "--benchmark_min_time=0.1",
     "--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true",
     "--benchmark_report_aggregates_only=true", *extra],
    check=True, capture_output=True, text=True).stdout
found = {}
for b in json.loads(out)["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    unit = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
    found[b["run_name"]] = b["real_time"] * unit  # ns
medians = {name: found[name] for name in order if name in found}


def fmt(ns):
    for unit, scale in (("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


rows = []
for name in medians:
    if name.startswith("BM_") and "_host" in name:
        floor = name.replace("_host", "_floor")
        label = name[3:].replace("_host", "")
    elif name.startswith("compute/"):
        floor = "floor/" + name[len("compute/"):]
        label = name[len("compute/"):]
    else:
        continue
    if floor in medians:
        rows.append((label, medians[name], medians[floor]))

print("| function or study/choice | through the host | literal floor | host/floor |")
print("|---|---:|---:|---:|")
for label, host, floor in rows:
    print(f"| {label} | {fmt(host)} | {fmt(floor)} | {host / floor:.2f} |")
print()
print("| one call by name | time |")
print("|---|---:|")
for name, what in (("BM_host_call_builtin", "host.call of a built-in (cos of a scalar), from C++"),
                   ("BM_call_by_name_builtin", "a built-in from a body (mccCallMATLAB: cos)"),
                   ("BM_call_by_name_plugin", "a plug-in from a body (disk_linear_field)")):
    if name in medians:
        print(f"| {what} | {fmt(medians[name])} |")
print()
print("| design_summary(choice, in) | through the evaluator | its plug-in calls from C++ | ratio |")
print("|---|---:|---:|---:|")
for choice in (4, 1):
    cli = medians.get(f"BM_design_summary_cli/{choice}")
    calls = medians.get(f"BM_design_summary_plugin_calls/{choice}")
    if cli and calls:
        print(f"| {choice} | {fmt(cli)} | {fmt(calls)} | {cli / calls:.2f} |")
