"""Calls are independent: several processes give the bits of one plain loop, and so does the
Dask example on a local cluster of 4 workers."""
import concurrent.futures
import csv
import multiprocessing
import os
import subprocess
import sys

import pytest

EXAMPLES = os.path.join(os.path.dirname(__file__), "..", "..", "examples")
sys.path.insert(0, EXAMPLES)
import sweep_dask  # noqa: E402


@pytest.fixture(scope="module")
def designs():
    return sweep_dask.designs()


@pytest.fixture(scope="module")
def plain_loop(designs):
    return sweep_dask.sweep_serial(designs)


def some(ds):
    return ds[::37]  # every theory, size, thickness and length still occurs


def test_multiprocessing_pool(designs, plain_loop):
    ctx = multiprocessing.get_context("spawn")
    with ctx.Pool(3) as pool:
        parts = pool.map(sweep_dask.evaluate, sweep_dask.chunks_of(some(designs), 6))
    assert [v for p in parts for v in p] == some(plain_loop)


def test_process_pool_executor(designs, plain_loop):
    with concurrent.futures.ProcessPoolExecutor(3) as ex:
        parts = list(ex.map(sweep_dask.evaluate, sweep_dask.chunks_of(some(designs), 6)))
    assert [v for p in parts for v in p] == some(plain_loop)


def test_threads_share_the_host_one_call_at_a_time(designs, plain_loop):
    with concurrent.futures.ThreadPoolExecutor(4) as ex:
        parts = list(ex.map(sweep_dask.evaluate, sweep_dask.chunks_of(some(designs), 8)))
    assert [v for p in parts for v in p] == some(plain_loop)


def test_dask_example_on_four_local_workers(designs, plain_loop, tmp_path):
    out = tmp_path / "sweep.csv"
    done = subprocess.run([sys.executable, os.path.join(EXAMPLES, "sweep_dask.py"), "--workers",
                           "4", "--out", str(out)], capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    with open(out, newline="") as f:
        rows = list(csv.DictReader(f))
    assert len(rows) == len(designs) == 10000
    for row, d, v in zip(rows, designs, plain_loop):
        assert [float(row[c]) for c in sweep_dask.COLUMNS[:10]] == list(d)
        assert complex(float(row["Vout"]), float(row["Vout_imag"])) == v


def listening_addresses(pids):
    """The local addresses of the TCP sockets the processes listen on (from /proc)."""
    inodes = set()
    for pid in pids:
        fd_dir = f"/proc/{pid}/fd"
        for fd in os.listdir(fd_dir):
            try:
                target = os.readlink(os.path.join(fd_dir, fd))
            except OSError:
                continue
            if target.startswith("socket:["):
                inodes.add(target[8:-1])
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            for line in f.readlines()[1:]:
                cols = line.split()
                if cols[3] == "0A" and cols[9] in inodes:  # LISTEN
                    found.append(cols[1].split(":")[0])
    return found


LOOPBACK = {"0100007F", "00000000000000000000000001000000"}  # 127.0.0.1 and ::1


def test_a_scheduler_address_is_used_as_given_and_all_listens_on_loopback(designs, plain_loop):
    from dask.distributed import Client

    with sweep_dask.local_cluster(2) as cluster:
        assert cluster.scheduler_address.startswith("tcp://127.0.0.1:")
        with Client(cluster.scheduler_address) as client:
            assert sweep_dask.sweep_dask(client, some(designs), 8) == some(plain_loop)
            workers = client.run(os.getpid)
            nannies = client.run(os.getppid)
            addresses = listening_addresses({os.getpid(), *workers.values(), *nannies.values()})
    assert len(addresses) >= 5  # the scheduler, two workers and their nannies at least
    assert set(addresses) <= LOOPBACK, addresses
