// The graphics functions, called by name like any other: they act on the current figure of the
// host (figure.hpp) and hand nothing back but figure numbers and counts.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/core/builtin_table.hpp"
#include "host/core/files.hpp"
#include "host/core/host.hpp"
#include "host/graphics/figure.hpp"
#include "host/graphics/render.hpp"
#include "host/graphics/tex.hpp"

namespace psens::host {

namespace {

using graphics::Series;

void no_outputs(const char* name, int nlhs) {
  if (nlhs > 0) fail(std::string(name) + ": too many output arguments.");
}

// A text argument as UTF-8. Character codes above 255 are Unicode code points; otherwise the
// codes are the bytes of the text (UTF-8, or Latin-1 when they are not valid UTF-8).
std::string text_arg(const char* name, const Matrix& m, const char* what) {
  if (!m.is_text()) fail(std::string(name) + ": the " + what + " must be text, not a number.");
  if (m.rows() > 1) fail(std::string(name) + ": the " + what + " must be one line of text.");
  bool wide = false;
  for (std::size_t k = 0; k < m.numel(); ++k) wide = wide || m.real(k) > 255;
  if (!wide) return graphics::to_utf8(m.to_string());
  std::string s;
  for (std::size_t k = 0; k < m.numel(); ++k) {
    const double v = m.real(k);
    auto cp =
        static_cast<std::uint32_t>(v >= 0 && v <= 0x10FFFF && v == std::floor(v) ? v : 0xFFFD);
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (cp >> 18));
      s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return s;
}

void require_data(const char* name, const Matrix& m) {
  if (m.is_text())
    fail(std::string(name) + ": x and y must be numeric; a line spec follows its x, y pair.");
}

std::vector<double> real_part(const Matrix& m) { return {m.re(), m.re() + m.numel()}; }

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The properties a plot call may set on all its lines, as name-value pairs after the data.
struct Properties {
  std::optional<double> line_width, marker_size;
  std::optional<graphics::Rgb> color;
  std::optional<std::string> display_name;
};

bool is_property(const Matrix& m) {
  if (!m.is_text()) return false;
  const std::string p = lower(m.to_string());
  return p == "linewidth" || p == "markersize" || p == "color" || p == "displayname";
}

void set_property(const char* name, Properties& p, const std::string& key, const Matrix& v) {
  const std::string k = lower(key);
  auto positive = [&](const char* what) {
    if (v.is_text() || !v.is_scalar() || !(v.real(0) > 0) || !std::isfinite(v.real(0)))
      fail(std::string(name) + ": " + what + " must be a positive number");
    return v.real(0);
  };
  if (k == "linewidth") {
    p.line_width = positive("LineWidth");
  } else if (k == "markersize") {
    p.marker_size = positive("MarkerSize");
  } else if (k == "displayname") {
    p.display_name = text_arg(name, v, "DisplayName");
  } else {
    if (v.is_text() && v.numel() == 1 && graphics::parse_line_spec(v.to_string()).color_code) {
      p.color = graphics::color_of_code(v.to_string()[0]);
    } else if (!v.is_text() && v.numel() == 3) {
      for (std::size_t c = 0; c < 3; ++c)
        if (!(v.real(c) >= 0 && v.real(c) <= 1))
          fail(std::string(name) + ": Color must be a letter or [r g b] with values in [0, 1]");
      p.color = graphics::Rgb{v.real(0), v.real(1), v.real(2)};
    } else {
      fail(std::string(name) + ": Color must be a letter or [r g b] with values in [0, 1]");
    }
  }
}

// The lines of one data group: a vector y, or one line per column of a matrix y (per row when
// only its rows match the length of x).
void add_lines(std::vector<Series>& out, const Matrix* x, const Matrix& y) {
  auto line = [&](const std::vector<double>& xs, const Matrix& m, std::size_t first,
                  std::size_t step, std::size_t n) {
    Series s;
    s.x = xs;
    for (std::size_t k = 0; k < n; ++k) {
      s.y.push_back(m.real(first + k * step));
      if (m.is_complex()) s.y_imag.push_back(m.imag(first + k * step));
    }
    s.complex = m.is_complex() || (x != nullptr && x->is_complex());
    out.push_back(std::move(s));
  };
  auto counting = [](std::size_t n) {
    std::vector<double> v;
    for (std::size_t k = 0; k < n; ++k) v.push_back(static_cast<double>(k + 1));
    return v;
  };
  if (y.is_vector() || y.empty()) {
    if (x != nullptr && x->numel() != y.numel()) fail("plot: x and y must have the same length.");
    line(x != nullptr ? real_part(*x) : counting(y.numel()), y, 0, 1, y.numel());
    return;
  }
  if (x != nullptr && !x->is_vector()) {
    if (x->rows() != y.rows() || x->cols() != y.cols())
      fail("plot: a matrix x must have the size of y.");
    for (std::size_t c = 0; c < y.cols(); ++c) {
      std::vector<double> xs(x->re() + c * x->rows(), x->re() + (c + 1) * x->rows());
      line(xs, y, c * y.rows(), 1, y.rows());
    }
    return;
  }
  const std::size_t n = x != nullptr ? x->numel() : y.rows();
  const std::vector<double> xs = x != nullptr ? real_part(*x) : counting(n);
  if (n == y.rows()) {
    for (std::size_t c = 0; c < y.cols(); ++c) line(xs, y, c * y.rows(), 1, y.rows());
  } else if (n == y.cols()) {
    for (std::size_t r = 0; r < y.rows(); ++r) line(xs, y, r, y.rows(), y.cols());
  } else {
    fail("plot: the length of x must match the rows or the columns of y.");
  }
}

// plot(y), plot(x, y), plot(x1, y1, spec1, x2, y2, ...), then 'LineWidth', w, 'Color', c, ...
void plot(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const in[]) {
  no_outputs("plot", nlhs);
  if (nrhs == 0) fail("plot: not enough input arguments.");
  // Every point is copied into the figure and laid out for each file written: a cap keeps one
  // plot call within seconds and a few hundred megabytes.
  constexpr std::size_t kMaxPoints = 10000000;
  std::size_t points = 0;
  std::vector<Series> series;
  Properties props;
  int k = 0;
  while (k < nrhs) {
    if (is_property(*in[k]) && k > 0) {
      if (k + 1 >= nrhs) fail("plot: property " + in[k]->to_string() + " needs a value.");
      set_property("plot", props, in[k]->to_string(), *in[k + 1]);
      k += 2;
      continue;
    }
    require_data("plot", *in[k]);
    const bool lone = k + 1 >= nrhs || in[k + 1]->is_text();
    const Matrix* x = lone ? nullptr : in[k];
    const Matrix& y = lone ? *in[k] : *in[k + 1];
    require_data("plot", y);
    points += y.numel();
    if (points > kMaxPoints)
      fail("plot: at most " + std::to_string(kMaxPoints) + " points can be drawn in one call.");
    const std::size_t first = series.size();
    add_lines(series, x, y);
    k += lone ? 1 : 2;
    std::string spec;
    if (k < nrhs && in[k]->is_text() && !is_property(*in[k]))
      spec = text_arg("plot", *in[k++], "line spec");
    for (std::size_t s = first; s < series.size(); ++s) series[s].spec = spec;
  }
  graphics::Figure& f = graphics::current_figure(host);
  // With hold on, new lines go on in the colour order after those already drawn.
  const std::size_t before = f.hold() ? f.series().size() : 0;
  for (std::size_t s = 0; s < series.size(); ++s) {
    Series& one = series[s];
    one.style = graphics::parse_line_spec(one.spec, before + s, "plot");
    if (props.color) one.style.color = *props.color;
    if (props.line_width) one.line_width = *props.line_width;
    if (props.marker_size) one.marker_size = *props.marker_size;
    if (props.display_name) one.display_name = *props.display_name;
  }
  f.plot(std::move(series));
}

template <void (graphics::Figure::*Set)(std::string)>
void one_text(const char* name, Host& host, int nlhs, int nrhs, const Matrix* const in[]) {
  no_outputs(name, nlhs);
  if (nrhs != 1) fail(std::string(name) + ": takes exactly one text.");
  (graphics::current_figure(host).*Set)(text_arg(name, *in[0], "label"));
}

void xlabel(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const in[]) {
  one_text<&graphics::Figure::set_xlabel>("xlabel", host, nlhs, nrhs, in);
}
void ylabel(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const in[]) {
  one_text<&graphics::Figure::set_ylabel>("ylabel", host, nlhs, nrhs, in);
}
void title(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const in[]) {
  one_text<&graphics::Figure::set_title>("title", host, nlhs, nrhs, in);
}

// legend(t1, t2, ...), legend(..., 'Location', where), legend show, legend off.
void legend(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const in[]) {
  no_outputs("legend", nlhs);
  graphics::Figure& f = graphics::current_figure(host);
  std::vector<std::string> texts;
  std::optional<std::string> where;
  for (int k = 0; k < nrhs; ++k) {
    const std::string t = text_arg("legend", *in[k], "legend entry");
    if (lower(t) == "location" && k + 1 < nrhs) {
      const std::string w = lower(text_arg("legend", *in[++k], "location"));
      static const char* known[] = {"north",     "south",     "east",      "west", "northeast",
                                    "northwest", "southeast", "southwest", "best"};
      if (std::none_of(std::begin(known), std::end(known), [&](const char* n) { return w == n; }))
        fail("legend: unknown location '" + w + "'");
      where = w == "best" ? "" : w;
    } else if (nrhs == 1 && (lower(t) == "off" || lower(t) == "hide")) {
      f.set_legend({});
      return;
    } else if (nrhs == 1 && (lower(t) == "show" || lower(t) == "on")) {
      texts.clear();
    } else {
      texts.push_back(t);
    }
  }
  // Without texts the legend shows each line's DisplayName, or "data1", "data2", ...
  if (texts.empty())
    for (std::size_t s = 0; s < f.series().size(); ++s)
      texts.push_back(f.series()[s].display_name.empty() ? "data" + std::to_string(s + 1)
                                                         : f.series()[s].display_name);
  f.set_legend(std::move(texts));
  if (where) f.set_legend_location(*where);
}

// hold on, hold off, hold (toggles).
void hold(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const in[]) {
  no_outputs("hold", nlhs);
  if (nrhs > 1) fail("Invalid call to hold");
  graphics::Figure& f = graphics::current_figure(host);
  if (nrhs == 0) {
    f.set_hold(!f.hold());
    return;
  }
  const std::string s = lower(text_arg("hold", *in[0], "state"));
  if (s != "on" && s != "off") fail("hold: option must be 'on' or 'off'");
  f.set_hold(s == "on");
}

void grid(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const in[]) {
  no_outputs("grid", nlhs);
  if (nrhs > 1) fail("Invalid call to grid");
  graphics::Figure& f = graphics::current_figure(host);
  if (nrhs == 0) {
    f.set_grid(!f.grid());
    return;
  }
  const std::string s = lower(text_arg("grid", *in[0], "state"));
  if (s != "on" && s != "off" && s != "minor")
    fail("grid: argument must be 'on', 'off' or 'minor'");
  f.set_grid(s != "off");
}

// box on/off: the axes are always framed; the call is accepted for scripts that make it.
void box(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const in[]) {
  no_outputs("box", nlhs);
  if (nrhs > 1) fail("Invalid call to box");
  if (nrhs == 1) {
    const std::string s = lower(text_arg("box", *in[0], "state"));
    if (s != "on" && s != "off") fail("box: argument must be 'on' or 'off'");
  }
  (void)graphics::current_figure(host);
}

graphics::Limits limits_of(const char* name, const Matrix& m) {
  if (m.is_text()) {
    if (lower(m.to_string()) == "auto") return std::nullopt;
    fail(std::string(name) + ": LIMITS must be a 2-element vector or 'auto'");
  }
  if (m.numel() != 2 || m.is_complex())
    fail(std::string(name) + ": LIMITS must be a 2-element vector");
  const double lo = m.real(0), hi = m.real(1);
  if (!(lo < hi)) fail(std::string(name) + ": axis limits must be increasing");
  return std::make_pair(lo, hi);
}

std::pair<double, double> data_extent(const graphics::Figure& f, bool x) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const auto& s : f.series())
    for (const auto& run : graphics::polylines(s))
      for (const auto& p : run) {
        lo = std::min(lo, x ? p.x : p.y);
        hi = std::max(hi, x ? p.x : p.y);
      }
  return {lo, hi};
}

