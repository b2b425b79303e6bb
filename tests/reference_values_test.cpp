// Every row of the shared reference table, run through the host twice: as given, and with every
// input given a zero imaginary part (the complex version), which must give the same values.
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reference.hpp"
#include "strain_support.hpp"

namespace psens::test {
namespace {

// Whether the real version's outputs carry an imaginary part: the roots of a cubic and the powers
// of -1 are complex by nature; the membrane strain of a given deflection and the small-deflection
// strain of the disk are not.
std::optional<bool> complex_outputs(const std::string& fn) {
  static const std::map<std::string, bool> known = {{"disk_linear_field", false},
                                                    {"disk_membrane_field", true},
                                                    {"panel_linear_field", true},
                                                    {"panel_membrane_field", false},
                                                    {"panel_membrane_field_b", true}};
  auto it = known.find(fn);
  return it == known.end() ? std::nullopt : std::optional<bool>(it->second);
}

class ReferenceValues : public HostTest, public ::testing::WithParamInterface<ReferenceRow> {
 protected:
  std::vector<Matrix> check(const std::vector<Matrix>& in, std::optional<bool> expect_complex) {
    const ReferenceRow& r = GetParam();
    const int n = static_cast<int>(r.expected.size());
    const std::vector<Matrix> out = call(r.function, n, in);
    EXPECT_EQ(out.size(), r.expected.size());
    for (std::size_t k = 0; k < std::min(out.size(), r.expected.size()); ++k) {
      SCOPED_TRACE("output " + std::to_string(k + 1));
      EXPECT_TRUE(meets(out[k], r.expected[k], r.tolerance, r.floor));
      if (expect_complex) {
        EXPECT_EQ(out[k].is_complex(), *expect_complex);
      }
    }
    return out;
  }
};

TEST_P(ReferenceValues, AsGiven) {
  const ReferenceRow& r = GetParam();
  bool complex_input = false;
  for (const Matrix& m : r.in) complex_input = complex_input || m.is_complex();
  check(r.in, complex_input ? std::optional<bool>(true) : complex_outputs(r.function));
}

TEST_P(ReferenceValues, ComplexVersionGivesTheSameValues) {
  const ReferenceRow& r = GetParam();
  std::vector<Matrix> in;
  for (const Matrix& m : r.in) in.push_back(complexified(m));
  const std::vector<Matrix> complex_out = check(in, true);
  // Beyond the table's digits: the two versions agree to rounding.
  const std::vector<Matrix> real_out = call(r.function, static_cast<int>(r.expected.size()), r.in);
  for (std::size_t k = 0; k < std::min(complex_out.size(), real_out.size()); ++k)
    EXPECT_TRUE(meets(complex_out[k], real_out[k], 1e-12, r.floor)) << "output " << k + 1;
}

std::string name_of(const ::testing::TestParamInfo<ReferenceRow>& info) {
  std::string name = info.param.function + "_";
  for (const char c : info.param.label)
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, ReferenceValues, ::testing::ValuesIn(reference_rows()), name_of);

}  // namespace
}  // namespace psens::test
