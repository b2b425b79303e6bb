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
// function and argument over all terms, at the line of the first statement that needs it. The
// square's B equal to A needs no calls of its own; a B of its own is evaluated at lines 45/46.
TEST_F(StrainCalls, PanelLinearFieldCallsTheHyperbolicFunctionsFromTheirLines) {
  struct Case {
    const char* name;
    Matrix B;
    std::vector<int> cosh, tanh;
  };
  Matrix other_B = alpha_table();
  other_B.re()[0] *= 1.5;
  const std::vector<Case> cases = {
      {"B = A", alpha_table(), {35, 35, 46}, {35}},
      {"B of its own", other_B, {35, 35, 45, 46}, {35, 46}},
  };
  for (const Case& c : cases) {
    for (bool complex_version : {false, true}) {
      SCOPED_TRACE(std::string(c.name) +
                   (complex_version ? ", complex version" : ", real version"));
      std::vector<Matrix> in = panel_inputs();
      in[5] = c.B;
      if (complex_version) in[7] = complexified(in[7]);  // the last input alone selects it
      run("panel_linear_field", in);
      EXPECT_EQ(host.call_lines("cosh"), c.cosh);
      EXPECT_EQ(host.call_lines("sinh"), std::vector<int>({36, 46}));
      EXPECT_EQ(host.call_lines("tanh"), c.tanh);
      // The real version takes the runtime's cosine; only the complex one calls the host's.
      EXPECT_EQ(host.call_lines("cos"),
                complex_version ? std::vector<int>({34, 45}) : std::vector<int>{});
    }
  }
}

// The cosh calls carry every term's distinct argument: lambda_m y, zero on the centre line for
// every term and so evaluated once, the odd elements of A (B being the same), and mu_m x.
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
  ASSERT_EQ(g_cosh_args.size(), 3u);
  ASSERT_TRUE(g_cosh_args[0].is_scalar());
  EXPECT_EQ(g_cosh_args[0].real(0), 0.0);
  const Matrix alpha = alpha_table();
  for (std::size_t k : {1u, 2u}) {
    EXPECT_EQ(g_cosh_args[k].rows(), 1u);
    EXPECT_EQ(g_cosh_args[k].cols(), 26u);
  }
  // cosh(alpha_m) at line 35: the odd elements m = 1, 3, ..., 51.
  for (std::size_t j = 0; j < 26; ++j) {
    EXPECT_EQ(g_cosh_args[1].real(j), alpha.real(2 * j));
    const double m = static_cast<double>(2 * j + 1);
    EXPECT_EQ(g_cosh_args[2].real(j), ((m * std::numbers::pi) / 1e-3) * 0.1e-3);
  }
}

TEST_F(StrainCalls, MembraneFieldsCallSineAndCosineOnlyInTheComplexVersion) {
  for (bool complex_version : {false, true}) {
    SCOPED_TRACE(complex_version ? "complex version" : "real version");
    const Matrix w0 = complex_version ? C(1e-5, 0) : S(1e-5);
    run("panel_membrane_field", {S(0.1e-3), S(20e-6), S(1e-3), w0});
    // Each distinct argument once: pi y / a (= 2 pi y / a = 0) at 18, 2 pi x / a at 19 and
    // pi x / a at 20 (again at 21); the sine of pi x / a at 18, of pi y / a at 20.
    const std::vector<int> sin = {18, 20}, cos = {18, 19, 20}, none;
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