Matrix limits_value(const graphics::Figure& f, bool x) {
  const auto ticks = graphics::axis_ticks(f);
  const auto& t = x ? ticks.first : ticks.second;
  return Matrix::row({t.lo, t.hi});
}

template <bool X>
void lim(Host& host, int nlhs, Matrix out[], int nrhs, const Matrix* const in[]) {
  const char* name = X ? "xlim" : "ylim";
  if (nrhs > 1 || nlhs > 1) fail(std::string("Invalid call to ") + name);
  graphics::Figure& f = graphics::current_figure(host);
  if (nrhs == 1) {
    if constexpr (X)
      f.set_xlim(limits_of(name, *in[0]));
    else
      f.set_ylim(limits_of(name, *in[0]));
  }
  if (nrhs == 0 || nlhs > 0) out[0] = limits_value(f, X);
}

// axis([x0 x1 y0 y1]), axis tight, axis auto; axis alone gives the limits.
void axis(Host& host, int nlhs, Matrix out[], int nrhs, const Matrix* const in[]) {
  if (nrhs > 1 || nlhs > 1) fail("Invalid call to axis");
  graphics::Figure& f = graphics::current_figure(host);
  if (nrhs == 1 && in[0]->is_text()) {
    const std::string s = lower(in[0]->to_string());
    if (s == "tight") {
      for (bool x : {true, false}) {
        const auto [lo, hi] = data_extent(f, x);
        graphics::Limits l;
        if (lo < hi) l = std::make_pair(lo, hi);
        x ? f.set_xlim(l) : f.set_ylim(l);
      }
    } else if (s == "auto") {
      f.set_xlim(std::nullopt);
      f.set_ylim(std::nullopt);
    } else if (s != "on" && s != "off" && s != "equal" && s != "square" && s != "normal") {
      fail("axis: unknown option '" + s + "'");
    }
  } else if (nrhs == 1) {
    const Matrix& m = *in[0];
    if (m.is_complex() || (m.numel() != 4 && m.numel() != 6))
      fail("axis: LIMITS vector must have 4 or 6 elements");
    f.set_xlim(limits_of("axis", Matrix::row({m.real(0), m.real(1)})));
    f.set_ylim(limits_of("axis", Matrix::row({m.real(2), m.real(3)})));
  }
  if (nrhs == 0 || nlhs > 0) {
    const Matrix x = limits_value(f, true), y = limits_value(f, false);
    out[0] = Matrix::row({x.real(0), x.real(1), y.real(0), y.real(1)});
  }
}

