"""Every plug-in's reference values through Python, and the same bits as `psens -e`."""
import math

import numpy as np
import pytest

import psens
from conftest import bits, value_text
from reference import ROWS

ids = [r[0] for r in ROWS]


def close(actual, expected, tol):
    if isinstance(tol, int):  # significant digits: within half a unit of the last one
        if expected == 0:
            return abs(actual) <= 1e-14
        unit = 10.0 ** (math.floor(math.log10(abs(expected))) - tol + 1)
        return abs(actual - expected) <= unit / 2
    if expected == 0:
        return abs(actual) <= 1e-14
    return abs(actual - expected) <= tol * abs(expected)


def outputs(fn, args, nargout):
    out = psens.call(fn, *args, nargout=nargout)
    return out if nargout > 1 else (out,)


def flat(v):
    """Elements in column-major order, as the host holds them."""
    return np.asarray(v).ravel(order="F")


@pytest.mark.parametrize("label,fn,args,expected,tol", ROWS, ids=ids)
def test_reference_values(label, fn, args, expected, tol):
    for out, want in zip(outputs(fn, args, len(expected)), expected):
        got = flat(out)
        assert got.size == len(want)
        assert all(close(g.real, w, tol) for g, w in zip(got, want)), (got, want)
        assert all(close(g.imag, 0, tol) for g in got)


@pytest.mark.parametrize("label,fn,args,expected,tol", ROWS, ids=ids)
def test_complex_inputs_run_the_complex_version(label, fn, args, expected, tol):
    real = outputs(fn, args, len(expected))
    cplx = outputs(fn, [np.asarray(a, dtype=complex) for a in args], len(expected))
    for r, c in zip(real, cplx):
        assert np.iscomplexobj(c)
        np.testing.assert_allclose(flat(c).real, flat(r).real, rtol=1e-14, atol=1e-300)


@pytest.mark.parametrize("label,fn,args,expected,tol", ROWS, ids=ids)
def test_same_bits_as_the_command_line(label, fn, args, expected, tol, run_psens):
    n = len(expected)
    names = [f"o{k}" for k in range(n)]
    parts = ", ".join(f"real({o}(:)), imag({o}(:))" for o in names)
    text = (f"[{', '.join(names)}] = {fn}({', '.join(value_text(a) for a in args)});"
            f" fprintf('%.17g\\n', {parts});")
    done = run_psens(text)
    assert done.returncode == 0, done.stderr
    want = [bits(float(x)) for x in done.stdout.split()]
    got = []
    for out in outputs(fn, args, n):
        v = flat(out)
        got += [bits(x) for x in v.real] + [bits(x) for x in np.imag(v)]
    assert got == want


def test_vectors_are_rows_and_results_are_column_major():
    fn, args = "panel_linear_field", ROWS[ids.index("panel_pressure_row")][2]
    er, et = psens.call(fn, *args, nargout=2)
    assert er.shape == (1, 3) and et.shape == (1, 3)
    q = np.array([[1e5], [2e5], [0.0]])
    for order in ("C", "F"):
        col, _ = psens.call(fn, np.array(q, order=order), *args[1:], nargout=2)
        assert col.shape == (3, 1) and col.flags.f_contiguous
        np.testing.assert_array_equal(col.ravel(), er.ravel())
    # A matrix given in either order is the same matrix.
    m = np.array([[1e5, 2e5], [3e5, 4e5]])
    c, _ = psens.disk_linear_field(np.ascontiguousarray(m), 0, 20e-6, 1e-3)
    f, _ = psens.disk_linear_field(np.asfortranarray(m), 0, 20e-6, 1e-3)
    np.testing.assert_array_equal(c, f)
    np.testing.assert_allclose(c[1, 0] / c[0, 0], 3.0, rtol=1e-15)


def test_docstrings_are_the_help_texts(run_psens):
    for name in psens.functions:
        done = run_psens(f"help {name}")
        assert done.returncode == 0, done.stderr
        assert getattr(psens, name).__doc__ + "\n" == done.stdout, name


@pytest.mark.parametrize("kind", [int, np.int32, np.int64, np.uint16, np.float32, np.float64,
                                  np.bool_, lambda v: np.array(v), lambda v: [[v]]])
def test_numbers_of_every_kind_are_doubles(kind):
    q, r, h, a = 1, 0, 20e-6, 1e-3  # values every kind holds, bool too
    want = psens.disk_linear_field(float(q), float(r), h, a)
    assert psens.disk_linear_field(kind(q), kind(r), h, a) == want
