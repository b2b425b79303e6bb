"""The figure a study or the graphics functions drew, as a value of its own."""
import json as _json

from . import _psens


class Figure:
    """What was drawn: ``data`` holds the series, labels and legend (the content of the .json
    figure file); ``save(path)`` writes .png, .svg, .pdf or .json; a notebook shows it."""

    def __init__(self, snapshot):
        self._snapshot = snapshot
        self.data = _json.loads(snapshot.json())

    @classmethod
    def _current(cls):
        return cls(_psens.current_figure())

    def save(self, path):
        """Writes the figure to PATH in the format of its extension."""
        self._snapshot.save(str(path))

    def _repr_png_(self):
        return self._snapshot.png()

    def _repr_svg_(self):
        return self._snapshot.svg().decode("utf-8")

    def to_matplotlib(self, ax=None):
        """Draws the series on matplotlib axes (new ones unless AX is given) and returns them."""
        import matplotlib.pyplot as plt

        if ax is None:
            _, ax = plt.subplots()
        for s in self.data["series"]:
            style = s.get("style", {})
            kwargs = {}
            if "color" in style:
                kwargs["color"] = style["color"]
            line = style.get("line", "-")
            kwargs["linestyle"] = "None" if line == "none" else line
            marker = style.get("marker", "none")
            if marker != "none":
                kwargs["marker"] = marker
            ax.plot(_numbers(s["x"]), _numbers(s["y"]), **kwargs)
        ax.set_xlabel(self.data.get("xlabel", ""))
        ax.set_ylabel(self.data.get("ylabel", ""))
        ax.set_title(self.data.get("title", ""))
        if self.data.get("legend"):
            ax.legend(self.data["legend"])
        return ax

    def __repr__(self):
        n = len(self.data.get("series", []))
        title = self.data.get("title", "")
        return f"<psens.Figure: {n} series{', ' + repr(title) if title else ''}>"


def _numbers(values):
    """The JSON form writes NaN and the infinities as strings."""
    special = {"NaN": float("nan"), "Inf": float("inf"), "-Inf": float("-inf")}
    return [special.get(v, v) if isinstance(v, str) else v for v in values]