// The figure number a handle argument names.
int figure_number(const char* name, const Matrix& m) {
  if (m.is_text() || !m.is_scalar() || !(m.real(0) >= 1) || m.real(0) != std::floor(m.real(0)) ||
      m.real(0) > 1e9)
    fail(std::string(name) + ": the figure handle must be a positive integer");
  return static_cast<int>(m.real(0));
}

// Writes a figure; `format` ("png", ...) adds its extension to a name that has none.
void write_to(const char* name, const graphics::Figure& f, std::string path,
              const std::string& format) {
  if (path.empty()) fail(std::string(name) + ": the file name is empty.");
  if (!format.empty() && !graphics::format_of(path)) path += "." + format;
  try {
    graphics::write_figure(f, path);
  } catch (const Error& e) {
    fail(std::string(name) + ": " + e.message);
  }
}

// print(file), print('-dpng', file), print -dsvg file, with '-rDPI' (taken and ignored: the
// size in pixels is fixed) and a figure handle in any order.
void print(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const in[]) {
  no_outputs("print", nlhs);
  std::string path, format;
  graphics::Figures& all = graphics::figures(host);
  int number = 0;
  for (int k = 0; k < nrhs; ++k) {
    if (!in[k]->is_text()) {
      number = figure_number("print", *in[k]);
      continue;
    }
    const std::string a = text_arg("print", *in[k], "argument");
    if (a.empty()) fail("print: the file name is empty.");
    if (a.rfind("-d", 0) == 0) {
      format = lower(a.substr(2));
      if (format == "pdfcairo" || format == "pdfwrite") format = "pdf";
      if (format != "png" && format != "svg" && format != "pdf" && format != "json")
        fail("print: unknown device '" + a.substr(2) + "' (use -dpng, -dsvg, -dpdf or -djson)");
    } else if (a.rfind("-r", 0) == 0 || a.rfind("-S", 0) == 0 || a == "-color") {
      // resolution and size options
    } else if (!a.empty() && a[0] == '-') {
      fail("print: unknown option '" + a + "'");
    } else {
      path = a;
    }
  }
  if (path.empty()) fail("print: no file name; e.g. print('strain.png') or print -dpng strain.png");
  if (number != 0 && !all.all.count(number))
    fail("print: there is no figure " + std::to_string(number));
  const graphics::Figure& f = number != 0 ? all.all.at(number) : graphics::current_figure(host);
  write_to("print", f, path, format);
}

