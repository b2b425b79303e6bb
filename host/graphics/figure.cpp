#include "host/graphics/figure.hpp"

#include <cmath>
#include <optional>

#include "host/core/host.hpp"

namespace psens::host::graphics {

const std::vector<Rgb>& default_colors() {
  // The colour order engineers know from MATLAB's plots since 2014.
  static const std::vector<Rgb> order = {
      {0.0000, 0.4470, 0.7410}, {0.8500, 0.3250, 0.0980}, {0.9290, 0.6940, 0.1250},
      {0.4940, 0.1840, 0.5560}, {0.4660, 0.6740, 0.1880}, {0.3010, 0.7450, 0.9330},
      {0.6350, 0.0780, 0.1840},
  };
  return order;
}

namespace {

std::optional<Rgb> code_color(char c) {
  switch (c) {
    case 'b':
      return Rgb{0, 0, 1};
    case 'g':
      return Rgb{0, 0.5, 0};  // pure green is unreadable on white
    case 'r':
      return Rgb{1, 0, 0};
    case 'c':
      return Rgb{0, 0.75, 0.75};
    case 'm':
      return Rgb{0.75, 0, 0.75};
    case 'y':
      return Rgb{0.85, 0.7, 0};
    case 'k':
      return Rgb{0, 0, 0};
    case 'w':
      return Rgb{1, 1, 1};
    default:
      return std::nullopt;
  }
}

std::optional<MarkerKind> code_marker(char c) {
  switch (c) {
    case 'o':
      return MarkerKind::Circle;
    case '+':
      return MarkerKind::Plus;
    case '*':
      return MarkerKind::Asterisk;
    case '.':
      return MarkerKind::Point;
    case 'x':
      return MarkerKind::Cross;
    case 's':
      return MarkerKind::Square;
    case 'd':
      return MarkerKind::Diamond;
    case '^':
      return MarkerKind::TriUp;
    case 'v':
      return MarkerKind::TriDown;
    case '<':
      return MarkerKind::TriLeft;
    case '>':
      return MarkerKind::TriRight;
    case 'p':
      return MarkerKind::Pentagram;
    case 'h':
      return MarkerKind::Hexagram;
    default:
      return std::nullopt;
  }
}

}  // namespace

Rgb color_of_code(char code) { return code_color(code).value_or(Rgb{}); }

LineStyle parse_line_spec(std::string_view spec, std::size_t index, std::string_view fn) {
  auto invalid = [&]() {
    fail(std::string(fn) + ": invalid line spec '" + std::string(spec) + "'.");
  };
  std::optional<char> color;
  std::optional<LineKind> line;
  std::optional<MarkerKind> marker;
  for (std::size_t i = 0; i < spec.size();) {
    const char c = spec[i];
    const char next = i + 1 < spec.size() ? spec[i + 1] : '\0';
    if (c == '-' || c == ':') {
      if (line) invalid();
      if (c == ':') {
        line = LineKind::Dotted;
      } else if (next == '-') {
        line = LineKind::Dashed;
      } else if (next == '.') {
        line = LineKind::DashDot;
      } else {
        line = LineKind::Solid;
      }
      i += (c == '-' && (next == '-' || next == '.')) ? 2 : 1;
    } else if (code_color(c)) {
      if (color) invalid();
      color = c;
      ++i;
    } else if (auto m = code_marker(c)) {
      if (marker) invalid();
      marker = *m;
      ++i;
    } else {
      invalid();
    }
  }
  LineStyle s;
  if (color) {
    s.color = *code_color(*color);
    s.color_code = *color;
  } else {
    const auto& order = default_colors();
    s.color = order[index % order.size()];
  }
  s.marker = marker.value_or(MarkerKind::None);
  s.line = line ? *line : (marker ? LineKind::None : LineKind::Solid);
  return s;
}

std::string_view line_name(LineKind k) {
  switch (k) {
    case LineKind::Solid:
      return "-";
    case LineKind::Dashed:
      return "--";
    case LineKind::Dotted:
      return ":";
    case LineKind::DashDot:
      return "-.";
    case LineKind::None:
      break;
  }
  return "none";
}

std::string_view marker_name(MarkerKind k) {
  static constexpr std::string_view names[] = {"none", "o", "+", "*", ".", "x", "s",
                                               "d",    "^", "v", "<", ">", "p", "h"};
  return names[static_cast<int>(k)];
}

std::vector<std::vector<Point>> polylines(const Series& s) {
  std::vector<std::vector<Point>> runs;
  std::vector<Point> run;
  const std::size_t n = std::min(s.x.size(), s.y.size());
  for (std::size_t k = 0; k < n; ++k) {
    if (std::isfinite(s.x[k]) && std::isfinite(s.y[k])) {
      run.push_back({s.x[k], s.y[k]});
    } else if (!run.empty()) {
      runs.push_back(std::move(run));
      run.clear();
    }
  }
  if (!run.empty()) runs.push_back(std::move(run));
  return runs;
}

void Figure::plot(std::vector<Series> s) {
  if (hold_) {
    for (auto& one : s) series_.push_back(std::move(one));
  } else {
    series_ = std::move(s);
    legend_.clear();
  }
  unwritten_ = true;
}

void Figure::set_xlim(Limits l) {
  xlim_ = l;
  unwritten_ = true;
}

void Figure::set_ylim(Limits l) {
  ylim_ = l;
  unwritten_ = true;
}

void Figure::set_grid(bool on) {
  grid_ = on;
  unwritten_ = true;
}

void Figure::set_legend_location(std::string where) {
  legend_location_ = std::move(where);
  unwritten_ = true;
}

Figures& figures(Host& host) { return host.state<Figures>(); }

Figure& current_figure(Host& host) {
  Figures& f = figures(host);
  if (f.current == 0) f.current = 1;
  return f.all[f.current];
}

void Figure::set_xlabel(std::string t) {
  xlabel_ = std::move(t);
  unwritten_ = true;
}

void Figure::set_ylabel(std::string t) {
  ylabel_ = std::move(t);
  unwritten_ = true;
}

void Figure::set_title(std::string t) {
  title_ = std::move(t);
  unwritten_ = true;
}

void Figure::set_legend(std::vector<std::string> texts) {
  legend_ = std::move(texts);
  unwritten_ = true;
}

void Figure::clear() { *this = Figure(); }

bool Figure::empty() const {
  return series_.empty() && xlabel_.empty() && ylabel_.empty() && title_.empty() && legend_.empty();
}

}  // namespace psens::host::graphics
