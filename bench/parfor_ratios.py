#!/usr/bin/env python3
"""Times parfor on worker processes against the plain for loop, and prints the ratios.

Usage: bench/parfor_ratios.py [path/to/psens] [--workers N] [--repeat R]

Each measurement is a whole `psens -e` run (started with an argument list, no shell); the loop's
own time comes from tic/toc inside the run, the whole run's from the clock around the process.
Medians of R runs (3). Read the ratios, not the times: the machine is shared, and the load
average at the start and the end is printed beside them.
"""
import argparse
import os
import re
import statistics
import subprocess
import time

parser = argparse.ArgumentParser()
parser.add_argument("psens", nargs="?", default="build-release/psens")
parser.add_argument("--workers", type=int, default=15)
parser.add_argument("--repeat", type=int, default=3)
args = parser.parse_args()

# 480 independent calls on a square large-deflection design (choice 4), each its own pressure.
CALLS = ("v = zeros(1, 480); {loop} k = 1:480, v(k) = bridge_signal(4, 1e5 * (1 + k / 480), "
         "1e-3, 20e-6, 100e-6, 400, 646.67, 5000, 22.4564, -6.7715); end,")
YIELD = ("in = [15 2 4 1500 25 120 200 40]; sigma = [0.5 0 0.1 15 0.4 3 5 2]; "
         "Y = design_yield(4, in, sigma, 1000);")
EMPTY = "{loop} k = 1:{n}, end,"


def run(statements, workers):
    """The loop's time (tic/toc inside the run) and the whole run's, in seconds."""
    text = "tic; " + statements + " fprintf('T=%.6f\\n', toc);"
    start = time.perf_counter()
    out = subprocess.run([args.psens, "--workers", str(workers), "-e", text],
                         check=True, capture_output=True, text=True, timeout=3600).stdout
    whole = time.perf_counter() - start
    return float(re.search(r"T=([0-9.eE+-]+)", out).group(1)), whole


load_before = os.getloadavg()
n = args.workers
configs = {
    "plain": (CALLS.format(loop="for"), 1),
    "one": (CALLS.format(loop="parfor"), 1),
    "many": (CALLS.format(loop="parfor"), n),
    "start_many": (EMPTY.format(loop="parfor", n=n), n),
    "start_plain": (EMPTY.format(loop="for", n=n), 1),
    "yield_one": (YIELD, 1),
    "yield_many": (YIELD, n),
}
# Round by round, each configuration once a round: a change of the machine's load touches all.
times = {name: [] for name in configs}
for _ in range(args.repeat):
    for name, (statements, workers) in configs.items():
        times[name].append(run(statements, workers))
loop = {name: statistics.median(t[0] for t in runs) for name, runs in times.items()}
whole = {name: statistics.median(t[1] for t in runs) for name, runs in times.items()}
plain, one, many = loop["plain"], loop["one"], loop["many"]
one_whole, many_whole = whole["one"], whole["many"]
start_many, start_plain = loop["start_many"], loop["start_plain"]
yield_one, yield_many = loop["yield_one"], loop["yield_many"]
load_after = os.getloadavg()

rows = [
    ("480 bridge_signal calls (choice 4), for loop", f"{plain:.3f} s", ""),
    ("the same, parfor on 1 worker (in the session)", f"{one:.3f} s",
     f"{one / plain:.3f} of the for loop (at most 1.05)"),
    (f"the same, parfor on {n} workers", f"{many:.3f} s",
     f"{plain / many:.2f}x faster than the for loop (at least 10)"),
    (f"whole psens -e run, 1 worker / {n} workers", f"{one_whole:.3f} s / {many_whole:.3f} s",
     f"{one_whole / many_whole:.2f}x (at least 4)"),
    (f"design_yield(4, in, sigma, 1000), 1 / {n} workers", f"{yield_one:.3f} s / {yield_many:.3f} s",
     f"{yield_one / yield_many:.2f}x (at least 10)"),
    (f"pool start: an empty parfor on {n} workers", f"{start_many * 1e3:.1f} ms",
     f"{start_many / n * 1e3:.2f} ms a worker (an empty for: {start_plain * 1e6:.0f} us)"),
]
print(f"load average before {load_before[0]:.1f}, after {load_after[0]:.1f} "
      f"({os.cpu_count()} cores); medians of {args.repeat} runs\n")
print("| measurement | time | ratio |")
print("|---|---:|---|")
for r in rows:
    print(f"| {r[0]} | {r[1]} | {r[2]} |")