// saveas(h, file), saveas(h, file, format).
void saveas(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const in[]) {
  no_outputs("saveas", nlhs);
  if (nrhs < 2 || nrhs > 3) fail("Invalid call to saveas");
  const int number = figure_number("saveas", *in[0]);
  graphics::Figures& all = graphics::figures(host);
  if (!all.all.count(number)) fail("saveas: there is no figure " + std::to_string(number));
  const std::string format = nrhs == 3 ? lower(text_arg("saveas", *in[2], "format")) : "";
  write_to("saveas", all.all.at(number), text_arg("saveas", *in[1], "file name"), format);
}

// figure: a new figure with the lowest unused number; figure(n): figure n, made when new.
void figure(Host& host, int nlhs, Matrix out[], int nrhs, const Matrix* const in[]) {
  if (nrhs > 1 || nlhs > 1) fail("Invalid call to figure");
  graphics::Figures& all = graphics::figures(host);
  int number = 1;
  if (nrhs == 1) {
    number = figure_number("figure", *in[0]);
  } else {
    while (all.all.count(number)) ++number;
  }
  all.all[number];
  all.current = number;
  if (nlhs > 0) out[0] = Matrix::scalar(number);
}

void gcf(Host& host, int nlhs, Matrix out[], int nrhs, const Matrix* const*) {
  if (nrhs > 0 || nlhs > 1) fail("Invalid call to gcf");
  (void)graphics::current_figure(host);
  out[0] = Matrix::scalar(graphics::figures(host).current);
}

