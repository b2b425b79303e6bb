// roots on both sides of the degree up to which the solver works in fixed-size storage, and the
// magnitude shortcut the balancing and the ordering of complex roots rely on.
#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <vector>

#include "host/core/balance.hpp"
#include "support.hpp"

namespace psens {
namespace {

TEST(Magnitude, IsStdAbsToTheLastBit) {
  const double inf = std::numeric_limits<double>::infinity();
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double reals[] = {
      0.0, -0.0, tiny, -tiny, 2.2250738585072014e-308, -1.0, 3.5, 1e308, -1.7976931348623157e308,
      inf, -inf, 0.1};
  for (double x : reals)
    for (double y : {0.0, -0.0, 1e-300, -2.5, 1e300}) {
      const cplx z(x, y);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(host::magnitude(z)),
                std::bit_cast<std::uint64_t>(std::abs(z)))
          << x << " " << y;
    }
}

class RootsDegrees : public test::HostTest {};

// Coefficients, highest power first, of the product of (x - z) over the given roots.
std::vector<cplx> expand(const std::vector<cplx>& roots) {
  std::vector<cplx> c{1.0};
  for (const cplx& z : roots) {
    c.push_back(0.0);
    for (std::size_t k = c.size() - 1; k > 0; --k) c[k] -= z * c[k - 1];
  }
  return c;
}

Matrix row(const std::vector<cplx>& c, bool complex) {
  Matrix m(1, c.size(), complex);
  for (std::size_t k = 0; k < c.size(); ++k) {
    m.re()[k] = c[k].real();
    if (complex) m.im()[k] = c[k].imag();
  }
  return m;
}

TEST_F(RootsDegrees, EveryDegreeFindsItsRootsAndComplexOnesComeByAscendingMagnitude) {
  for (int n = 1; n <= 7; ++n) {
    // Roots of magnitude 1, 2, ..., n: complex ones at distinct angles, real ones alternating in
    // sign, so both the ordering and the values are fixed.
    std::vector<cplx> complex_roots, real_roots;
    for (int k = 1; k <= n; ++k) {
      complex_roots.push_back(std::polar(static_cast<double>(k), 0.7 * k));
      real_roots.push_back(k % 2 ? -k : k);
    }
    const Matrix r = call("roots", 1, {row(expand(complex_roots), true)})[0];
    ASSERT_EQ(r.numel(), static_cast<std::size_t>(n)) << n;
    for (int k = 0; k < n; ++k)
      EXPECT_LT(std::abs(r.at(k) - complex_roots[k]), 1e-9 * (k + 1)) << n << " " << k;

    // Real coefficients, once as real values and once as complex values with no imaginary part.
    for (bool complex : {false, true}) {
      const Matrix rr = call("roots", 1, {row(expand(real_roots), complex)})[0];
      ASSERT_EQ(rr.numel(), static_cast<std::size_t>(n)) << n;
      for (const cplx& z : real_roots) {
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < rr.numel(); ++k)
          nearest = std::min(nearest, std::abs(rr.at(k) - z));
        EXPECT_LT(nearest, 1e-8 * std::abs(z)) << n << " " << complex << " " << z;
      }
      if (complex) {
        for (std::size_t k = 1; k < rr.numel(); ++k)
          EXPECT_LE(std::abs(rr.at(k - 1)), std::abs(rr.at(k))) << n;
      }
    }
  }
}

}  // namespace
}  // namespace psens
