// Small-deflection strain of the clamped circular diaphragm.
#include <cmath>

#include "reference.hpp"
#include "support.hpp"

namespace psens {
namespace {

using test::C;
using test::R;
using test::S;

class DiskLinearField : public test::HostTest {};

// The values along a radius are rows of the shared reference table (reference_values_test).

TEST_F(DiskLinearField, ARowOfPressuresGivesRowsProportionalToPressure) {
  const auto out = call("disk_linear_field", 2, {R({1e5, 2e5, -5e4}), S(0), S(20e-6), S(1e-3)});
  ASSERT_EQ(out[0].cols(), 3u);
  ASSERT_EQ(out[1].cols(), 3u);
  EXPECT_TRUE(test::near_rel(out[0].real(1), 2 * out[0].real(0), 1e-15));
  EXPECT_TRUE(test::near_rel(out[1].real(2), -0.5 * out[1].real(0), 1e-15));
}

TEST_F(DiskLinearField, AnyComplexInputRunsTheComplexVersion) {
  const double half = test::reference_row("disk_linear_field", "half").expected.at(0).real(0);
  const double centre = test::reference_row("disk_linear_field", "centre").expected.at(0).real(0);
  for (int k = 0; k < 4; ++k) {
    std::vector<Matrix> in = {S(1e5), S(0.5e-3), S(20e-6), S(1e-3)};
    in[static_cast<std::size_t>(k)] = C(in[static_cast<std::size_t>(k)].real(0), 0.0);
    const auto out = call("disk_linear_field", 2, in);
    ASSERT_TRUE(out[0].is_complex() && out[1].is_complex()) << "input " << k;
    EXPECT_NEAR(out[0].real(0), half, 1e-15);
    EXPECT_EQ(out[0].imag(0), 0.0);
  }
  const auto z = call("disk_linear_field", 1, {C(1e5, 1e5), S(0), S(20e-6), S(1e-3)});
  EXPECT_NEAR(z[0].imag(0), centre, 1e-15);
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