// close, close(n), close all: the figure goes, unwritten or not; the current one becomes the
// highest number left.
void close(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const in[]) {
  no_outputs("close", nlhs);
  if (nrhs > 1) fail("Invalid call to close");
  graphics::Figures& all = graphics::figures(host);
  if (nrhs == 1 && in[0]->is_text()) {
    if (lower(in[0]->to_string()) != "all")
      fail("close: first argument must be \"all\" or a figure handle");
    all.all.clear();
  } else {
    const int number = nrhs == 1 ? figure_number("close", *in[0]) : all.current;
    all.all.erase(number);
  }
  all.current = all.all.empty() ? 0 : all.all.rbegin()->first;
}

void clf(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const*) {
  no_outputs("clf", nlhs);
  if (nrhs != 0) fail("clf: takes no arguments.");
  graphics::current_figure(host).clear();
}

// Outlines of bars as one line, a NaN between bars so that each is drawn alone.
Series bars(const std::vector<double>& centres, const std::vector<double>& heights, double width) {
  Series s;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t k = 0; k < centres.size(); ++k) {
    const double l = centres[k] - width / 2, r = centres[k] + width / 2, h = heights[k];
    for (auto [x, y] : {std::pair{l, 0.0}, {l, h}, {r, h}, {r, 0.0}, {l, 0.0}, {nan, nan}}) {
      s.x.push_back(x);
      s.y.push_back(y);
    }
  }
  return s;
}

