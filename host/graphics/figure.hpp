// The figure model: exactly what the graphics calls drew, kept apart from any drawing of it.
// A host holds numbered figures (figures(host)), one of them current; each has one set of axes.
// With hold off a new plot replaces every series (and the legend, which named the old ones);
// with hold on it adds to them. Labels and title stay until replaced.
//
// The command line must never lose a plot: every change made through the model sets the figure's
// "unwritten" flag, and write_figure (render.hpp) clears it. When a run ends with
// `has_unwritten_changes()` true, the figure was drawn on and written nowhere since.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace psens::host {
class Host;
}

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
  double line_width = 0.5;   // points, as Octave's LineWidth
  double marker_size = 6;    // points, as Octave's MarkerSize
  std::string display_name;  // the legend text a DisplayName gave
};

using Limits = std::optional<std::pair<double, double>>;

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

  // Hold off: the new series replace the old ones and the legend goes with them; hold on adds.
  void plot(std::vector<Series> s);
  bool hold() const { return hold_; }
  void set_hold(bool on) { hold_ = on; }
  // Axis limits a script fixed (xlim, ylim, axis); none when they follow the data.
  const Limits& xlim() const { return xlim_; }
  const Limits& ylim() const { return ylim_; }
  void set_xlim(Limits l);
  void set_ylim(Limits l);
  bool grid() const { return grid_; }
  void set_grid(bool on);
  // "" puts the legend where it hides the fewest points; else "northeast", "southeast", ...
  const std::string& legend_location() const { return legend_location_; }
  void set_legend_location(std::string where);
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
  std::string legend_location_;
  Limits xlim_, ylim_;
  bool hold_ = false;
  bool grid_ = true;
  mutable bool unwritten_ = false;
};

// The figures of a host by number, and which one is current (0: none yet).
struct Figures {
  std::map<int, Figure> all;
  int current = 0;
};
Figures& figures(Host& host);
// The current figure; figure 1 is made when there is none.
Figure& current_figure(Host& host);

}  // namespace psens::host::graphics
