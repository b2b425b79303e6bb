// Which host functions the strain plug-ins call by name, from which lines, and how the real and
// the complex version differ in that; and that the chosen root does not depend on the order the
// root finder returns the roots in.
#include <string>
#include <vector>

#include "strain_support.hpp"

namespace psens::test {
namespace {

std::vector<int> repeat(const std::vector<int>& pass, int times) {
  std::vector<int> all;
  for (int k = 0; k < times; ++k) all.insert(all.end(), pass.begin(), pass.end());
  return all;
}

class StrainCalls : public HostTest {
 protected:
  void SetUp() override { host.set_counting(true); }
  void run(const std::string& fn, const std::vector<Matrix>& in) {
    host.reset_counts();
    call(fn, 2, in);
  }
  std::vector<Matrix> panel_inputs() const {
    return {S(1e5),        S(0.1e-3),     S(20e-6),  S(1e-3),
            alpha_table(), alpha_table(), filled(1), filled(1)};
  }
};

// In every pass of the 26-term loop, the calls of each sum statement at their own lines.
TEST_F(StrainCalls, PanelLinearFieldCallsTheHyperbolicFunctionsFromTheirLines) {
  const std::vector<int> cosh = {35, 35, 36, 37, 38, 38, 40, 41, 42, 43, 43, 45, 46, 46, 47, 48};
  const std::vector<int> sinh = {36, 38, 41, 43, 46, 48};
  const std::vector<int> tanh = {35, 38, 41, 43, 46, 48};
  const std::vector<int> cos = {34, 37, 40, 42, 45, 47};
  for (bool complex_version : {false, true}) {
    SCOPED_TRACE(complex_version ? "complex version" : "real version");
    std::vector<Matrix> in = panel_inputs();
    if (complex_version) in[7] = complexified(in[7]);  // the last input alone selects it
    run("panel_linear_field", in);
    EXPECT_EQ(host.call_lines("cosh"), repeat(cosh, 26));
    EXPECT_EQ(host.call_lines("sinh"), repeat(sinh, 26));
    EXPECT_EQ(host.call_lines("tanh"), repeat(tanh, 26));
    // The real version takes the runtime's cosine; only the complex one calls the host's.
    EXPECT_EQ(host.call_lines("cos"), complex_version ? repeat(cos, 26) : std::vector<int>{});
  }
}

TEST_F(StrainCalls, MembraneFieldsCallSineAndCosineOnlyInTheComplexVersion) {
  for (bool complex_version : {false, true}) {
    SCOPED_TRACE(complex_version ? "complex version" : "real version");
    const Matrix w0 = complex_version ? C(1e-5, 0) : S(1e-5);
    run("panel_membrane_field", {S(0.1e-3), S(20e-6), S(1e-3), w0});
    const std::vector<int> sin = {18, 20}, cos = {18, 19, 19, 20, 21, 21}, none;
    EXPECT_EQ(host.call_lines("sin"), complex_version ? sin : none);
    EXPECT_EQ(host.call_lines("cos"), complex_version ? cos : none);

    const Matrix q = complex_version ? C(689500, 0) : S(689500);
    run("panel_membrane_field_b", {S(0.1e-3), S(20e-6), S(1e-3), q});
    EXPECT_EQ(host.call_lines("cos"), complex_version ? repeat({29, 29, 30, 30}, 625) : none);
    EXPECT_EQ(host.call_count("sin"), 0);
  }
}

TEST_F(StrainCalls, DiskMembraneFieldSolvesOneCubicAtLine26) {
  for (const Matrix& q : {S(1e5), C(1e5, 0)}) {
    run("disk_membrane_field", {q, S(0.5e-3), S(20e-6), S(1e-3)});
    EXPECT_EQ(host.call_lines("roots"), std::vector<int>{26});
  }
}

// The real root comes back first, second or third; the strains are the same to the last bit.
TEST_F(StrainCalls, DiskMembraneFieldDoesNotDependOnTheRootOrder) {
  const std::vector<Matrix> in = {S(1e5), S(0.5e-3), S(20e-6), S(1e-3)};
  const std::vector<Matrix> reference = call("disk_membrane_field", 2, in);
  for (host::Builtin roots : kRotatedRoots) {
    host.add_builtin("roots", roots, host::Group::Builtins, "roots, rotated");
    const std::vector<Matrix> out = call("disk_membrane_field", 2, in);
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(identical(out[k], reference[k])) << "output " << k + 1;
  }
}

}  // namespace
}  // namespace psens::test