void draw(Host& host, Series s, const char* name) {
  graphics::Figure& f = graphics::current_figure(host);
  s.style = graphics::parse_line_spec("", f.hold() ? f.series().size() : 0, name);
  f.plot({std::move(s)});
}

std::vector<double> numbers_of(const char* name, const Matrix& m) {
  if (m.is_text() || m.is_complex()) fail(std::string(name) + ": the data must be real numbers");
  return real_part(m);
}

// bar(y), bar(x, y): bars of width 0.8 of the spacing.
void bar(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const in[]) {
  no_outputs("bar", nlhs);
  if (nrhs < 1 || nrhs > 2) fail("Invalid call to bar");
  const std::vector<double> y = numbers_of("bar", *in[nrhs - 1]);
  std::vector<double> x;
  if (nrhs == 2) {
    x = numbers_of("bar", *in[0]);
    if (x.size() != y.size()) fail("bar: length of X and Y must be equal");
  } else {
    for (std::size_t k = 0; k < y.size(); ++k) x.push_back(static_cast<double>(k + 1));
  }
  double spacing = 1;
  for (std::size_t k = 1; k < x.size(); ++k)
    spacing = std::min(spacing, std::fabs(x[k] - x[k - 1]));
  draw(host, bars(x, y, 0.8 * spacing), "bar");
}

// hist(y), hist(y, n), [counts, centres] = hist(...): n equal bins (10) between the extremes,
// the counts drawn as bars when not asked for.
void hist(Host& host, int nlhs, Matrix out[], int nrhs, const Matrix* const in[]) {
  if (nrhs < 1 || nrhs > 2 || nlhs > 2) fail("Invalid call to hist");
  const std::vector<double> y = numbers_of("hist", *in[0]);
  std::size_t n = 10;
  if (nrhs == 2) {
    const Matrix& b = *in[1];
    if (b.is_text() || !b.is_scalar() || !(b.real(0) >= 1) || b.real(0) != std::floor(b.real(0)) ||
        b.real(0) > 1e7)
      fail("hist: number of bins NBINS must be positive");
    n = static_cast<std::size_t>(b.real(0));
  }
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (double v : y)
    if (std::isfinite(v)) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  if (!(lo <= hi)) lo = hi = 0;
  // Bins of width 1 around a single value, as Octave places them.
  const double delta = lo == hi ? 0.5 : (hi - lo) / static_cast<double>(n) / 2;
  if (lo == hi) lo -= static_cast<double>(n) / 2 - 0.5;
  std::vector<double> centres(n), counts(n, 0.0);
  for (std::size_t k = 0; k < n; ++k) centres[k] = lo + delta * (2 * static_cast<double>(k) + 1);
  // Octave's edges are the midpoints of the centres; a value on an edge goes to the lower bin.
  for (double v : y) {
    if (std::isnan(v)) continue;
    std::size_t bin = 0;
    while (bin + 1 < n && v > (centres[bin] + centres[bin + 1]) / 2) ++bin;
    counts[bin] += 1;
  }
  if (nlhs == 0) {
    draw(host, bars(centres, counts, 2 * delta), "hist");
    return;
  }
  out[0] = Matrix::row(counts);
  if (nlhs > 1) out[1] = Matrix::row(centres);
}

