#!/usr/bin/env python3
"""The Python module's two speed ratios, measured in one run:

  1. one disk_linear_field call from Python against the same call through the host library from
     C++ (psens_python_bench, Google Benchmark, medians of three repetitions);
  2. the 10,000-design bridge_signal sweep of examples/sweep_dask.py in one process against the
     same sweep on a local Dask cluster of 4 worker processes (cluster started and warmed first).

Usage: bench/python/ratios.py BUILD_DIR     (e.g. build-release)
Read the ratios, not the times: the machine is shared and noisy.
"""
import json
import os
import subprocess
import sys
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-release")
here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(build, "python"), os.path.join(here, "..", "..", "examples")]

import sweep_dask  # noqa: E402


def call_ratio():
    out = subprocess.run(
        [os.path.join(build, "bench", "psens_python_bench"), "--benchmark_format=json",
         "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
        check=True, capture_output=True, text=True).stdout
    medians = {b["run_name"]: b["real_time"] for b in json.loads(out)["benchmarks"]
               if b.get("aggregate_name") == "median"}
    cxx = medians["BM_disk_linear_field_from_cxx"]
    py = medians["BM_disk_linear_field_from_python"]
    return cxx, py


def sweep_ratio(workers=4):
    from dask.distributed import Client

    ds = sweep_dask.designs()
    t = time.perf_counter()
    serial = sweep_dask.sweep_serial(ds)
    one = time.perf_counter() - t
    with sweep_dask.local_cluster(workers) as cluster, Client(cluster) as client:
        client.run(lambda: __import__("psens") and None)  # every worker has loaded the module
        sweep_dask.sweep_dask(client, ds[:400], 8)
        t = time.perf_counter()
        spread = sweep_dask.sweep_dask(client, ds)
        many = time.perf_counter() - t
    assert spread == serial, "the cluster's results differ from the plain loop"
    return one, many


def main():
    cxx, py = call_ratio()
    one, many = sweep_ratio()
    print("| measure | time | ratio |")
    print("|---|---|---|")
    print(f"| disk_linear_field from C++ (host library) | {cxx:.0f} ns | 1 |")
    print(f"| disk_linear_field from Python | {py:.0f} ns | {py / cxx:.2f}x the C++ call |")
    print(f"| 10,000-design sweep, one process | {one:.2f} s | 1 |")
    print(f"| the same sweep, Dask, 4 local workers | {many:.2f} s | {one / many:.2f}x faster |")


# The workers start as fresh interpreters that import this file: only the main one measures.
if __name__ == "__main__":
    main()
