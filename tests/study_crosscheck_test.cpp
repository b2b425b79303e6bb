// The output-voltage studies against direct calls of the real piezo and bridge_signal, with the
// bridge arguments formed here from the design vector by hand.
#include <cmath>

#include "study_support.hpp"

namespace psens::test {
namespace {

class CrossCheckTest : public HostTest {
 protected:
  void SetUp() override {
    stand_ins() = StandIns{};
    add_graphics_stand_ins(host);
  }

  // The ten bridge arguments for one length l and pressure p, in plain doubles.
  struct Bridge {
    double P, a, h, R0, G_par, G_per, n, w, Rs, c;
    double R(double l) const {
      return Rs * ((2 * n * (l + c)) / w + (2 * n - 1) + 16.0 / 6.0) + 200;
    }
    std::vector<Matrix> args(double choice, double p, double l) const {
      return {S(choice),    S(p),  S(a),    S(h),        S(l),
              S(R(l) - R0), S(R0), S(5000), C(G_par, 0), C(G_per, 0)};
    }
  };
  Bridge bridge_for(const std::vector<double>& in, double c) {
    Bridge b{};
    b.P = in[0] * 6895;
    b.n = in[1];
    b.w = in[2] * 1e-6;
    b.a = in[3] * 1e-6;
    b.h = in[4] * 1e-6;
    b.Rs = in[5];
    b.c = c;
    b.R0 = b.R(0);
    const double P_NT = call("piezo", 1, {S(1e16), S(in[7] + 273), S(1)})[0].real(0);
    const double E = 1.5e11, nu = 0.27, pp = 153.9e-12, pq = -87.3e-12;
    b.G_par = E * (pp + nu * pq) * P_NT / (1 - nu * nu) + 1 / (1 - nu);
    b.G_per = E * (pq + nu * pp) * P_NT / (1 - nu * nu) + (1 - 2 * nu) / (1 - nu);
    return b;
  }
  cplx vout(const Bridge& b, double choice, double p, double l) {
    return call("bridge_signal", 1, b.args(choice, p, l))[0].at(0);
  }
};

const std::vector<double> kDesign = {15, 1, 5, 1000, 20, 100, 10, 27};

TEST_F(CrossCheckTest, OptCurveMatchesDirectBridgeCalls) {
  const Bridge b = bridge_for(kDesign, 2e-6);
  const double s = (b.a * 0.5) / 50;
  for (double choice : {1.0, 2.0, 3.0}) {
    stand_ins().calls.clear();
    call("opt", 0, {S(choice), Matrix::row(kDesign)});
    const Matrix V = stand_ins().of("plot")[0]->args[1];
    ASSERT_EQ(V.cols(), 51u);
    // k = 2 is the length in(7) = 10 um; k = 51 is half the diaphragm.
    EXPECT_TRUE(near_rel(s * 1e6, kDesign[6], 1e-12));
    for (std::size_t k : {1u, 10u, 50u}) {
      const cplx direct = vout(b, choice, b.P, k * s);
      EXPECT_TRUE(near_rel(V.real(k), direct.real(), 1e-10))
          << "choice " << choice << ", k " << k + 1;
      // zero, or (large deflection, from the root finder) zero to rounding
      EXPECT_LE(std::fabs(V.imag(k)), 1e-15 * V.real(k)) << "choice " << choice << ", k " << k + 1;
      EXPECT_GT(V.real(k), 0.0);  // a loaded sensor gives a positive output
    }
  }
}

// The bridge output V = Vs D s / (2R + D s) at s = p/P, with D linear in the pressure (small
// deflection), departs from the end-point line by exactly e(s) = s (1 - s) D / (2R + D s).
TEST_F(CrossCheckTest, SweepOfSmallDeflectionIsTheBridgeNonlinearityAlone) {
  const Bridge b = bridge_for(kDesign, 3e-6);
  const double Le = kDesign[6] * 1e-6, R = (b.R(Le) - b.R0) + b.R0;
  struct Case {
    double choice, tol;  // in percent of full scale
  };
  // The square plate's edge coefficients carry a residue of about 1e-11 from the iteration's
  // start values, which is not proportional to the pressure.
  for (const Case& c : {Case{1, 1e-10}, Case{3, 1e-5}}) {
    stand_ins().calls.clear();
    call("linearity_sweep", 0, {S(c.choice), Matrix::row(kDesign)});
    const Matrix Y = stand_ins().of("plot")[0]->args[1];
    ASSERT_EQ(Y.cols(), 21u);
    const double u = vout(b, c.choice, b.P, Le).real() / 5000;
    const double D = 2 * R * u / (1 - u);
    double largest = 0;
    for (std::size_t k = 0; k < 21; ++k) {
      const double s = 1 - k / 20.0;
      const double expected = 100 * s * (1 - s) * D / (2 * R + D * s);
      EXPECT_NEAR(Y.real(k), expected, c.tol) << "choice " << c.choice << ", k " << k + 1;
      largest = std::max(largest, std::fabs(Y.real(k)));
    }
    EXPECT_GT(largest, 1e3 * c.tol);  // the bridge's own nonlinearity is well above the tolerance
  }
}

}  // namespace
}  // namespace psens::test
