// The preparation shared by opt and linearity_sweep: gauge factors, the resistance model, and the
// decoding of the design vector with its piezo call, guards and differences between the studies.
#include "runtime/var.hpp"
#include "studies/design_params.hpp"
#include "study_support.hpp"

namespace psens::test {
namespace {

TEST(GaugeFactors, ReferenceValuesAtUnitFactor) {
  const GaugeFactors g = gauge_factors(S(1.0));
  ASSERT_TRUE(g.G_par.is_complex());  // imaginary storage even for a real factor
  ASSERT_TRUE(g.G_per.is_complex());
  EXPECT_TRUE(near_rel(g.G_par.real(0), 22.4564, 2e-6));
  EXPECT_TRUE(near_rel(g.G_per.real(0), -6.7715, 2e-5));
  EXPECT_EQ(g.G_par.imag(0), 0.0);
  EXPECT_EQ(g.G_per.imag(0), 0.0);
}

TEST(GaugeFactors, ImaginaryPartsFollowTheFormulasWithoutTheConstants) {
  // The constant terms 1/(1-nu) and (1-2nu)/(1-nu) add to the real parts only.
  const double E = 1.5e11, nu = 0.27, pp = 153.9e-12, pq = -87.3e-12;
  const GaugeFactors g = gauge_factors(C(0.5, 0.25));
  EXPECT_TRUE(near_rel(g.G_par.imag(0), E * (pp + nu * pq) / (1 - nu * nu) * 0.25, 1e-12));
  EXPECT_TRUE(near_rel(g.G_per.imag(0), E * (pq + nu * pp) / (1 - nu * nu) * 0.25, 1e-12));
  EXPECT_TRUE(
      near_rel(g.G_par.real(0), E * (pp + nu * pq) / (1 - nu * nu) * 0.5 + 1 / (1 - nu), 1e-12));
}

TEST(GaugeFactors, ElementByElementOverAMatrixFactor) {
  const GaugeFactors g = gauge_factors(R({1.0, 2.0, 0.5}));
  ASSERT_EQ(g.G_par.rows(), 1u);
  ASSERT_EQ(g.G_par.cols(), 3u);
  const GaugeFactors one = gauge_factors(S(1.0));
  const double slope = one.G_par.real(0) - 1 / 0.73;
  EXPECT_TRUE(near_rel(g.G_par.real(1), 2 * slope + 1 / 0.73, 1e-12));
  EXPECT_TRUE(near_rel(g.G_per.real(2), gauge_factors(S(0.5)).G_per.real(0), 0));
}

TEST(ResistanceModel, ReferenceValues) {
  struct Case {
    double n, w, Rs, l, c, expected, tol;
  };
  const Case cases[] = {
      // R0 = 100 (4e-6/5e-6 + 1 + 2.666667) + 200
      {1, 5e-6, 100, 0, 2e-6, 646.666667, 1e-8},
      // R(10 um) = R0 + 100 * 2 * 10e-6 / 5e-6
      {1, 5e-6, 100, 10e-6, 2e-6, 1046.666667, 1e-8},
      // two strip pairs, the larger offset: 50 (4 * 13e-6/4e-6 + 3 + 8/3) + 200
      {2, 4e-6, 50, 10e-6, 3e-6, 50 * (13.0 + 3.0 + 8.0 / 3.0) + 200, 1e-12},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(
        near_rel(resistance(S(c.n), S(c.w), S(c.Rs), S(c.l), c.c).real(0), c.expected, c.tol))
        << "l = " << c.l;
  }
  // The zero length written with c alone agrees with R(0) here to the last bit.
  EXPECT_EQ(resistance_at_zero(S(1), S(5e-6), S(100), 2e-6).real(0),
            resistance(S(1), S(5e-6), S(100), S(0.0), 2e-6).real(0));
}

// design_params called directly, with the host as the one its piezo call reaches.
class DesignParamsTest : public StudyTest {
 protected:
  DesignParams run(const Matrix& v, const DesignStudy& study) {
    host::Host::Scope scope(host);
    Var in("in");
    in = v;
    return design_params(in, study);
  }
  std::string error_of_run(const Matrix* v, const DesignStudy& study) {
    host::Host::Scope scope(host);
    Var in("in");
    if (v != nullptr) in = *v;
    try {
      design_params(in, study);
    } catch (const host::Error& e) {
      return e.message;
    }
    return "";
  }
};

TEST_F(DesignParamsTest, DecodesTheVectorAndCallsPiezoOnce) {
  struct Case {
    const DesignStudy* study;
    int piezo_line;
    double c;
  };
  for (const Case& c : {Case{&kOptDesign, 43, 2e-6}, Case{&kLinearitySweepDesign, 44, 3e-6}}) {
    seen() = StandIns{};
    host.reset_counts();
    const DesignParams d = run(design_vector(), *c.study);
    EXPECT_EQ(d.P.real(0), 15 * 6895.0);
    EXPECT_EQ(d.n.real(0), 1.0);
    EXPECT_EQ(d.w.real(0), 5 * 1e-6);
    EXPECT_EQ(d.a.real(0), 1000 * 1e-6);
    EXPECT_EQ(d.h.real(0), 20 * 1e-6);
    EXPECT_EQ(d.Rs.real(0), 100.0);
    EXPECT_EQ(d.T.real(0), 300.0);
    EXPECT_EQ(d.c, c.c);
    EXPECT_EQ(host.call_lines("piezo"), std::vector<int>{c.piezo_line});
    const auto piezo = seen().of("piezo");
    ASSERT_EQ(piezo.size(), 1u);
    ASSERT_EQ(piezo[0]->args.size(), 3u);
    EXPECT_EQ(piezo[0]->args[0].real(0), 1e16);
    EXPECT_EQ(piezo[0]->args[1].real(0), 300.0);
    EXPECT_EQ(piezo[0]->args[2].real(0), 1.0);
    // With the stand-in's P_NT = 1: the reference gauge factors and R0 of the chosen offset.
    EXPECT_TRUE(near_rel(d.G_par.real(0), 22.4564, 2e-6));
    EXPECT_TRUE(near_rel(d.G_per.real(0), -6.7715, 2e-5));
    EXPECT_TRUE(d.G_par.is_complex() && d.G_per.is_complex());
    EXPECT_TRUE(near_rel(d.R0.real(0), 100 * ((2 * c.c) / 5e-6 + 1 + 16.0 / 6) + 200, 1e-12));
  }
}

TEST_F(DesignParamsTest, EffectiveLengthOnlyForTheSweep) {
  EXPECT_TRUE(run(design_vector(), kOptDesign).Le.empty());
  EXPECT_EQ(run(design_vector(), kLinearitySweepDesign).Le.real(0), 10 * 1e-6);
  // Delta R is Rs 2n l / w up to rounding and exactly 0 at l = 0.
  const DesignParams d = run(design_vector(), kLinearitySweepDesign);
  EXPECT_EQ(delta_r(d, S(0.0)).real(0), 0.0);
  EXPECT_TRUE(near_rel(delta_r(d, d.Le).real(0), 400.0, 1e-12));
}

TEST_F(DesignParamsTest, NonScalarFactorRefusedByOptKeptBySweep) {
  seen().piezo_result = R({1.0, 2.0});
  const Matrix v = design_vector();
  EXPECT_EQ(error_of_run(&v, kOptDesign), "Expected a 1-by-1 result, got 1x2 (opt, line 43): P_NT");
  const DesignParams d = run(v, kLinearitySweepDesign);
  EXPECT_EQ(d.G_par.cols(), 2u);
  EXPECT_EQ(d.G_per.cols(), 2u);
}

TEST_F(DesignParamsTest, GuardsAndShortVectors) {
  EXPECT_EQ(error_of_run(nullptr, kOptDesign), "variable in undefined, line 14");
  EXPECT_EQ(error_of_run(nullptr, kLinearitySweepDesign), "variable in undefined, line 19");
  // opt never reads in(7), but both read in(8).
  const Matrix seven = R({15, 1, 5, 1000, 20, 100, 10});
  EXPECT_EQ(error_of_run(&seven, kOptDesign), "Index exceeds matrix dimensions.");
  EXPECT_EQ(error_of_run(&seven, kLinearitySweepDesign), "Index exceeds matrix dimensions.");
  EXPECT_EQ(seen().of("piezo").size(), 0u);  // nothing called before the vector is decoded
  const Matrix nine = R({15, 1, 5, 1000, 20, 100, 10, 27, 99});
  EXPECT_EQ(error_of_run(&nine, kOptDesign), "");
}

}  // namespace
}  // namespace psens::test
