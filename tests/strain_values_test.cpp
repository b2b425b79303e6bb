// Reference strains of the four strain plug-ins, each row run through the host twice: as given
// (the real version) and with every input given a zero imaginary part (the complex version),
// which must give the same values.
#include <ostream>
#include <string>
#include <vector>

#include "strain_support.hpp"

namespace psens::test {
namespace {

struct ValueCase {
  std::string label;
  std::string fn;
  std::vector<Matrix> in;
  std::vector<double> eps1, eps2;  // expected outputs, element by element
  int digits;                      // significant digits of the expected values
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.fn << " (" << c.label << ")"; }

// Whether the real version's outputs carry an imaginary part: the roots of a cubic and the powers
// of -1 are complex by nature; the membrane strain of a given deflection is not.
bool complex_outputs(const std::string& fn) { return fn != "panel_membrane_field"; }

std::vector<ValueCase> cases() {
  const Matrix AB = alpha_table(), zero = filled(0), one = filled(1);
  const double h = 20e-6, a = 1e-3;
  auto pl = [&](double q, double x, const Matrix& EF) {
    return std::vector<Matrix>{S(q), S(x), S(h), S(a), AB, AB, EF, EF};
  };
  return {
      {"disk_centre",
       "disk_membrane_field",
       {S(1e5), S(0), S(h), S(a)},
       {-3.11619e-4},
       {-3.11619e-4},
       6},
      {"disk_half",
       "disk_membrane_field",
       {S(1e5), S(0.5e-3), S(h), S(a)},
       {-1.96758e-5},
       {-3.42917e-4},
       6},
      {"disk_rim", "disk_membrane_field", {S(1e5), S(1e-3), S(h), S(a)}, {1.060049e-3}, {0}, 7},
      {"disk_small_load",
       "disk_membrane_field",
       {S(1e3), S(0), S(h), S(a)},
       {-5.76936e-6},
       {-5.76936e-6},
       6},
      {"disk_no_load", "disk_membrane_field", {S(0), S(0.5e-3), S(h), S(a)}, {0}, {0}, 7},
      {"panel_ss_centre",
       "panel_linear_field",
       pl(1e5, 0, zero),
       {-3.414993e-4},
       {-3.415036e-4},
       7},
      {"panel_ss_quarter",
       "panel_linear_field",
       pl(1e5, 0.25e-3, zero),
       {-2.874684e-4},
       {-2.440895e-4},
       7},
      {"panel_ss_quarter_neg",
       "panel_linear_field",
       pl(1e5, -0.25e-3, zero),
       {-2.874684e-4},
       {-2.440895e-4},
       7},
      {"panel_ss_edge", "panel_linear_field", pl(1e5, 0.5e-3, zero), {0}, {0}, 7},
      {"panel_moments_centre",
       "panel_linear_field",
       pl(1e5, 0, one),
       {-3.569330e-2},
       {-3.569330e-2},
       7},
      {"panel_moments_quarter",
       "panel_linear_field",
       pl(1e5, 0.25e-3, one),
       {-4.846745e-2},
       {-2.090506e-2},
       7},
      {"panel_moments_only",
       "panel_linear_field",
       pl(0, 0, one),
       {-3.535180e-2},
       {-3.535180e-2},
       7},
      {"panel_pressure_row",
       "panel_linear_field",
       {R({1e5, 2e5, 0}), S(0), S(h), S(a), AB, AB, zero, zero},
       {-3.414993e-4, -6.82999e-4, 0},
       {-3.415036e-4, -6.83007e-4, 0},
       6},
      {"membrane_centre",
       "panel_membrane_field",
       {S(0), S(h), S(a), S(1e-5)},
       {1.819736e-4},
       {1.819736e-4},
       7},
      {"membrane_quarter",
       "panel_membrane_field",
       {S(0.25e-3), S(h), S(a), S(1e-5)},
       {2.467401e-4},
       {1.286748e-4},
       7},
      {"membrane_quarter_neg",
       "panel_membrane_field",
       {S(-0.25e-3), S(h), S(a), S(1e-5)},
       {2.467401e-4},
       {1.286748e-4},
       7},
      {"membrane_other_h",
       "panel_membrane_field",
       {S(0.25e-3), S(5e-6), S(a), S(1e-5)},
       {2.467401e-4},
       {1.286748e-4},
       7},
      {"membrane_edge",
       "panel_membrane_field",
       {S(0.5e-3), S(h), S(a), S(1e-5)},
       {3.115066e-4},
       {0},
       7},
      {"membrane_flat", "panel_membrane_field", {S(0.25e-3), S(h), S(a), S(0)}, {0}, {0}, 7},
      {"tension_row",
       "panel_membrane_field_b",
       {R({0, 0.25e-3, 0.5e-3}), S(h), S(a), S(689500)},
       {-8.840104e-4, -6.653275e-4, 7.099496e-3},
       {-8.840104e-4, -4.624207e-4, 0},
       7},
      {"tension_quarter_neg",
       "panel_membrane_field_b",
       {S(-0.25e-3), S(h), S(a), S(689500)},
       {-6.653275e-4},
       {-4.624207e-4},
       7},
      {"tension_thin",
       "panel_membrane_field_b",
       {S(0), S(10e-6), S(a), S(689500)},
       {-2.314234e-3},
       {-2.314234e-3},
       7},
      // The caller's pressure is the series' pressure: twice the pressure, twice the strain.
      {"tension_double_pressure",
       "panel_membrane_field_b",
       {S(0), S(h), S(a), S(2 * 689500)},
       {-1.76802e-3},
       {-1.76802e-3},
       6},
      {"tension_no_load", "panel_membrane_field_b", {S(0.25e-3), S(h), S(a), S(0)}, {0}, {0}, 7},
  };
}

class StrainValues : public HostTest, public ::testing::WithParamInterface<ValueCase> {
 protected:
  void check(const std::vector<Matrix>& in, bool expect_complex) {
    const ValueCase& c = GetParam();
    const std::vector<Matrix> out = call(c.fn, 2, in);
    ASSERT_EQ(out.size(), 2u);
    const std::vector<double>* expected[] = {&c.eps1, &c.eps2};
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE("output " + std::to_string(k + 1));
      const Matrix& m = out[k];
      ASSERT_EQ(m.numel(), expected[k]->size());
      EXPECT_EQ(m.rows(), in.front().rows());  // the shape of the row input
      EXPECT_EQ(m.is_complex(), expect_complex);
      for (std::size_t e = 0; e < m.numel(); ++e) {
        const double want = (*expected[k])[e];
        EXPECT_TRUE(rounds_to(m.real(e), want, c.digits)) << "element " << e + 1;
        EXPECT_TRUE(rounds_to(m.imag(e), 0, c.digits)) << "element " << e + 1;
      }
    }
  }
};

TEST_P(StrainValues, RealVersion) { check(GetParam().in, complex_outputs(GetParam().fn)); }

TEST_P(StrainValues, ComplexVersionGivesTheSameValues) {
  std::vector<Matrix> in;
  for (const Matrix& m : GetParam().in) in.push_back(complexified(m));
  check(in, true);
}

INSTANTIATE_TEST_SUITE_P(Strain, StrainValues, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.label; });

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
