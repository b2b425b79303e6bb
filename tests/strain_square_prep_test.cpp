// The square-plate preparation: the load-deflection cubic and the edge-moment series, called as
// the plug-ins call them, inside a host call scope so that their calls by name reach the host.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "reference.hpp"
#include "sensor/panel_deflection.hpp"
#include "sensor/panel_edge_series.hpp"
#include "strain_support.hpp"

namespace psens::test {
namespace {

constexpr EdgeSeriesLines kBridgeLines{49, 50, 55, 56};
constexpr EdgeSeriesLines kProfileLines{55, 56, 61, 62};
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

class SquarePrep : public HostTest {
 protected:
  host::Host::Scope scope{host};

  template <class F>
  std::string error_in(F f) {
    try {
      f();
    } catch (const host::Error& e) {
      return e.message;
    }
    return "";
  }
};

struct DeflectionCase {
  double q, h, w0, q_eff;  // to 7 significant digits
};

TEST_F(SquarePrep, DeflectionPicksTheRealRootInAnyOrder) {
  const DeflectionCase cases[] = {
      {1e5, 20e-6, 1.167037e-6, 99851.70},
      {-1e5, 20e-6, -1.167037e-6, -99851.70},
      {1e5, 5e-6, 1.507140e-5, 20148.58},
      {0.0, 20e-6, 0.0, 0.0},
  };
  host.set_counting(true);
  for (host::Builtin roots : kRotatedRoots) {
    host.add_builtin("roots", roots, host::Group::Builtins, "roots, rotated");
    for (const auto& c : cases) {
      SCOPED_TRACE("q = " + std::to_string(c.q) + ", h = " + std::to_string(c.h));
      host.reset_counts();
      const PanelDeflection d = panel_deflection(S(c.q), S(1e-3), S(c.h), 28);
      ASSERT_TRUE(d.w0.is_complex() && d.w0.is_scalar());
      ASSERT_TRUE(d.q_eff.is_complex() && d.q_eff.is_scalar());
      EXPECT_TRUE(rounds_to(d.w0.real(0), c.w0, 7, 0));
      EXPECT_TRUE(rounds_to(d.q_eff.real(0), c.q_eff, 7, 0));
      EXPECT_EQ(d.w0.imag(0), 0.0);
      EXPECT_EQ(d.q_eff.imag(0), 0.0);
      EXPECT_EQ(host.call_lines("roots"), std::vector<int>{28});
    }
  }
}

TEST_F(SquarePrep, DeflectionOfADegenerateCubicIsAnError) {
  // h = 0 leaves one coefficient, so no roots come back; a = 0 makes the coefficients infinite.
  EXPECT_EQ(error_in([&] { panel_deflection(S(1e5), S(1e-3), S(0), 21); }),
            "Index exceeds matrix dimensions.");
  EXPECT_EQ(error_in([&] { panel_deflection(S(1e5), S(0), S(20e-6), 21); }),
            "roots: input must not contain NaN or Inf.");
  EXPECT_EQ(error_in([&] { panel_deflection(S(kNaN), S(1e-3), S(20e-6), 21); }),
            "roots: input must not contain NaN or Inf.");
}

struct EntryCase {
  int index;
  double E;
  int digits;
};

TEST_F(SquarePrep, EdgeSeriesForTheEquivalentPressure) {
  const PanelDeflection d = panel_deflection(S(1e5), S(1e-3), S(20e-6), 21);
  int sweeps = 0;
  const EdgeTables t = panel_edge_series(d.q_eff, S(1e-3), kBridgeLines, &sweeps);
  EXPECT_EQ(sweeps, 28);
  for (const Matrix* m : {&t.A, &t.B, &t.E, &t.F}) {
    EXPECT_EQ(m->rows(), 1u);
    EXPECT_EQ(m->cols(), 52u);
  }
  EXPECT_FALSE(t.A.is_complex() || t.B.is_complex());
  EXPECT_TRUE(t.E.is_complex() && t.F.is_complex());
  for (const EntryCase& c :
       {EntryCase{1, -4.79300e-3, 6}, EntryCase{3, 4.88301e-4, 6}, EntryCase{51, -8.8245e-8, 5}}) {
    EXPECT_TRUE(rounds_to(t.E.real(c.index - 1), c.E, c.digits)) << "E(" << c.index << ")";
  }
  EXPECT_TRUE(rounds_to(t.F.real(0), -4.79300e-3, 6));
  for (std::size_t k = 0; k < 52; ++k) {
    EXPECT_EQ(t.A.real(k), (static_cast<double>(k + 1) * std::numbers::pi) * 0.5);
    EXPECT_EQ(t.B.real(k), t.A.real(k));
    EXPECT_EQ(t.E.imag(k), 0.0);
    EXPECT_EQ(t.F.imag(k), 0.0);
    if (k % 2 == 1) {
      EXPECT_TRUE(t.E.real(k) == 0.0 && t.F.real(k) == 0.0) << "entry " << k + 1;
    }
  }
}

// Apart from a residue of about 1e-11 left from the start values, the coefficients are
// proportional to the pressure; with no pressure only that residue remains.
TEST_F(SquarePrep, EdgeSeriesIsLinearInThePressure) {
  const EdgeTables base = panel_edge_series(S(1e5), S(1e-3), kBridgeLines);
  const EdgeTables twice = panel_edge_series(S(2e5), S(1e-3), kBridgeLines);
  const EdgeTables negative = panel_edge_series(S(-1e5), S(1e-3), kBridgeLines);
  const EdgeTables none = panel_edge_series(S(0), S(1e-3), kBridgeLines);
  EXPECT_TRUE(rounds_to(base.E.real(0), -4.80012e-3, 6));
  for (std::size_t k = 0; k < 52; k += 2) {
    EXPECT_NEAR(twice.E.real(k), 2 * base.E.real(k), 1e-10) << "E(" << k + 1 << ")";
    EXPECT_NEAR(negative.F.real(k), -base.F.real(k), 1e-10) << "F(" << k + 1 << ")";
    EXPECT_LT(std::fabs(none.E.real(k)), 1e-10);
  }
  EXPECT_NE(none.E.real(0), 0.0);
}

// cosh and tanh of the series parameters are evaluated once per call, each by one call by name
// over all 26 odd terms: those of A at the line of the first E statement, those of B at the line
// of the first F statement.
TEST_F(SquarePrep, EdgeSeriesCallsTheHyperbolicFunctionsFromTheCallersLines) {
  host.set_counting(true);
  for (const EdgeSeriesLines& lines : {kBridgeLines, kProfileLines}) {
    host.reset_counts();
    int sweeps = 0;
    panel_edge_series(S(1e5), S(1e-3), lines, &sweeps);
    EXPECT_GT(sweeps, 1);
    const std::vector<int> expected = {lines.e_first, lines.f_first};
    EXPECT_EQ(host.call_lines("cosh"), expected);
    EXPECT_EQ(host.call_lines("tanh"), expected);
  }
}

// The clamped plate: the strain function over the tables the series builds for its pressure.
TEST_F(SquarePrep, ClampedPlateStrain) {
  const EdgeTables t = panel_edge_series(S(1e5), S(1e-3), kBridgeLines);
  // The reference rows of the clamped plate, over these tables instead of the table's own.
  for (const char* label : {"clamped centre", "clamped quarter", "clamped edge"}) {
    SCOPED_TRACE(label);
    ReferenceRow r = reference_row("panel_linear_field", label);
    ASSERT_EQ(r.in.size(), 8u);
    r.in[4] = t.A;
    r.in[5] = t.B;
    r.in[6] = t.E;
    r.in[7] = t.F;
    const auto out = call("panel_linear_field", 2, r.in);
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(meets(out[k], r.expected.at(k), r.tolerance, r.floor));
  }
}

TEST_F(SquarePrep, EdgeSeriesEndsOnANonFiniteDifference) {
  for (double p : {kNaN, kInf}) {
    int sweeps = -1;
    const EdgeTables t = panel_edge_series(S(p), S(1e-3), kBridgeLines, &sweeps);
    EXPECT_EQ(sweeps, 1) << "p = " << p;
    EXPECT_FALSE(std::isfinite(t.E.real(0)));
  }
}

// A tanh a little over half the true one makes the coupled edge equations unstable: the
// coefficients grow slowly from sweep to sweep (they stay finite for far more sweeps than the
// limit) and never settle, as an extreme p a^2 can keep them from settling under the absolute
// tolerance.
int g_tanh_calls = 0;
void weak_tanh(host::Host&, int, Matrix out[], int, const Matrix* const in[]) {
  ++g_tanh_calls;
  Matrix r = *in[0];
  for (std::size_t k = 0; k < r.numel(); ++k) r.re()[k] = std::tanh(r.re()[k]) * 0.58;
  out[0] = r;
}

TEST_F(SquarePrep, EdgeSeriesThatNeverSettlesIsAnError) {
  g_tanh_calls = 0;
  host.add_builtin("tanh", weak_tanh, host::Group::Builtins, "tanh, weakened");
  EXPECT_EQ(error_in([&] { panel_edge_series(S(1e5), S(1e-3), kBridgeLines); }),
            "edge-moment series did not converge");
  EXPECT_EQ(g_tanh_calls, 2);  // once for A, once for B
}

}  // namespace
}  // namespace psens::test
