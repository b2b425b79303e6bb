// The plate series over the row of all its terms against the same statements one term at a time:
// with x and a 1 by 1 every sum must come out with the same bits and kind, for ordinary tables and
// for tables and positions with infinite, NaN and signed-zero values; and the by-parts operations
// that the row uses where the scalar statements mix double and complex<double>.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "plate/panel_linear_field.hpp"
#include "strain_support.hpp"

namespace psens::test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Shape, kind and every part to the last bit, signed zeros included. A NaN is only a NaN: which
// operand's NaN a sum or product of two NaNs passes on is the compiler's choice of operand order
// (it differs between optimisation levels), so its sign is not part of a result.
std::string bits(const Matrix& m) {
  std::string s = std::to_string(m.rows()) + "x" + std::to_string(m.cols()) +
                  (m.is_complex() ? " complex:" : " real:");
  auto part = [](double v, bool sign) {
    char buf[32];
    if (std::isnan(v)) return std::string(sign ? "+NaN" : "NaN");
    std::snprintf(buf, sizeof buf, sign ? "%+a" : "%a", v);
    return std::string(buf);
  };
  for (std::size_t k = 0; k < m.numel(); ++k)
    s += " " + part(m.real(k), false) + part(m.imag(k), true) + "i";
  return s;
}

TEST(ByParts, ARealOperandActsOnEachPartOfAComplexOne) {
  const Matrix z = Matrix::scalar(cplx(1.0, kInf)), n = Matrix::scalar(cplx(2.0, -0.0));
  // complex<double> arithmetic with a double keeps the parts apart: 1 * 0 stays 0 beside
  // Inf * 0, where taking the 0 as 0 + 0i brings Inf * 0 into the real part too; and a -0
  // imaginary part survives an addition that 0 + 0i would turn into +0.
  const Matrix scaled = times_by_parts(z, Matrix::scalar(0.0));
  EXPECT_TRUE(scaled.is_complex());
  EXPECT_EQ(scaled.real(0), 0.0);
  EXPECT_TRUE(std::isnan(scaled.imag(0)));
  EXPECT_TRUE(std::isnan(times(z, Matrix::scalar(0.0)).real(0)));
  EXPECT_EQ(bits(plus_by_parts(Matrix::scalar(3.0), n)), "1x1 complex: 0x1.4p+2-0x0p+0i");
  EXPECT_EQ(bits(plus(Matrix::scalar(3.0), n)), "1x1 complex: 0x1.4p+2+0x0p+0i");
  // Rows with a 1-by-1 side expand; one kind on both sides is plus and times.
  const Matrix row = horzcat(std::vector<Matrix>{z, n}.data(), 2);
  EXPECT_EQ(bits(times_by_parts(Matrix::scalar(2.0), row)),
            "1x2 complex: 0x1p+1+infi 0x1p+2-0x0p+0i");
  EXPECT_EQ(bits(times_by_parts(row, Matrix::scalar(2.0))),
            "1x2 complex: 0x1p+1+infi 0x1p+2-0x0p+0i");
  EXPECT_EQ(bits(times_by_parts(row, row)), bits(times(row, row)));
  EXPECT_EQ(bits(plus_by_parts(R({1, 2}), R({3, 4}))), "1x2 real: 0x1p+2+0x0p+0i 0x1.8p+2+0x0p+0i");
  EXPECT_ANY_THROW(times_by_parts(row, R({1, 2, 3})));
}

