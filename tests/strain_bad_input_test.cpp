// Zero, non-finite and short inputs of the strain plug-ins: either the values of IEEE arithmetic
// in the outputs or a clear error, never a crash or a hang.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "strain_support.hpp"

namespace psens::test {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct BadCase {
  std::string label, fn;
  std::vector<Matrix> in;
  std::string message;  // "" when the call succeeds with a non-finite first output
};

TEST_F(HostTest, StrainFunctionsMeetBadInputWithIeeeValuesOrAClearError) {
  const Matrix AB = alpha_table(), one = filled(1), short_row = filled(1, 50);
  const std::string roots_refuses = "roots: input must not contain NaN or Inf.";
  const std::string index = "Index exceeds matrix dimensions.";
  auto pl = [&](double q, double x, double h, double a) {
    return std::vector<Matrix>{S(q), S(x), S(h), S(a), AB, AB, one, one};
  };
  const BadCase cases[] = {
      // h = 0 makes the cubic's leading coefficient infinite, which the root finder refuses.
      {"disk h = 0", "disk_membrane_field", {S(1e5), S(0), S(0), S(1e-3)}, roots_refuses},
      {"disk q = NaN", "disk_membrane_field", {S(kNaN), S(0), S(20e-6), S(1e-3)}, roots_refuses},
      {"disk a = 0", "disk_membrane_field", {S(1e5), S(0), S(20e-6), S(0)}, ""},
      {"disk r = NaN", "disk_membrane_field", {S(1e5), S(kNaN), S(20e-6), S(1e-3)}, ""},
      // An imaginary pressure leaves every root with a square of negative real part.
      {"disk imaginary q",
       "disk_membrane_field",
       {C(0, 1e5), S(0), S(20e-6), S(1e-3)},
       "disk_membrane_field: the load-deflection cubic has no admissible root."},
      {"panel h = 0", "panel_linear_field", pl(1e5, 0, 0, 1e-3), ""},
      {"panel a = 0", "panel_linear_field", pl(1e5, 0, 20e-6, 0), ""},
      {"panel q = Inf", "panel_linear_field", pl(kInf, 0, 20e-6, 1e-3), ""},
      {"panel x = NaN", "panel_linear_field", pl(1e5, kNaN, 20e-6, 1e-3), ""},
      {"panel short A",
       "panel_linear_field",
       {S(1e5), S(0), S(20e-6), S(1e-3), short_row, AB, one, one},
       index},
      {"panel short B",
       "panel_linear_field",
       {S(1e5), S(0), S(20e-6), S(1e-3), AB, short_row, one, one},
       index},
      {"panel short E",
       "panel_linear_field",
       {S(1e5), S(0), S(20e-6), S(1e-3), AB, AB, short_row, one},
       index},
      {"panel short F",
       "panel_linear_field",
       {S(1e5), S(0), S(20e-6), S(1e-3), AB, AB, one, short_row},
       index},
      {"membrane a = 0", "panel_membrane_field", {S(0.1e-3), S(20e-6), S(0), S(1e-5)}, ""},
      {"membrane w0 = NaN", "panel_membrane_field", {S(0.1e-3), S(20e-6), S(1e-3), S(kNaN)}, ""},
      {"tension h = 0", "panel_membrane_field_b", {S(0), S(0), S(1e-3), S(689500)}, ""},
      {"tension a = 0", "panel_membrane_field_b", {S(0), S(20e-6), S(0), S(689500)}, ""},
      {"tension q = Inf", "panel_membrane_field_b", {S(0), S(20e-6), S(1e-3), S(kInf)}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string message;
    std::vector<Matrix> out;
    try {
      out = call(c.fn, 2, c.in);
    } catch (const host::Error& e) {
      message = e.message;
    }
    EXPECT_EQ(message, c.message);
    if (c.message.empty() && !out.empty()) {
      EXPECT_FALSE(std::isfinite(out[0].real(0)));
    }
  }
}

// Tables of exactly 51 entries are long enough: the last term read is m = 51.
TEST_F(HostTest, PanelLinearFieldNeedsOnlyFiftyOneTableEntries) {
  const Matrix AB = alpha_table();
  Matrix AB51 = AB;
  AB51.resize_linear(1, 51);
  const auto full = call("panel_linear_field", 2,
                         {S(1e5), S(0), S(20e-6), S(1e-3), AB, AB, filled(1), filled(1)});
  const auto cut =
      call("panel_linear_field", 2,
           {S(1e5), S(0), S(20e-6), S(1e-3), AB51, AB51, filled(1, 51), filled(1, 51)});
  EXPECT_TRUE(identical(cut[0], full[0]));
}

}  // namespace
}  // namespace psens::test
