// Small-deflection strain of the clamped circular diaphragm.
#include <cmath>

#include "support.hpp"

namespace psens {
namespace {

using test::C;
using test::R;
using test::S;

class DiskLinearField : public test::HostTest {};

TEST_F(DiskLinearField, SurfaceStrainsAlongARadius) {
  struct Case {
    double q, r, h, a, eps_r, eps_t;
  };
  const double a = 1e-3, h = 20e-6;
  const Case cases[] = {
      {1e5, 0, h, a, -5.794375e-4, -5.794375e-4},
      {1e5, 1e-3, h, a, 1.158875e-3, 0.0},
      {1e5, 0.5e-3, h, a, -1.44859375e-4, -4.34578125e-4},
      {1e5, a / std::sqrt(3.0), h, a, 0.0, -3.86291667e-4},
      {0, 0.3e-3, h, a, 0.0, 0.0},
      {-1e5, 0, h, a, 5.794375e-4, 5.794375e-4},
  };
  for (const auto& c : cases) {
    const auto out = call("disk_linear_field", 2, {S(c.q), S(c.r), S(c.h), S(c.a)});
    EXPECT_FALSE(out[0].is_complex());
    EXPECT_NEAR(out[0].real(0), c.eps_r, 1e-15) << "r = " << c.r;
    EXPECT_NEAR(out[1].real(0), c.eps_t, 1e-12) << "r = " << c.r;
    if (c.eps_r != 0.0) {
      EXPECT_TRUE(test::near_rel(out[0].real(0), c.eps_r, 1e-9));
    }
  }
}

TEST_F(DiskLinearField, ARowOfPressuresGivesRowsProportionalToPressure) {
  const auto out = call("disk_linear_field", 2, {R({1e5, 2e5, -5e4}), S(0), S(20e-6), S(1e-3)});
  ASSERT_EQ(out[0].cols(), 3u);
  ASSERT_EQ(out[1].cols(), 3u);
  EXPECT_TRUE(test::near_rel(out[0].real(1), 2 * out[0].real(0), 1e-15));
  EXPECT_TRUE(test::near_rel(out[1].real(2), -0.5 * out[1].real(0), 1e-15));
}

TEST_F(DiskLinearField, AnyComplexInputRunsTheComplexVersion) {
  for (int k = 0; k < 4; ++k) {
    std::vector<Matrix> in = {S(1e5), S(0.5e-3), S(20e-6), S(1e-3)};
    in[static_cast<std::size_t>(k)] = C(in[static_cast<std::size_t>(k)].real(0), 0.0);
    const auto out = call("disk_linear_field", 2, in);
    ASSERT_TRUE(out[0].is_complex() && out[1].is_complex()) << "input " << k;
    EXPECT_NEAR(out[0].real(0), -1.44859375e-4, 1e-15);
    EXPECT_EQ(out[0].imag(0), 0.0);
  }
  const auto z = call("disk_linear_field", 1, {C(1e5, 1e5), S(0), S(20e-6), S(1e-3)});
  EXPECT_NEAR(z[0].imag(0), -5.794375e-4, 1e-15);
}

TEST_F(DiskLinearField, GuardsNameTheFirstUndefinedRead) {
  const char* by_count[] = {"variable q undefined, line 18", "variable a undefined, line 18",
                            "variable a undefined, line 18", "variable a undefined, line 18", ""};
  for (int n = 0; n <= 4; ++n) {
    std::vector<Matrix> in(static_cast<std::size_t>(n), S(1));
    EXPECT_EQ(error_of("disk_linear_field", 2, in), by_count[n]) << n << " inputs";
  }
}

TEST_F(DiskLinearField, ZeroSizesGiveIEEEValuesAndBadShapesRaise) {
  const auto zero_h = call("disk_linear_field", 1, {S(1e5), S(0), S(0), S(1e-3)});
  EXPECT_TRUE(std::isinf(zero_h[0].real(0)));
  const auto zero_a = call("disk_linear_field", 1, {S(1e5), S(0), S(20e-6), S(0)});
  EXPECT_TRUE(std::isnan(zero_a[0].real(0)));
  EXPECT_FALSE(error_of("disk_linear_field", 1, {S(1e5), R({0, 1}), S(20e-6), S(1e-3)}).empty());
  EXPECT_FALSE(error_of("disk_linear_field", 1, {R({1, 2}), S(0), R({1, 2}), S(1e-3)}).empty());
}

}  // namespace
}  // namespace psens
