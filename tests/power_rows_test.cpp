// A 1-by-1 base under a row of exponents: every element must be what the same power of the base
// alone gives, to the last bit, whether the exponents are integers (repeated products) or not.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "runtime/ops.hpp"

namespace psens {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares bit patterns, so 0.0 and -0.0 count as different although == calls them equal. Two NaNs
// match whatever their sign or payload bits.
bool same(double x, double y) {
  return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y) ||
         (std::isnan(x) && std::isnan(y));
}

TEST(PowerOfOneBase, EveryElementIsThePowerOfTheBaseAlone) {
  struct Case {
    const char* what;
    Matrix base;
    std::vector<cplx> exponents;
    // Decides whether the exponent row is built with an imaginary part, even one that is all
    // zeros, as in the "complex integers" case.
    bool complex_exponents;
  };
  // Neither sorted nor free of repeats: 2 and 0 come twice and 64 is followed by 2, so a value
  // wrongly carried over from an earlier element would show.
  const std::vector<cplx> steps = {0, 1, 2, 3, 7, 25, 64, 2, 0, 13};
  const std::vector<Case> cases = {
      {"complex -1, integers", Matrix::scalar(cplx(-1.0, 0.0)), steps, false},
      {"a complex base, integers", Matrix::scalar(cplx(1.1, -0.7)), steps, false},
      {"complex integers", Matrix::scalar(cplx(1.1, -0.7)), steps, true},
      {"negative integers", Matrix::scalar(cplx(0.3, 2.0)), {-1, -5, 3, -64, 0}, false},
      {"an exponent past the products", Matrix::scalar(cplx(0.9, 0.1)), {1, 65, 2}, false},
      {"a fraction among integers", Matrix::scalar(cplx(-2.0, 0.0)), {1, 0.5, 2}, false},
      {"an imaginary exponent", Matrix::scalar(cplx(2.0, 1.0)), {1, cplx(2, 1), 3}, true},
      {"Inf and NaN parts", Matrix::scalar(cplx(kInf, kNaN)), {1, 2, 3}, false},
      {"a real base, complex integers", Matrix::scalar(-3.0), {1, 4, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Matrix b(1, c.exponents.size(), c.complex_exponents);
    for (std::size_t k = 0; k < b.numel(); ++k) {
      b.re()[k] = c.exponents[k].real();
      if (c.complex_exponents) b.im()[k] = c.exponents[k].imag();
    }
    const Matrix whole = power(c.base, b);
    // Stops the test on a wrong size, because the loop below reads whole at every index of b.
    ASSERT_EQ(whole.numel(), b.numel());
    for (std::size_t k = 0; k < b.numel(); ++k) {
      // The lone exponent is built from a cplx or a double to match the row it came from, so both
      // calls to power get the same kind of exponent.
      const Matrix e = c.complex_exponents ? Matrix::scalar(b.at(k)) : Matrix::scalar(b.real(k));
      const Matrix alone = power(c.base, e);
      // The row has one complex flag, so every lone result must share it, even where the values
      // agree.
      EXPECT_EQ(whole.is_complex(), alone.is_complex()) << k;
      EXPECT_TRUE(same(whole.real(k), alone.real(0))) << k;
      EXPECT_TRUE(same(whole.imag(k), alone.imag(0))) << k;
    }
  }
}

}  // namespace
}  // namespace psens
