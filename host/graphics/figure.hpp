// The figure model: exactly what the graphics calls drew, kept apart from any drawing of it.
// There is one figure with one set of axes, and hold is always off: a new plot replaces every
// series (and the legend, which named the old ones), while labels and title stay until replaced.
//
// The command line must never lose a plot: every change made through the model sets the figure's
// "unwritten" flag, and write_figure (render.hpp) clears it. When a run ends with
// `has_unwritten_changes()` true, the figure was drawn on and written nowhere since.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace psens::host::graphics {

struct Rgb {
  double r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class LineKind { None, Solid, Dashed, Dotted, DashDot };
enum class MarkerKind {
  None,
  Circle,     // o
  Plus,       // +
  Asterisk,   // *
  Point,      // .
  Cross,      // x
  Square,     // s
  Diamond,    // d
  TriUp,      // ^
  TriDown,    // v
  TriLeft,    // <
  TriRight,   // >
  Pentagram,  // p
  Hexagram,   // h
};

// A parsed line spec. `color_code` is the colour letter given ('\0' when none was given and the
// colour comes from the default colour order).
struct LineStyle {
  Rgb color;
  char color_code = '\0';
  LineKind line = LineKind::Solid;
  MarkerKind marker = MarkerKind::None;
  friend bool operator==(const LineStyle&, const LineStyle&) = default;
};

// The colour order series without a colour letter take, by their place in the plot call.
const std::vector<Rgb>& default_colors();
Rgb color_of_code(char code);  // one of b g r c m y k w

// Parses a line spec such as "r", "-.", "c-." or "b^": at most one colour, one line style and one
// marker, in any order. A marker without a line style draws markers only. Throws host::Error
// "FN: invalid line spec 'TEXT'." (FN the calling function) for anything else. `index` is the
// series' place in its plot call and picks the default colour.
LineStyle parse_line_spec(std::string_view spec, std::size_t index = 0,
                          std::string_view fn = "plot");

// The texts the JSON form and messages use: "-", "--", ":", "-.", "none"; "o", "^", ..., "none".
std::string_view line_name(LineKind k);
std::string_view marker_name(MarkerKind k);

struct Series {
  std::vector<double> x, y;    // y is the real part of what was given, at full precision
  std::vector<double> y_imag;  // the imaginary part, when y was complex (empty otherwise)
  bool complex = false;        // x or y was complex; only the real parts are drawn
  std::string spec;            // the line spec text as given ("" when none)
  LineStyle style;
};

struct Point {
  double x = 0, y = 0;
};

// The pieces a series is drawn in: runs of consecutive points whose x and y are both finite. A
// NaN or Inf point ends a run, so it leaves a gap; a run may be a single point.
std::vector<std::vector<Point>> polylines(const Series& s);

class Figure {
 public:
  const std::vector<Series>& series() const { return series_; }
  const std::string& xlabel() const { return xlabel_; }
  const std::string& ylabel() const { return ylabel_; }
  const std::string& title() const { return title_; }
  const std::vector<std::string>& legend() const { return legend_; }

  // Hold off: the new series replace the old ones and the legend goes with them.
  void plot(std::vector<Series> s);
  void set_xlabel(std::string t);
  void set_ylabel(std::string t);
  void set_title(std::string t);
  void set_legend(std::vector<std::string> texts);
  // Back to an empty figure (nothing left to lose, so the unwritten flag is cleared too).
  void clear();

  // Nothing drawn: no series, no label, no title, no legend.
  bool empty() const;
  bool has_unwritten_changes() const { return unwritten_; }
  // Called by write_figure; writing does not change what was drawn, hence const.
  void mark_written() const { unwritten_ = false; }

 private:
  std::vector<Series> series_;
  std::string xlabel_, ylabel_, title_;
  std::vector<std::string> legend_;
  mutable bool unwritten_ = false;
};

}  // namespace psens::host::graphics
