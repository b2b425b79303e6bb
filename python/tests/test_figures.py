"""A study returns its figure: the same data as the command line's .json figure, and the
renderings a notebook shows."""
import json

import pytest

import psens
from conftest import value_text
from reference import DESIGN, STUDIES


@pytest.mark.parametrize("study,choice", STUDIES, ids=[f"{s}-{c}" for s, c in STUDIES])
def test_figure_data_is_the_json_figure(study, choice, run_psens, tmp_path):
    fig = getattr(psens, study)(choice, DESIGN)
    assert isinstance(fig, psens.Figure)
    done = run_psens(f"{study}({choice}, {value_text(DESIGN)})", "-o", "fig.json")
    assert done.returncode == 0, done.stderr
    with open(tmp_path / "fig.json") as f:
        assert fig.data == json.load(f)
    assert fig.data["series"] and fig.data["xlabel"]


def test_save_and_notebook_renderings(tmp_path):
    fig = psens.opt(1, DESIGN)
    fig.save(tmp_path / "opt.png")
    png = (tmp_path / "opt.png").read_bytes()
    assert png.startswith(b"\x89PNG\r\n\x1a\n")
    assert fig._repr_png_() == png
    svg = fig._repr_svg_()
    assert svg.lstrip().startswith("<?xml") or svg.lstrip().startswith("<svg")
    fig.save(str(tmp_path / "opt.json"))
    assert json.loads((tmp_path / "opt.json").read_text()) == fig.data
    with pytest.raises(psens.Error, match="unknown figure format"):
        fig.save(tmp_path / "opt.bmp")


def test_a_figure_keeps_what_it_showed():
    first = psens.opt(1, DESIGN)
    before = json.dumps(first.data)
    second = psens.linearity_sweep(1, DESIGN)
    assert json.dumps(first.data) == before
    assert second.data != first.data
    assert psens.figure().data == second.data
    assert psens.call("xlabel", "x", nargout=0).data["xlabel"] == "x"
    assert psens.disk_linear_field(1e5, 0, 20e-6, 1e-3, nargout=0) is None


def test_to_matplotlib_draws_every_series():
    pytest.importorskip("matplotlib")
    import matplotlib
    matplotlib.use("Agg")
    fig = psens.opt(2, DESIGN)
    ax = fig.to_matplotlib()
    lines = ax.get_lines()
    assert len(lines) == len(fig.data["series"])
    for line, s in zip(lines, fig.data["series"]):
        assert list(line.get_xdata()) == s["x"] and list(line.get_ydata()) == s["y"]
    assert ax.get_xlabel() == fig.data["xlabel"]
