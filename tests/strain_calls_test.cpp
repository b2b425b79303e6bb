// Which host functions the strain plug-ins call by name, from which lines, and how the real and
// the complex version differ in that; and that the chosen root does not depend on the order the
// root finder returns the roots in.
#include <numbers>
#include <string>
#include <vector>

#include "strain_support.hpp"

namespace psens::test {
namespace {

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

// Each distinct elementary value of the 26-term series is evaluated once: one call by name per
// function and argument over all terms, at the line of the first statement that needs it, each
// with the 26 terms' arguments side by side.
TEST_F(StrainCalls, PanelLinearFieldCallsTheHyperbolicFunctionsFromTheirLines) {
  const std::vector<int> cosh = {35, 35, 45, 46}, sinh = {36, 46}, tanh = {35, 46}, cos = {34, 45};
  for (bool complex_version : {false, true}) {
    SCOPED_TRACE(complex_version ? "complex version" : "real version");
    std::vector<Matrix> in = panel_inputs();
    if (complex_version) in[7] = complexified(in[7]);  // the last input alone selects it
    run("panel_linear_field", in);
    EXPECT_EQ(host.call_lines("cosh"), cosh);
    EXPECT_EQ(host.call_lines("sinh"), sinh);
    EXPECT_EQ(host.call_lines("tanh"), tanh);
    // The real version takes the runtime's cosine; only the complex one calls the host's.
    EXPECT_EQ(host.call_lines("cos"), complex_version ? cos : std::vector<int>{});
  }
}

// The four cosh calls carry every term's argument: lambda_m y (zero on the centre line), the odd
// elements of A and of B, and mu_m x.
std::vector<Matrix> g_cosh_args;
void recording_cosh(host::Host&, int, Matrix out[], int, const Matrix* const in[]) {
  g_cosh_args.push_back(*in[0]);
  Matrix r = *in[0];
  for (std::size_t k = 0; k < r.numel(); ++k) r.re()[k] = std::cosh(r.re()[k]);
  out[0] = r;
}

TEST_F(StrainCalls, PanelLinearFieldEvaluatesEachTermsArgumentsInOneCall) {
  g_cosh_args.clear();
  host.add_builtin("cosh", recording_cosh, host::Group::Builtins, "cosh, recording");
  run("panel_linear_field", panel_inputs());
  ASSERT_EQ(g_cosh_args.size(), 4u);
  const Matrix alpha = alpha_table();
  for (const Matrix& arg : g_cosh_args) {
    EXPECT_EQ(arg.rows(), 1u);
    EXPECT_EQ(arg.cols(), 26u);
  }
  // cosh(alpha_m) at line 35 and cosh(beta_m) at 45: the odd elements m = 1, 3, ..., 51.
  for (std::size_t j = 0; j < 26; ++j) {
    EXPECT_EQ(g_cosh_args[1].real(j), alpha.real(2 * j));
    EXPECT_EQ(g_cosh_args[2].real(j), alpha.real(2 * j));
    EXPECT_EQ(g_cosh_args[0].real(j), 0.0);
    const double m = static_cast<double>(2 * j + 1);
    EXPECT_EQ(g_cosh_args[3].real(j), ((m * std::numbers::pi) / 1e-3) * 0.1e-3);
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
    // once for the 25 arguments along x, once for the 25 across, in the first pass
    EXPECT_EQ(host.call_lines("cos"), complex_version ? std::vector<int>({29, 29}) : none);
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
