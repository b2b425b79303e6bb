// Helpers shared by the strain tests: the series parameter tables, a root finder that hands the
// roots back in another order, and calling a body directly with chosen variables undefined.
#pragma once

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "runtime/entry.hpp"
#include "support.hpp"

namespace psens::test {

// A row of 52 entries; the series functions read element m for odd m up to 51.
inline Matrix table(double (*entry)(int m)) {
  std::vector<double> v;
  for (int m = 1; m <= 52; ++m) v.push_back(entry(m));
  return Matrix::row(v);
}
inline Matrix alpha_table() {
  return table([](int m) { return m * std::numbers::pi / 2; });
}
inline Matrix filled(double value, std::size_t n = 52) {
  return Matrix::row(std::vector<double>(n, value));
}

// Whether `actual` rounds to `expected`, a reference value given to `digits` significant
// digits: within half a unit of its last digit. An expected 0 ("zero to rounding") is met within
// `zero` absolute.
inline ::testing::AssertionResult rounds_to(double actual, double expected, int digits,
                                            double zero = 1e-14) {
  const double half_unit =
      expected == 0
          ? zero
          : 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - (digits - 1));
  if (std::fabs(actual - expected) <= half_unit * 1.001) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << actual << " does not round to " << expected << " (" << digits << " digits)";
}

// Every element with an (all-zero) imaginary part.
inline Matrix complexified(Matrix m) {
  m.make_complex();
  return m;
}

// The host's roots, rotated by Shift places: with shifts 0, 1 and 2 the real root of a cubic
// comes back in every position. A second host keeps the real finder.
template <std::size_t Shift>
void rotated_roots(host::Host&, int nlhs, Matrix out[], int, const Matrix* const in[]) {
  static host::Host plain{std::vector<std::string>{}};
  const Matrix f = plain.call("roots", nlhs, {*in[0]})[0];
  Matrix r(f.rows(), f.cols(), f.is_complex());
  for (std::size_t k = 0; k < f.numel(); ++k) {
    const std::size_t from = (k + Shift) % f.numel();
    r.re()[k] = f.real(from);
    if (f.is_complex()) r.im()[k] = f.imag(from);
  }
  out[0] = r;
}
inline constexpr host::Builtin kRotatedRoots[] = {rotated_roots<0>, rotated_roots<1>,
                                                  rotated_roots<2>};

// Runs a body directly on variables named `names`, taking values[k] into variable k unless k is
// listed in `undefined`; gives the message it raises, or "". Reaches the host through `host`.
inline std::string body_error(host::Host& host, Body body, const std::vector<const char*>& names,
                              const std::vector<Matrix>& values,
                              const std::vector<int>& undefined) {
  constexpr std::size_t kMax = 8;
  auto make = []<std::size_t... I>(const std::vector<const char*>& n, std::index_sequence<I...>) {
    return std::array<Var, kMax>{Var(I < n.size() ? n[I] : "unused")...};
  };
  std::array<Var, kMax> in = make(names, std::make_index_sequence<kMax>{});
  std::array<Var, 2> out{Var("out1"), Var("out2")};
  for (std::size_t k = 0; k < values.size(); ++k) {
    bool skip = false;
    for (int u : undefined) skip = skip || u == static_cast<int>(k);
    if (!skip) in[k] = values[k];
  }
  host::Host::Scope scope(host);
  try {
    body(in.data(), out.data());
  } catch (const host::Error& e) {
    return e.message;
  }
  return "";
}

}  // namespace psens::test