// errorbar(x, y, e): the line and a vertical bar of +-e at each point.
void errorbar(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const in[]) {
  no_outputs("errorbar", nlhs);
  if (nrhs != 3) fail("Invalid call to errorbar");
  const std::vector<double> x = numbers_of("errorbar", *in[0]), y = numbers_of("errorbar", *in[1]),
                            e = numbers_of("errorbar", *in[2]);
  if (x.size() != y.size() || (e.size() != y.size() && e.size() != 1))
    fail("errorbar: X, Y and the errors must have the same length");
  graphics::Figure& f = graphics::current_figure(host);
  const std::size_t before = f.hold() ? f.series().size() : 0;
  Series line;
  line.x = x;
  line.y = y;
  line.style = graphics::parse_line_spec("", before, "errorbar");
  Series whiskers;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t k = 0; k < x.size(); ++k) {
    const double d = e[e.size() == 1 ? 0 : k];
    for (auto [px, py] : {std::pair{x[k], y[k] - d}, {x[k], y[k] + d}, {nan, nan}}) {
      whiskers.x.push_back(px);
      whiskers.y.push_back(py);
    }
  }
  whiskers.style = line.style;
  f.plot({std::move(line), std::move(whiskers)});
}

void add_graphics_builtins(Host& host) {
  static const BuiltinEntry entries[] = {
      {"plot", plot,
       "plot(x, y, spec, ...)  draws y against x, each pair optionally styled by a line spec\n"
       "such as 'r', 'c-.' or 'b^'; a matrix y gives a line per column; plot(y) against 1..n;\n"
       "then 'LineWidth', w, 'MarkerSize', s, 'Color', 'r' or [r g b], 'DisplayName', text"},
      {"xlabel", xlabel, "xlabel(text)  labels the x axis; TeX markup such as \\mu, _x, ^2"},
      {"ylabel", ylabel, "ylabel(text)  labels the y axis; TeX markup such as \\epsilon, _x"},
      {"title", title, "title(text)  titles the figure; TeX markup such as \\mu, _x"},
      {"legend", legend,
       "legend(text1, text2, ...)  names the lines; legend(..., 'Location', 'southeast');\n"
       "legend show (the DisplayNames), legend off"},
      {"hold", hold, "hold on, hold off  whether a plot adds its lines to the axes"},
      {"grid", grid, "grid on, grid off  the grid lines of the axes"},
      {"box", box, "box on, box off  the frame of the axes (always drawn)"},
      {"xlim", lim<true>, "xlim([x0 x1]), xlim('auto'), L = xlim  the limits of the x axis"},
      {"ylim", lim<false>, "ylim([y0 y1]), ylim('auto'), L = ylim  the limits of the y axis"},
      {"axis", axis, "axis([x0 x1 y0 y1]), axis tight, axis auto, L = axis  the axis limits"},
      {"print", print,
       "print(file), print('-dpng', file), print -dsvg file  writes the figure: .png, .svg,\n"
       ".pdf or .json (the data at full precision); -rDPI is accepted"},
      {"saveas", saveas, "saveas(h, file), saveas(h, file, format)  writes figure h"},
      {"figure", figure, "figure  a new figure;  figure(n)  makes figure n current;  h = figure"},
      {"gcf", gcf, "h = gcf  the number of the current figure"},
      {"close", close, "close, close(n), close all  removes figures"},
      {"clf", clf, "clf  clears the figure"},
      {"bar", bar, "bar(y), bar(x, y)  a bar chart"},
      {"hist", hist,
       "hist(y, n)  a histogram of n bins (10);  [counts, centres] = hist(y, n)  the counts"},
      {"errorbar", errorbar, "errorbar(x, y, e)  the line y(x) with bars of +-e"},
  };
  add_builtins(host, Group::Graphics, entries);
}

const BuiltinRoom room(add_graphics_builtins);

}  // namespace

}  // namespace psens::host
