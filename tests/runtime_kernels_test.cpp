// The element-wise loops against the 1-by-1 operations they repeat, bit for bit, over the values
// where a shortcut would show: infinite and NaN parts, signed zeros, subnormals, and every mix of
// real and complex, 1-by-1 and whole operands. And the heap blocks that values hand back and take
// again: zeros where zeros are promised, the right length for every block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runtime/ops.hpp"

namespace psens {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::vector<double> kValues = {0.0,   -0.0, 1.5,    -2.0,  3.0, kInf,
                                     -kInf, kNaN, 1e-310, 1e308, 0.5, -0.5};

bool same_bits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// Element k of a, as a 1-by-1 value of a's kind.
Matrix element(const Matrix& a, std::size_t k) {
  return a.is_complex() ? Matrix::scalar(a.at(k)) : Matrix::scalar(a.real(k));
}

// An m-by-n operand whose elements run through the values (and through pairs of them as real and
// imaginary parts); `phase` sets another pairing for the other operand.
Matrix operand(std::size_t m, std::size_t n, bool complex, std::size_t phase) {
  Matrix r(m, n, complex);
  const std::size_t v = kValues.size();
  for (std::size_t k = 0; k < r.numel(); ++k) {
    r.re()[k] = kValues[(k * 5 + phase) % v];
    if (complex) r.im()[k] = kValues[(k / v + k * 7 + phase * 3) % v];
  }
  return r;
}

std::string describe(const Matrix& a) {
  return std::to_string(a.rows()) + "x" + std::to_string(a.cols()) +
         (a.is_complex() ? " complex" : " real");
}

// Every element of `got` has the bits of `expected` (same kind too).
// A NaN is only a NaN: which operand's NaN a sum or product of two NaNs passes on is the
// compiler's choice of operand order (it differs with vectorisation), so its sign is not compared.
bool same_or_both_nan(double x, double y) {
  return same_bits(x, y) || (std::isnan(x) && std::isnan(y));
}

::testing::AssertionResult same_value(const Matrix& got, const Matrix& expected) {
  bool same = got.rows() == expected.rows() && got.cols() == expected.cols() &&
              got.is_complex() == expected.is_complex() && got.is_text() == expected.is_text();
  for (std::size_t k = 0; same && k < got.numel(); ++k)
    same = same_or_both_nan(got.real(k), expected.real(k)) &&
           same_or_both_nan(got.imag(k), expected.imag(k));
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << describe(got) << " (" << got.real(0) << ", " << got.imag(0) << ") vs "
         << describe(expected) << " (" << expected.real(0) << ", " << expected.imag(0) << ")";
}

using Op = Matrix (*)(const Matrix&, const Matrix&);

// z with both parts hidden from the compiler, so that complex arithmetic on it is the general form.
cplx hidden(cplx z) { return {opaque(z.real()), opaque(z.imag())}; }

struct OpCase {
  const char* name;
  Op op;
  // The scalar operation each element must be: real operands in the real form, otherwise the
  // complex one on operands made complex with +0 imaginary parts. Null: the 1-by-1 operation.
  double (*real)(double, double);
  cplx (*complex)(cplx, cplx);
};

// The shapes an operand pair can take: the 1-by-1 side expands, or both are whole.
struct Shapes {
  std::size_t am, an, bm, bn;
};

TEST(ElementwiseKernel, EveryElementIsTheOneByOneOperation) {
  const OpCase ops[] = {{"plus", plus, [](double x, double y) { return x + y; },
                         [](cplx x, cplx y) { return hidden(x) + hidden(y); }},
                        {"minus", minus, [](double x, double y) { return x - y; },
                         [](cplx x, cplx y) { return hidden(x) - hidden(y); }},
                        {"times", times, [](double x, double y) { return x * y; },
                         [](cplx x, cplx y) { return hidden(x) * hidden(y); }},
                        {"rdivide", rdivide, [](double x, double y) { return x / y; }, mcmDivide},
                        {"ldivide", ldivide, [](double x, double y) { return y / x; },
                         [](cplx x, cplx y) { return mcmDivide(y, x); }},
                        {"power", power, nullptr, nullptr},
                        {"eq", eq, nullptr, nullptr},
                        {"lt", lt, nullptr, nullptr}};
  // 13 and 26 elements use small heap blocks; 4 by 60 larger ones.
  const Shapes shapes[] = {{1, 26, 1, 26}, {1, 1, 1, 26}, {1, 26, 1, 1},
                           {4, 60, 4, 60}, {1, 1, 4, 60}, {13, 1, 1, 1}};
  for (const OpCase& c : ops)
    for (const Shapes& s : shapes)
      for (int kinds = 0; kinds < 4; ++kinds)
        for (std::size_t phase = 0; phase < 12; ++phase) {
          const Matrix a = operand(s.am, s.an, (kinds & 1) != 0, phase);
          const Matrix b = operand(s.bm, s.bn, (kinds & 2) != 0, 2 * phase + 1);
          const Matrix r = c.op(a, b);
          ASSERT_EQ(r.numel(), a.is_scalar() ? b.numel() : a.numel());
          // A real power with a negative base and a fractional exponent anywhere is complex as a
          // whole: each element is then the complex power of the operands made complex.
          const bool promoted = r.is_complex() && !a.is_complex() && !b.is_complex();
          for (std::size_t k = 0; k < r.numel(); ++k) {
            Matrix x = element(a, a.is_scalar() ? 0 : k), y = element(b, b.is_scalar() ? 0 : k);
            if (promoted) {
              x.make_complex();
              y.make_complex();
            }
            const Matrix expected = c.real == nullptr ? c.op(x, y)
                                    : !x.is_complex() && !y.is_complex()
                                        ? Matrix::scalar(c.real(x.real(0), y.real(0)))
                                        : Matrix::scalar(c.complex(x.at(0), y.at(0)));
            ASSERT_TRUE(same_value(element(r, k), expected))
                << c.name << " of " << describe(a) << " and " << describe(b) << ", element " << k
                << ": " << a.at(a.is_scalar() ? 0 : k) << ", " << b.at(b.is_scalar() ? 0 : k);
          }
        }
}

// An operand a statement no longer needs lends its storage to the result: the values are those
// of the operation on kept operands, whichever side is spent (both, or one value passed as both
// sides), and the result is made in the spent operand's block when shape and kind fit.
TEST(ElementwiseKernel, ASpentOperandGivesTheSameValuesInItsOwnStorage) {
  struct SpentCase {
    const char* name;
    Matrix (*kept)(const Matrix&, const Matrix&);
    Matrix (*first_spent)(Matrix&&, const Matrix&);
    Matrix (*second_spent)(const Matrix&, Matrix&&);
    Matrix (*both_spent)(Matrix&&, Matrix&&);
  };
  const SpentCase ops[] = {{"plus", plus, plus, plus, plus},
                           {"minus", minus, minus, minus, minus},
                           {"times", times, times, times, times},
                           {"rdivide", rdivide, rdivide, rdivide, rdivide}};
  const Shapes shapes[] = {{1, 26, 1, 26}, {1, 1, 1, 26}, {1, 26, 1, 1}, {4, 60, 4, 60}};
  for (const SpentCase& c : ops)
    for (const Shapes& s : shapes)
      for (int kinds = 0; kinds < 4; ++kinds) {
        SCOPED_TRACE(c.name);
        const Matrix a = operand(s.am, s.an, (kinds & 1) != 0, 3);
        const Matrix b = operand(s.bm, s.bn, (kinds & 2) != 0, 8);
        const Matrix expected = c.kept(a, b);
        // The block a spent side lends when it has the result's shape and kind.
        const auto lends = [&](const Matrix& side) {
          return side.numel() == expected.numel() && side.is_complex() == expected.is_complex();
        };
        Matrix a1 = a, b2 = b, a3 = a, b3 = b;
        const double *block_a1 = a1.re(), *block_b2 = b2.re(), *block_a3 = a3.re();
        const Matrix r1 = c.first_spent(std::move(a1), b);
        const Matrix r2 = c.second_spent(a, std::move(b2));
        const Matrix r3 = c.both_spent(std::move(a3), std::move(b3));
        EXPECT_TRUE(same_value(r1, expected)) << describe(a) << " and " << describe(b);
        EXPECT_TRUE(same_value(r2, expected)) << describe(a) << " and " << describe(b);
        EXPECT_TRUE(same_value(r3, expected)) << describe(a) << " and " << describe(b);
        EXPECT_EQ(r1.re() == block_a1, lends(a));
        EXPECT_EQ(r2.re() == block_b2, lends(b));
        EXPECT_EQ(r3.re() == block_a3, lends(a));
        // One value on both sides, spent on the left.
        Matrix x = a;
        const Matrix same_twice = c.first_spent(std::move(x), x);
        EXPECT_TRUE(same_value(same_twice, c.kept(a, a))) << describe(a);
      }
  // A spent text operand gives numbers, and a spent negation is the kept one.
  EXPECT_FALSE(plus(Matrix::text("abc"), Matrix::scalar(1.0)).is_text());
  const Matrix row = operand(1, 26, true, 5);
  EXPECT_TRUE(same_value(uminus(Matrix(row)), uminus(row)));
}

// The by-parts forms against what complex<double> does with a double on either side.
TEST(ElementwiseKernel, ByPartsIsComplexWithADouble) {
  const Shapes shapes[] = {{1, 26, 1, 26}, {1, 1, 1, 26}, {1, 26, 1, 1}, {4, 60, 4, 60}};
  for (const Shapes& s : shapes)
    for (bool complex_first : {true, false})
      for (std::size_t phase = 0; phase < 12; ++phase) {
        const Matrix z =
            operand(complex_first ? s.am : s.bm, complex_first ? s.an : s.bn, true, phase);
        const Matrix r =
            operand(complex_first ? s.bm : s.am, complex_first ? s.bn : s.an, false, phase + 5);
        const Matrix sum = complex_first ? plus_by_parts(z, r) : plus_by_parts(r, z);
        const Matrix product = complex_first ? times_by_parts(z, r) : times_by_parts(r, z);
        for (std::size_t k = 0; k < sum.numel(); ++k) {
          const cplx zk(opaque(z.real(z.is_scalar() ? 0 : k)),
                        opaque(z.imag(z.is_scalar() ? 0 : k)));
          const double rk = opaque(r.real(r.is_scalar() ? 0 : k));
          ASSERT_TRUE(
              same_value(element(sum, k), Matrix::scalar(complex_first ? zk + rk : rk + zk)))
              << k;
          ASSERT_TRUE(
              same_value(element(product, k), Matrix::scalar(complex_first ? zk * rk : rk * zk)))
              << k;
        }
      }
}

TEST(ElementwiseKernel, CosineAndSineOfEachElement) {
  for (bool complex : {false, true}) {
    const Matrix a = operand(2, 13, complex, 3);
    const Matrix c = mccCos(a), s = mccSin(a);
    for (std::size_t k = 0; k < a.numel(); ++k) {
      ASSERT_TRUE(same_value(element(c, k), mccCos(element(a, k)))) << k;
      ASSERT_TRUE(same_value(element(s, k), mccSin(element(a, k)))) << k;
    }
  }
}

// The running sums against the loop of 1-by-1 operations they stand for.
TEST(InOrderSums, SameAsTheLoopOfOneByOneOperations) {
  const Matrix starts[] = {Matrix::scalar(0.0),
                           Matrix::scalar(-0.0),
                           Matrix::scalar(cplx(0.0, -0.0)),
                           Matrix::scalar(cplx(1.5, kInf)),
                           operand(1, 3, false, 2),
                           operand(1, 3, true, 4),
                           Matrix()};
  const Matrix terms[] = {operand(1, 26, false, 1), operand(1, 26, true, 7), operand(1, 1, true, 3),
                          operand(4, 6, false, 9), Matrix(1, 0)};
  for (const Matrix& s : starts)
    for (const Matrix& t : terms)
      for (bool subtract : {false, true}) {
        Matrix expected = s;
        for (std::size_t k = 0; k < t.numel(); ++k)
          expected = subtract ? expected - element(t, k) : expected + element(t, k);
        const Matrix got = subtract ? difference_in_order(s, t) : sum_in_order(s, t);
        EXPECT_TRUE(same_value(got, expected))
            << (subtract ? "difference" : "sum") << " of " << describe(s) << " and " << describe(t);
      }
}

// Blocks that come back from the free lists hold whatever their last value left; the values that
// promise zeros must clear them.
TEST(HeapBlocks, ZerosWherePromisedAfterReuse) {
  const auto leave_nans = [] {
    std::vector<Matrix> dirty;
    for (std::size_t n = 2; n <= 300; ++n)
      for (int copies = 0; copies < 3; ++copies) {
        dirty.emplace_back(1, n);
        for (std::size_t k = 0; k < n; ++k) dirty.back().re()[k] = kNaN;
      }
  };
  const auto all_zero = [](const Matrix& m, std::size_t from) {
    for (std::size_t k = from; k < m.numel(); ++k)
      if (!same_bits(m.real(k), 0.0) || !same_bits(m.imag(k), 0.0)) return false;
    return true;
  };
  struct Case {
    const char* what;
    std::function<Matrix()> make;
    std::size_t zeros_from;  // elements before this one hold values
  };
  const Case cases[] = {
      {"real zeros", [] { return Matrix(1, 26); }, 0},
      {"complex zeros", [] { return Matrix(13, 1, true); }, 0},
      {"made complex",
       [] {
         Matrix m = Matrix(1, 26);
         m.make_complex();
         return m;
       },
       0},
      {"grown",
       [] {
         Matrix m = Matrix::row({1, 2, 3});
         m.resize_linear(1, 26);
         return m;
       },
       3},
      {"grown complex",
       [] {
         Matrix m = Matrix::row({1, 2});
         m.make_complex();
         m.resize_linear(1, 13);
         return m;
       },
       2},
      {"real part side by side with a complex one",
       [] {
         const Matrix parts[] = {Matrix(1, 13), Matrix(1, 13, true)};
         return horzcat(parts, 2);
       },
       0},
      {"product", [] { return mtimes(Matrix(13, 2), Matrix(2, 13)); }, 0},
  };
  for (const Case& c : cases) {
    leave_nans();
    const Matrix m = c.make();
    EXPECT_TRUE(all_zero(m, c.zeros_from)) << c.what;
  }
}

// A block keeps the length it was made with through moves, copies and the loss of an imaginary
// part, and the next value of that length gets it whole (the sanitizer build sees an overrun).
TEST(HeapBlocks, EachBlockGoesBackAtItsOwnLength) {
  for (int round = 0; round < 20; ++round) {
    Matrix z = operand(1, 13, true, 1);  // 26 doubles
    z.drop_imag();
    Matrix copy = z;  // 13 doubles
    Matrix moved = std::move(z);
    moved = Matrix();  // the 26-double block goes back
    copy = Matrix();
    Matrix full(1, 26);
    for (std::size_t k = 0; k < 26; ++k) full.re()[k] = static_cast<double>(k);
    Matrix half(1, 13);
    for (std::size_t k = 0; k < 13; ++k) half.re()[k] = static_cast<double>(k);
    EXPECT_EQ(full.real(25) + half.real(12), 37.0);
  }
}

}  // namespace
}  // namespace psens
