#!/usr/bin/env python3
"""A sweep of bridge_signal over 10,000 sensor designs on a Dask cluster, written to a CSV.

    examples/sweep_dask.py --workers 4 --out sweep.csv          # a local cluster on 127.0.0.1
    examples/sweep_dask.py --scheduler tcp://HOST:8786 --out sweep.csv

Every worker process has its own psens host, so the designs are computed independently; the
results are the same bits as a plain loop in one process (sweep_serial), each as a complex
number (a real one with a zero imaginary part).
"""
import argparse
import csv
import itertools

import numpy

# The large-deflection theories solve a cubic, so their Vout is complex (with a zero imaginary
# part for a real design): both parts are written.
COLUMNS = ["choice", "q", "a", "h", "RL", "R_l", "R0", "V_s", "G_par", "G_per", "Vout", "Vout_imag"]


def designs():
    """10,000 designs: 4 diaphragm theories x 25 thicknesses x 10 sizes x 10 gauge lengths, the
    theory varying fastest so that every slice of the list costs about the same."""
    thicknesses = [(10 + 1.25 * k) * 1e-6 for k in range(25)]
    sizes = [(1.0 + 0.25 * k) * 1e-3 for k in range(10)]
    lengths = [(50 + 25 * k) * 1e-6 for k in range(10)]
    sheet, width = 100.0, 5e-6  # ohm per square, m
    out = []
    for RL, a, h, choice in itertools.product(lengths, sizes, thicknesses, (1, 2, 3, 4)):
        out.append((choice, 1e5, a, h, RL, sheet * RL / width, 646.67, 5000.0, 22.4564, -6.7715))
    return out


def evaluate(chunk):
    import psens  # in the worker process

    return [psens.bridge_signal(*d) for d in chunk]


def evaluate_array(chunk):
    # One array of results a task: Dask sends a list element by element, each its own pickle.
    return numpy.array(evaluate(chunk), dtype=complex)


def sweep_serial(ds):
    return evaluate(ds)


def chunks_of(ds, n):
    size = -(-len(ds) // n)
    return [ds[k:k + size] for k in range(0, len(ds), size)]


def sweep_dask(client, ds, chunks=100):
    # Each task's designs go as one array: Dask searches the lists and tuples of a task's
    # arguments for the keys of other tasks, which over 100,000 numbers took 0.1-0.2 s.
    parts = [numpy.array(c) for c in chunks_of(ds, chunks)]
    futures = client.map(evaluate_array, parts, pure=False)
    return [v for part in client.gather(futures) for v in part.tolist()]


def write_csv(path, ds, values):
    with open(path, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(COLUMNS)
        for d, v in zip(ds, values):
            v = complex(v)
            w.writerow([repr(float(x)) for x in (*d, v.real, v.imag)])


def local_cluster(workers):
    import dask
    from dask.distributed import LocalCluster

    # Everything the cluster listens on (scheduler, workers, nannies and their HTTP servers)
    # stays on the loopback interface. The workers' statistical profiler, which samples every
    # thread's stack a hundred times a second, is off: it took a tenth of their CPU time.
    with dask.config.set({"distributed.worker.profile.enabled": False}):
        return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                            host="127.0.0.1", dashboard_address="127.0.0.1:0",
                            worker_dashboard_address="127.0.0.1:0")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    where = p.add_mutually_exclusive_group()
    where.add_argument("--scheduler", help="address of a running Dask scheduler")
    where.add_argument("--workers", type=int, default=4, help="local worker processes")
    p.add_argument("--chunks", type=int, default=100, help="tasks the sweep is cut into")
    p.add_argument("--out", default="sweep.csv", help="CSV file to write")
    args = p.parse_args()

    from dask.distributed import Client

    ds = designs()
    if args.scheduler:
        with Client(args.scheduler) as client:
            values = sweep_dask(client, ds, args.chunks)
    else:
        with local_cluster(args.workers) as cluster, Client(cluster) as client:
            values = sweep_dask(client, ds, args.chunks)
    write_csv(args.out, ds, values)
    print(f"{len(values)} designs written to {args.out}")


if __name__ == "__main__":
    main()
