// The graphics functions, called by name like any other: plot, xlabel, ylabel, title, legend,
// print, figure and clf. They act on the host's one figure and hand nothing back.
#include <cmath>
#include <cstdint>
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

void require_data(const Matrix& m) {
  if (m.is_text()) fail("plot: x and y must be numeric; a line spec follows its x, y pair.");
  if (!m.is_vector() && !m.empty()) fail("plot: x and y must be vectors.");
}

std::vector<double> real_part(const Matrix& m) { return {m.re(), m.re() + m.numel()}; }

// plot(y), plot(y, spec), plot(x1, y1, spec1, x2, y2, ...): pairs of vectors of equal length,
// each optionally followed by a line spec.
void plot(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const in[]) {
  no_outputs("plot", nlhs);
  if (nrhs == 0) fail("plot: not enough input arguments.");
  // Every point is copied into the figure and laid out for each file written: a cap keeps one
  // plot call within seconds and a few hundred megabytes.
  constexpr std::size_t kMaxPoints = 10000000;
  std::size_t points = 0;
  std::vector<Series> series;
  int k = 0;
  while (k < nrhs) {
    require_data(*in[k]);
    const bool lone = k == 0 && (nrhs == 1 || in[1]->is_text());
    const Matrix* x = nullptr;
    const Matrix* y = in[k];
    if (!lone) {
      if (k + 1 >= nrhs || in[k + 1]->is_text()) fail("plot: x and y must come in pairs.");
      x = in[k];
      y = in[k + 1];
      require_data(*y);
    }
    if (x != nullptr && x->numel() != y->numel()) fail("plot: x and y must have the same length.");
    points += y->numel();
    if (points > kMaxPoints)
      fail("plot: at most " + std::to_string(kMaxPoints) + " points can be drawn in one call.");
    Series s;
    s.y = real_part(*y);
    if (y->is_complex()) s.y_imag.assign(y->im(), y->im() + y->numel());
    s.complex = y->is_complex() || (x != nullptr && x->is_complex());
    if (x != nullptr) {
      s.x = real_part(*x);
    } else {
      for (std::size_t j = 0; j < y->numel(); ++j) s.x.push_back(static_cast<double>(j + 1));
    }
    k += lone ? 1 : 2;
    if (k < nrhs && in[k]->is_text()) {
      s.spec = text_arg("plot", *in[k], "line spec");
      ++k;
    }
    s.style = graphics::parse_line_spec(s.spec, series.size(), "plot");
    series.push_back(std::move(s));
  }
  host.figure().plot(std::move(series));
}

template <void (graphics::Figure::*Set)(std::string)>
void one_text(const char* name, Host& host, int nlhs, int nrhs, const Matrix* const in[]) {
  no_outputs(name, nlhs);
  if (nrhs != 1) fail(std::string(name) + ": takes exactly one text.");
  (host.figure().*Set)(text_arg(name, *in[0], "label"));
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

void legend(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const in[]) {
  no_outputs("legend", nlhs);
  std::vector<std::string> texts;
  for (int k = 0; k < nrhs; ++k) texts.push_back(text_arg("legend", *in[k], "legend entry"));
  host.figure().set_legend(std::move(texts));
}

void print(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const in[]) {
  no_outputs("print", nlhs);
  if (nrhs != 1) fail("print: takes exactly one file name, e.g. print('strain.png').");
  const std::string path = text_arg("print", *in[0], "file name");
  if (path.empty()) fail("print: the file name is empty.");
  check_file_name(path, "print");
  try {
    graphics::write_figure(host.figure(), path);
  } catch (const Error& e) {
    fail("print: " + e.message);
  }
}

void clear_figure(const char* name, Host& host, int nlhs, int nrhs) {
  no_outputs(name, nlhs);
  if (nrhs != 0) fail(std::string(name) + ": takes no arguments.");
  host.figure().clear();
}
void figure(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const*) {
  clear_figure("figure", host, nlhs, nrhs);
}
void clf(Host& host, int nlhs, Matrix*, int nrhs, const Matrix* const*) {
  clear_figure("clf", host, nlhs, nrhs);
}

}  // namespace

void add_graphics_builtins(Host& host) {
  static constexpr BuiltinEntry kBuiltins[] = {
      {"plot", plot,
       "plot(x, y, spec, ...)  draws y against x (pairs of vectors of equal length), each pair "
       "optionally styled by a line spec such as 'r', 'c-.' or 'b^'; plot(y) draws y against "
       "1..n; replaces what the axes held; complex y is drawn by its real part"},
      {"xlabel", xlabel, "xlabel(text)  labels the x axis; TeX markup such as \\mu, _x, ^2"},
      {"ylabel", ylabel, "ylabel(text)  labels the y axis; TeX markup such as \\epsilon, _x"},
      {"title", title, "title(text)  titles the figure; TeX markup such as \\mu, _x"},
      {"legend", legend, "legend(text1, text2, ...)  names the series, one text per series"},
      {"print", print,
       "print(file)  writes the figure; format from the extension: .png, .svg, "
       ".pdf or .json (the data at full precision)"},
      {"figure", figure, "figure  starts a new, empty figure"},
      {"clf", clf, "clf  clears the figure"},
  };
  add_builtins(host, Group::Graphics, kBuiltins);
}

}  // namespace psens::host
