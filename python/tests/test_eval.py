"""Statements from Python: the value of the last statement, the display of the command line,
one workspace across calls."""
import numpy as np
import pytest

import psens

CASES = [
    ("x = 2 + 3", 5.0),
    ("y = [1 2; 3 4]';", np.array([[1.0, 3.0], [2.0, 4.0]])),
    ("2 * [1 2 3]", np.array([[2.0, 4.0, 6.0]])),
    ("s = 'ab''c'", "ab'c"),
    ("z = 1 + 2i", 1 + 2j),
    ("[er, et] = disk_linear_field(1e5, 0.5e-3, 20e-6, 1e-3); er",
     lambda: psens.disk_linear_field(1e5, 0.5e-3, 20e-6, 1e-3)[0]),
    ("format long; pi", np.pi),
    ("disp(7)", None),
    ("for k = 1:3, fprintf('%d;', k); end", None),
]


@pytest.mark.parametrize("text,expected", CASES, ids=[c[0] for c in CASES])
def test_value_and_display_match_the_command_line(text, expected, run_psens, capsys):
    value = psens.eval(text)
    printed = capsys.readouterr().out
    done = run_psens(text)
    assert done.returncode == 0, done.stderr
    assert printed == done.stdout
    if callable(expected):
        expected = expected()
    if isinstance(expected, np.ndarray):
        np.testing.assert_array_equal(value, expected)
    else:
        assert value == expected
    psens.eval("format short")


def test_one_workspace_across_calls():
    psens.eval("w = 4;")
    assert psens.eval("w * 2") == 8.0
    assert psens.eval("v = w + 1;") == 5.0
    with pytest.raises(psens.Error, match="Undefined"):
        psens.eval("clear w; w")
