// The strain plug-ins' values beyond the reference table (tests/reference_values_test.cpp).

#include "strain_support.hpp"

namespace psens::test {
namespace {

// Only the odd entries of the series tables are read.
TEST_F(HostTest, PanelLinearFieldIgnoresTheEvenTableEntries) {
  const Matrix AB = alpha_table(), one = filled(1);
  Matrix AB2 = AB, odd_only = one;
  for (std::size_t k = 1; k < 52; k += 2) {
    AB2.re()[k] = 1e3 * k;
    odd_only.re()[k] = -7.0;
  }
  const auto base =
      call("panel_linear_field", 2, {S(1e5), S(0.2e-3), S(20e-6), S(1e-3), AB, AB, one, one});
  const auto changed = call("panel_linear_field", 2,
                            {S(1e5), S(0.2e-3), S(20e-6), S(1e-3), AB2, AB2, odd_only, odd_only});
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(changed[k].real(0), base[k].real(0));
    EXPECT_EQ(changed[k].imag(0), base[k].imag(0));
  }
}

}  // namespace
}  // namespace psens::test
