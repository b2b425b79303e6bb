"""The reference table the C++ and the Octave tests share (tests/reference/values.txt): its
arguments and expected values are statements of the command language, evaluated here by the
module itself after the table's setup."""
import os

import numpy as np

import psens

TABLE = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "reference", "values.txt")


def split(text, sep):
    """Splits at SEP outside brackets and parentheses."""
    parts, depth = [""], 0
    for c in text:
        depth += (c in "([") - (c in ")]")
        if c == sep and depth == 0:
            parts.append("")
        else:
            parts[-1] += c
    return [p.strip() for p in parts]


class Row:
    def __init__(self, setup, fields):
        self.setup = setup
        self.function, self.label, self.args_text = fields[0], fields[1], fields[2]
        self.tolerance, self.floor = float(fields[3]), float(fields[4])
        self.expected_text = fields[5:]

    def __repr__(self):
        return f"{self.function} ({self.label})"

    def values(self):
        """The arguments and the expected outputs as Python values."""
        psens.eval(self.setup)
        value = lambda text: psens.eval(f"reference_value_ = {text};")
        return ([value(a) for a in split(self.args_text, ",")],
                [value(e) for e in self.expected_text])


def rows():
    setup, out = "", []
    with open(TABLE) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = split(line, "|")
            if fields[0] == "setup":
                setup += fields[1] + "\n"
            else:
                out.append(Row(setup, fields))
    return out


def meets(got, want, tolerance, floor):
    """The table's rule: the same shape, and every element within tolerance times the larger of
    the largest expected magnitude and the floor."""
    got, want = np.atleast_2d(got), np.atleast_2d(want)
    if got.shape != want.shape:
        return False
    scale = max([floor, *np.abs(want).ravel()]) or 1.0
    return bool(np.all(np.abs(got - want) <= tolerance * scale))


# The documented design of the studies: [P n w D h Rs Le T].
DESIGN = [15, 1, 5, 1000, 20, 100, 10, 27]
STUDIES = [("opt", 1), ("opt", 4), ("linearity_sweep", 3), ("disk_profile_plot", 2),
           ("panel_profile_plot", 3)]
