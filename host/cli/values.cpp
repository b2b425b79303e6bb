#include "host/cli/values.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "host/core/host.hpp"
#include "runtime/error.hpp"
#include "runtime/ops.hpp"

namespace psens::cli {

using host::fail;

namespace {

// Larger than any value that could be held; keeps size arithmetic in range.
constexpr double kMaxElements = 1e15;

// A range bound: the first element's real part, as MATLAB takes it; NaN for an empty bound.
double bound_of(const Matrix& a) {
  return a.empty() ? std::numeric_limits<double>::quiet_NaN() : a.real(0);
}

// 1-based positions of one subscript against an extent of `extent` elements.
struct Positions {
  std::vector<std::size_t> at;  // 0-based
  std::size_t largest = 0;      // 1 + the largest position, 0 when none
};

Positions positions_of(const Subscript& s, std::size_t extent) {
  Positions p;
  if (s.colon) {
    p.at.resize(extent);
    for (std::size_t k = 0; k < extent; ++k) p.at[k] = k;
    p.largest = extent;
    return p;
  }
  const Matrix& m = s.positions;
  p.at.resize(m.numel());
  for (std::size_t k = 0; k < m.numel(); ++k) {
    const double v = m.real(k);
    if (!(v >= 1) || v != std::floor(v) || (m.is_complex() && m.imag(k) != 0))
      fail("Subscript indices must either be real positive integers or logicals.");
    if (v > kMaxElements) fail(kOutOfMemory);
    p.at[k] = static_cast<std::size_t>(v) - 1;
    p.largest = std::max(p.largest, p.at[k] + 1);
  }
  return p;
}

void check_subscript_count(const std::vector<Subscript>& subs) {
  if (subs.size() > 2) fail("Only one or two subscripts are supported.");
}

// Copies element `from` of a into element `to` of r (both parts; r is complex when a is).
void copy_element(Matrix& r, std::size_t to, const Matrix& a, std::size_t from) {
  r.re()[to] = a.real(from);
  if (r.is_complex()) r.im()[to] = a.imag(from);
}

// a with the shape m by n, elements kept at their (row, column) and new ones zero.
Matrix resized(const Matrix& a, std::size_t m, std::size_t n, bool complex) {
  if (static_cast<double>(m) * static_cast<double>(n) > kMaxElements) fail(kOutOfMemory);
  Matrix r(m, n, complex);
  for (std::size_t j = 0; j < std::min(n, a.cols()); ++j)
    for (std::size_t i = 0; i < std::min(m, a.rows()); ++i)
      copy_element(r, j * m + i, a, j * a.rows() + i);
  r.set_text(a.is_text());
  return r;
}

}  // namespace

Range range_of(const Matrix& first, const Matrix& step, const Matrix& last, double max_count) {
  Range r;
  const double a = bound_of(first), s = bound_of(step), b = bound_of(last);
  if (std::isnan(a) || std::isnan(s) || std::isnan(b) || s == 0 || (s > 0 && a > b) ||
      (s < 0 && a < b))
    return r;
  const double span = (b - a) / s;
  if (!std::isfinite(span) || span >= max_count) fail(kOutOfMemory);
  // A tolerance of a few rounding errors, so that 0:0.1:1 ends at 1.
  const double tol = 3 * std::numeric_limits<double>::epsilon() *
                     std::max(std::fabs(a), std::fabs(b)) / std::fabs(s);
  r.first = a;
  r.step = s;
  r.count = static_cast<std::size_t>(std::floor(span + std::max(tol, 1e-10))) + 1;
  // The last element lands on b exactly when b is in the range.
  const double end = a + static_cast<double>(r.count - 1) * s;
  r.last = r.count > 1 && std::fabs(end - b) <= std::max(tol, 1e-10) * std::fabs(s) ? b : end;
  return r;
}

double Range::element(std::size_t k) const {
  return k + 1 == count ? last : first + static_cast<double>(k) * step;
}

Matrix colon_range(const Matrix& first, const Matrix& step, const Matrix& last) {
  const Range range = range_of(first, step, last, kMaxElements);
  Matrix r(1, range.count);
  for (std::size_t k = 0; k < range.count; ++k) r.re()[k] = range.element(k);
  return r;
}

Matrix concatenate(const std::vector<std::vector<Matrix>>& rows, bool pad_text) {
  bool any_text = false, all_text = true;
  for (const auto& row : rows)
    for (const Matrix& part : row) {
      any_text = any_text || part.is_text();
      all_text = all_text && part.is_text();
    }
  std::vector<Matrix> joined;
  joined.reserve(rows.size());
  for (const auto& row : rows) joined.push_back(horzcat(row.data(), row.size()));
  if (pad_text && any_text && all_text) {
    // Rows of text of unequal length are padded with blanks on the right.
    std::size_t width = 0;
    for (const Matrix& r : joined) width = std::max(width, r.cols());
    std::vector<Matrix> padded;
    for (const Matrix& r : joined) {
      if (r.empty()) continue;
      Matrix p(r.rows(), width);
      std::fill(p.re(), p.re() + p.numel(), static_cast<double>(' '));
      std::copy(r.re(), r.re() + r.numel(), p.re());
      padded.push_back(std::move(p));
    }
    joined = std::move(padded);
  }
  Matrix r = joined.size() == 1 ? std::move(joined[0]) : vertcat(joined.data(), joined.size());
  r.set_text(any_text);
  return r;
}

Matrix index(const Matrix& a, const std::vector<Subscript>& subs) {
  check_subscript_count(subs);
  if (subs.empty()) return a;
  if (subs.size() == 1) {
    const Subscript& s = subs[0];
    const Positions p = positions_of(s, a.numel());
    if (p.largest > a.numel()) fail(kIndexExceeds);
    std::size_t m, n;
    if (s.colon) {
      m = a.numel();
      n = 1;
    } else if (a.is_vector() && !a.is_scalar() && s.positions.is_vector()) {
      // A vector indexed by a vector keeps its own orientation.
      m = a.rows() == 1 ? 1 : p.at.size();
      n = a.rows() == 1 ? p.at.size() : 1;
    } else {
      m = s.positions.rows();
      n = s.positions.cols();
    }
    Matrix r(m, n, a.is_complex());
    for (std::size_t k = 0; k < p.at.size(); ++k) copy_element(r, k, a, p.at[k]);
    r.set_text(a.is_text());
    return r;
  }
  const Positions rows = positions_of(subs[0], a.rows());
  const Positions cols = positions_of(subs[1], a.cols());
  if (rows.largest > a.rows() || cols.largest > a.cols()) fail(kIndexExceeds);
  Matrix r(rows.at.size(), cols.at.size(), a.is_complex());
  for (std::size_t j = 0; j < cols.at.size(); ++j)
    for (std::size_t i = 0; i < rows.at.size(); ++i)
      copy_element(r, j * rows.at.size() + i, a, cols.at[j] * a.rows() + rows.at[i]);
  r.set_text(a.is_text());
  return r;
}

void assign_index(Matrix& a, const std::vector<Subscript>& subs, const Matrix& v) {
  check_subscript_count(subs);
  if (subs.empty()) fail("An assignment needs at least one subscript.");
  const bool complex = a.is_complex() || v.is_complex();
  const bool text = a.empty() ? v.is_text() && !a.is_complex() : a.is_text();
  auto nonconformant = [&](std::size_t m, std::size_t n) {
    fail(nonconformant_text("=", m, n, v.rows(), v.cols()));
  };
  if (subs.size() == 1) {
    const Positions p = positions_of(subs[0], a.numel());
    if (!v.is_scalar() && v.numel() != p.at.size()) nonconformant(1, p.at.size());
    Matrix grown;
    Matrix* target = &a;
    if (p.largest > a.numel()) {
      // Past the end a row or an empty value grows as a row, a column as a column.
      if (a.empty() || a.rows() == 1)
        grown = resized(a, 1, p.largest, complex);
      else if (a.cols() == 1)
        grown = resized(a, p.largest, 1, complex);
      else
        fail("Attempt to grow array along ambiguous dimension.");
      target = &grown;
    } else if (complex && !a.is_complex()) {
      grown = a;
      grown.make_complex();
      target = &grown;
    }
    const std::size_t sv = v.is_scalar() ? 0 : 1;
    for (std::size_t k = 0; k < p.at.size(); ++k) copy_element(*target, p.at[k], v, k * sv);
    target->set_text(text);
    if (target != &a) a = std::move(grown);
    return;
  }
  // A colon over a dimension that does not exist yet takes its extent from v.
  auto extent = [&](const Subscript& s, std::size_t own, std::size_t from_v) {
    return s.colon && own == 0 ? (v.is_scalar() ? 1 : from_v) : own;
  };
  const Positions rows = positions_of(subs[0], extent(subs[0], a.rows(), v.rows()));
  const Positions cols = positions_of(subs[1], extent(subs[1], a.cols(), v.cols()));
  const std::size_t nr = rows.at.size(), nc = cols.at.size();
  const bool shapes_agree = (v.rows() == nr && v.cols() == nc) ||
                            ((nr == 1 || nc == 1) && v.is_vector() && v.numel() == nr * nc);
  if (!v.is_scalar() && !shapes_agree) nonconformant(nr, nc);
  const std::size_t m = std::max(a.rows(), rows.largest), n = std::max(a.cols(), cols.largest);
  Matrix grown;
  Matrix* target = &a;
  if (m != a.rows() || n != a.cols() || complex != a.is_complex()) {
    grown = resized(a, m, n, complex);
    target = &grown;
  }
  const std::size_t sv = v.is_scalar() ? 0 : 1;
  for (std::size_t j = 0; j < nc; ++j)
    for (std::size_t i = 0; i < nr; ++i)
      copy_element(*target, cols.at[j] * m + rows.at[i], v, (j * nr + i) * sv);
  target->set_text(text);
  if (target != &a) a = std::move(grown);
}

namespace {

[[noreturn]] void deletion_out_of_bound(const char* place, std::size_t at, std::size_t bound) {
  fail(std::string(place) + " = []: index out of bounds: value " + std::to_string(at) +
       " out of bound " + std::to_string(bound));
}

}  // namespace

void delete_elements(Matrix& a, const std::vector<Subscript>& subs) {
  check_subscript_count(subs);
  if (subs.empty()) fail("A deletion needs a subscript.");
  auto kept = [](const Positions& p, std::size_t extent) {
    std::vector<bool> drop(extent, false);
    for (std::size_t k : p.at) drop[k] = true;
    std::vector<std::size_t> keep;
    for (std::size_t k = 0; k < extent; ++k)
      if (!drop[k]) keep.push_back(k);
    return keep;
  };
  if (subs.size() == 1) {
    const Positions p = positions_of(subs[0], a.numel());
    if (p.largest > a.numel()) deletion_out_of_bound("A(I)", p.largest, a.numel());
    if (subs[0].colon) {
      Matrix r(0, 0, a.is_complex());
      r.set_text(a.is_text());
      a = std::move(r);
      return;
    }
    const std::vector<std::size_t> keep = kept(p, a.numel());
    const bool column = a.cols() == 1 && a.rows() != 1;
    if (p.at.empty()) return;
    Matrix r(column ? keep.size() : 1, column ? 1 : keep.size(), a.is_complex());
    for (std::size_t k = 0; k < keep.size(); ++k) copy_element(r, k, a, keep[k]);
    r.set_text(a.is_text());
    a = std::move(r);
    return;
  }
  const Positions rows = positions_of(subs[0], a.rows());
  const Positions cols = positions_of(subs[1], a.cols());
  if (rows.largest > a.rows()) deletion_out_of_bound("A(..,I,..)", rows.largest, a.rows());
  if (cols.largest > a.cols()) deletion_out_of_bound("A(..,I,..)", cols.largest, a.cols());
  const bool all_rows = subs[0].colon || kept(rows, a.rows()).empty();
  const bool all_cols = subs[1].colon || kept(cols, a.cols()).empty();
  if (!all_rows && !all_cols) fail("a null assignment can only have one non-colon index");
  const std::vector<std::size_t> keep_rows =
      all_rows ? (all_cols ? std::vector<std::size_t>{} : positions_of({true, {}}, a.rows()).at)
               : kept(rows, a.rows());
  const std::vector<std::size_t> keep_cols =
      all_rows ? kept(cols, a.cols()) : positions_of({true, {}}, a.cols()).at;
  Matrix r(keep_rows.size(), keep_cols.size(), a.is_complex());
  for (std::size_t j = 0; j < keep_cols.size(); ++j)
    for (std::size_t i = 0; i < keep_rows.size(); ++i)
      copy_element(r, j * keep_rows.size() + i, a, keep_cols[j] * a.rows() + keep_rows[i]);
  r.set_text(a.is_text());
  a = std::move(r);
}

Matrix logical_not(const Matrix& a) { return eq(a, Matrix::scalar(0.0)); }

Matrix logical_and(const Matrix& a, const Matrix& b) {
  const Matrix zero = Matrix::scalar(0.0);
  return times(ne(a, zero), ne(b, zero));
}

Matrix logical_or(const Matrix& a, const Matrix& b) {
  const Matrix zero = Matrix::scalar(0.0);
  return ne(plus(ne(a, zero), ne(b, zero)), zero);
}

bool truth_of(const Matrix& a, const char* op) {
  if (a.numel() != 1)
    fail(std::string("binary operator '") + op +
         "': the operands must be convertible to logical scalar values (got " + size_text(a) + ")");
  return mccIfCondition(a);
}

bool glob_match(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*')
    return glob_match(pattern.substr(1), name) ||
           (!name.empty() && glob_match(pattern, name.substr(1)));
  return !name.empty() && (pattern[0] == '?' || pattern[0] == name[0]) &&
         glob_match(pattern.substr(1), name.substr(1));
}

}  // namespace psens::cli
