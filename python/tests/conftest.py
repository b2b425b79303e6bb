"""What the Python tests share: the psens program to compare with, and the text of a value in
its language."""
import math
import os
import subprocess

import numpy as np
import pytest


def pytest_report_header():
    import psens

    return f"psens module: {psens.__file__}; psens program: {os.environ.get('PSENS_EXE')}"


@pytest.fixture(scope="session")
def psens_exe():
    exe = os.environ.get("PSENS_EXE")
    if not exe or not os.path.exists(exe):
        pytest.fail("PSENS_EXE must name the psens program to compare with")
    return exe


@pytest.fixture
def run_psens(psens_exe, tmp_path):
    """Runs `psens [options] -e TEXT` in a fresh folder; gives the finished process."""

    def run(text, *options):
        return subprocess.run([psens_exe, *options, "-e", text], cwd=tmp_path,
                              capture_output=True, text=True, timeout=300)

    return run


def number_text(x):
    if math.isnan(x):
        return "NaN"
    if math.isinf(x):
        return "Inf" if x > 0 else "-Inf"
    return repr(float(x))  # the shortest text that reads back as the same double


def value_text(v):
    """The statement text of a Python value, exact to the bit."""
    if isinstance(v, str):
        return "'" + v.replace("'", "''") + "'"
    a = np.asarray(v)
    if np.iscomplexobj(a):
        return f"complex({value_text(a.real)}, {value_text(a.imag)})"
    if a.ndim == 0:
        return number_text(a.item())
    rows = np.atleast_2d(a)
    return "[" + "; ".join(" ".join(number_text(x) for x in r) for r in rows) + "]"


def bits(x):
    """A double's bits, with every NaN the same."""
    x = float(x)
    return "NaN" if math.isnan(x) else np.float64(x).view(np.int64).item()