// A row whose elements are all one value is evaluated once and spread; any element with other
// bits (a signed zero, another NaN, an imaginary part) sends the whole row to the function.
TEST(OnceForAll, OneEvaluationOnlyForARowOfOneValue) {
  const double other_nan = std::bit_cast<double>(std::bit_cast<std::uint64_t>(kNaN) | 1);
  struct Case {
    const char* name;
    Matrix row;
    std::size_t elements_evaluated;
  };
  const std::vector<Case> cases = {
      {"zeros", R({0, 0, 0}), 1},
      {"complex zeros", Matrix(1, 3, true), 1},
      {"NaNs", R({kNaN, kNaN}), 1},
      {"a negative zero", R({0, -0.0, 0}), 3},
      {"two NaNs", R({kNaN, other_nan}), 2},
      {"an imaginary part", horzcat(std::vector<Matrix>{C(1, 0), C(1, -0.0)}.data(), 2), 2},
      {"one element", R({-0.0}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t evaluated = 0;
    const Matrix r = once_for_all(c.row, [&](const Matrix& v) {
      evaluated += v.numel();
      Matrix s = v;
      for (std::size_t k = 0; k < s.numel(); ++k) s.re()[k] = std::sinh(s.re()[k]);
      return s;
    });
    EXPECT_EQ(evaluated, c.elements_evaluated);
    Matrix whole = c.row;
    for (std::size_t k = 0; k < whole.numel(); ++k) whole.re()[k] = std::sinh(whole.re()[k]);
    EXPECT_EQ(bits(r), bits(whole));
    EXPECT_TRUE(same_bits(r, whole));
  }
  EXPECT_FALSE(same_bits(R({0}), R({-0.0})));
  Matrix column(2, 1);
  column.re()[0] = 1;
  column.re()[1] = 2;
  EXPECT_FALSE(same_bits(R({1, 2}), column));
  EXPECT_FALSE(same_bits(R({1}), C(1, 0)));
}

// A table of 52 entries: m pi / 2 with some entries replaced.
Matrix table(double base, std::vector<std::pair<std::size_t, cplx>> changes, bool complex) {
  Matrix t(1, 52, complex);
  for (std::size_t k = 0; k < 52; ++k) t.re()[k] = base == 0 ? 0.0 : base * (k + 1);
  for (const auto& [k, v] : changes) {
    t.re()[k] = v.real();
    if (complex) t.im()[k] = v.imag();
  }
  return t;
}

struct SeriesCase {
  const char* what;
  cplx x, a;
  Matrix A, B, E, F;
};

template <class K>
void expect_same_sums(host::Host& host, const SeriesCase& c) {
  const bool cx = is_complex_kind<K>;
  auto value = [&](cplx v) { return cx ? Matrix::scalar(v) : Matrix::scalar(v.real()); };
  Var x("x"), A("A"), B("B"), E("E"), F("F");
  x = value(c.x);
  A = c.A;
  B = c.B;
  E = c.E;
  F = c.F;
  const Matrix a = value(c.a);
  host::Host::Scope scope(host);
  const PanelSums rows = panel_series<K>(x, a, A, B, E, F, true);
  const PanelSums terms = panel_series<K>(x, a, A, B, E, F, false);
  const Matrix PanelSums::*sums[] = {&PanelSums::S1, &PanelSums::S2, &PanelSums::S3,
                                     &PanelSums::S4, &PanelSums::S5, &PanelSums::S6};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(bits(rows.*sums[k]), bits(terms.*sums[k])) << c.what << ", S" << k + 1;
}

class PanelRows : public HostTest {};

TEST_F(PanelRows, EverySumHasTheBitsOfTheTermByTermForm) {
  const double half_pi = std::acos(-1.0) / 2;
  for (const bool cx : {false, true}) {
    const std::vector<SeriesCase> cases = {
        {"ordinary", 0.25e-3, 1e-3, table(half_pi, {}, cx), table(half_pi, {}, cx),
         table(0, {{0, 1.0}, {2, -0.5}}, cx), table(0, {{0, 0.7}, {4, 2.0}}, cx)},
        {"x = 0, edge", 0.0, 1e-3, table(half_pi, {}, cx), table(half_pi, {}, cx), table(0, {}, cx),
         table(0, {}, cx)},
        {"x = -0, a < 0", -0.0, -2e-3, table(half_pi, {{2, -0.0}}, cx), table(half_pi, {}, cx),
         table(0, {{0, -0.0}}, cx), table(0, {}, cx)},
        {"x = -a/2", -0.5e-3, 1e-3, table(half_pi, {}, cx), table(half_pi, {}, cx),
         table(0, {{0, 1e300}}, cx), table(0, {{2, -1e300}}, cx)},
        {"Inf and NaN in the tables", 0.1e-3, 1e-3,
         table(half_pi, {{0, kInf}, {4, kNaN}, {6, 0.0}, {8, -kInf}}, cx),
         table(half_pi, {{2, kNaN}, {10, 800.0}}, cx),
         table(0, {{0, kInf}, {2, kNaN}, {4, -0.0}}, cx), table(0, {{0, -kInf}, {6, kNaN}}, cx)},
        {"x Inf", kInf, 1e-3, table(half_pi, {}, cx), table(half_pi, {}, cx), table(1, {}, cx),
         table(1, {}, cx)},
        {"x NaN, a 0", kNaN, 0.0, table(half_pi, {}, cx), table(half_pi, {}, cx), table(1, {}, cx),
         table(1, {}, cx)},
        {"a Inf", 0.3e-3, kInf, table(half_pi, {}, cx), table(half_pi, {}, cx), table(1, {}, cx),
         table(1, {}, cx)},
        {"complex parts", cplx(0.2e-3, -0.0), cplx(1e-3, 1e-5),
         table(half_pi, {{0, cplx(1.0, kInf)}, {2, cplx(-0.0, -0.0)}, {4, cplx(2.0, kNaN)}}, cx),
         table(half_pi, {{0, cplx(1.0, 1e3)}}, cx),
         table(0, {{0, cplx(1.0, -0.0)}, {2, cplx(kInf, 1.0)}, {4, cplx(0.0, kInf)}}, cx),
         table(0, {{0, cplx(-0.0, 1.0)}, {8, cplx(kNaN, 0.0)}}, cx)},
    };
    for (const SeriesCase& c : cases) {
      if (cx)
        expect_same_sums<cplx>(host, c);
      else
        expect_same_sums<double>(host, c);
    }
  }
}

TEST_F(PanelRows, ShortTablesFailAtTheSameReadAsTheLoop) {
  const Matrix full = alpha_table();
  const std::vector<const char*> names = {"q", "x", "h", "a", "A", "B", "E", "F"};
  auto inputs = [&](const Matrix& A, const Matrix& B, const Matrix& E, const Matrix& F) {
    return std::vector<Matrix>{S(1e5), S(0.2e-3), S(20e-6), S(1e-3), A, B, E, F};
  };
  // A(5) is missing before E(5) and F(5) are read; with A whole, E(3) is the first missing one.
  for (const auto& in :
       {inputs(R({1, 0, 2, 0}), full, R({1}), R({1})), inputs(full, full, R({1, 0}), R({1})),
        inputs(full, full, filled(1), R({1, 0, 1})), inputs(full, R({}), filled(1), filled(1))}) {
    host.set_counting(true);
    const int before = host.call_count("cosh");
    const std::string rows_error = body_error(host, panel_linear_field<double>, names, in, {});
    const int by_rows = host.call_count("cosh") - before;
    // The terms one at a time on the same values, run directly.
    Var A("A"), B("B"), E("E"), F("F"), x("x");
    A = in[4];
    B = in[5];
    E = in[6];
    F = in[7];
    x = in[1];
    std::string loop_error;
    {
      host::Host::Scope scope(host);
      try {
        panel_series<double>(x, in[3], A, B, E, F, false);
      } catch (const host::Error& e) {
        loop_error = e.message;
      }
    }
    const int by_term = host.call_count("cosh") - before - by_rows;
    host.set_counting(false);
    EXPECT_NE(rows_error, "");
    EXPECT_EQ(rows_error, loop_error);
    EXPECT_EQ(by_rows, by_term);
  }
}

}  // namespace
}  // namespace psens::test
