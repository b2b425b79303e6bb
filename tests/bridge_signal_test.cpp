// bridge_signal: the bridge output for the four diaphragm and theory choices, through the host,
// with the strain functions reached by name.
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "reference.hpp"
#include "sensor/panel_deflection.hpp"
#include "support.hpp"

namespace psens::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One set of the ten arguments, by name, with the documented sensor as the default.
struct Args {
  double choice = 1, q = 1e5, a = 2e-3, h = 20e-6, RL = 100e-6, R_l = 400, R0 = 646.67, V_s = 5000;
  Matrix G_par = S(22.4564), G_per = S(-6.7715);

  std::vector<Matrix> list(std::size_t count = 10) const {
    std::vector<Matrix> v = {S(choice), S(q),  S(a),   S(h),  S(RL),
                             S(R_l),    S(R0), S(V_s), G_par, G_per};
    v.resize(count);
    return v;
  }
};

// The mean relative change behind an output: Vout = V_s dR R_l / (2 (R_l + R0) + R_l dR).
double dR_of(double Vout, const Args& g) {
  return 2 * (g.R_l + g.R0) * Vout / (g.R_l * (g.V_s - Vout));
}

class BridgeTest : public HostTest {
 protected:
  Matrix vout(const Args& g) { return call("bridge_signal", 1, g.list())[0]; }
  double real_vout(const Args& g) {
    const Matrix v = vout(g);
    EXPECT_TRUE(v.is_scalar());
    return v.real(0);
  }
};

TEST_F(BridgeTest, CircularSmallDeflectionValues) {
  const ReferenceRow short_r = reference_row("bridge_signal", "circular, 100 um");
  const ReferenceRow long_r = reference_row("bridge_signal", "circular, 200 um");
  Args g;
  double v = real_vout(g);
  EXPECT_TRUE(meets(Matrix::scalar(v), short_r.expected.at(0), short_r.tolerance, 0));
  EXPECT_TRUE(near_rel(dR_of(v, g), 0.0225466, 5e-6));
  g.RL = 200e-6;
  g.R_l = 800;
  v = real_vout(g);
  EXPECT_TRUE(meets(Matrix::scalar(v), long_r.expected.at(0), long_r.tolerance, 0));
  EXPECT_TRUE(near_rel(dR_of(v, g), 0.0193120, 5e-6));
}

// Only the ratio of R_l to R0 counts; V_s scales the output; the gauge factors enter dR linearly.
TEST_F(BridgeTest, RatioAndLinearity) {
  for (double choice : {1.0, 2.0, 3.0, 4.0}) {
    SCOPED_TRACE(testing::Message() << "choice " << choice);
    Args g;
    g.choice = choice;
    g.a = choice >= 3 ? 1e-3 : 2e-3;
    const double base = real_vout(g);

    Args scaled = g;
    scaled.R_l *= 3.5;
    scaled.R0 *= 3.5;
    EXPECT_TRUE(near_rel(real_vout(scaled), base, 1e-13));

    Args supply = g;
    supply.V_s *= -2.5;
    EXPECT_TRUE(near_rel(real_vout(supply), -2.5 * base, 1e-13));

    // dR(G_par, G_per) = G_par dR(1, 0) + G_per dR(0, 1)
    Args par = g, per = g;
    par.G_per = S(0);
    par.G_par = S(1);
    per.G_par = S(0);
    per.G_per = S(1);
    const double d_par = dR_of(real_vout(par), g), d_per = dR_of(real_vout(per), g);
    EXPECT_TRUE(near_rel(dR_of(base, g), 22.4564 * d_par - 6.7715 * d_per, 1e-10));

    Args none = g;
    none.G_par = S(0);
    none.G_per = S(0);
    EXPECT_EQ(real_vout(none), 0.0);
  }
}

// Complex gauge factors run the complex version: with zero imaginary parts the value is the real
// one and its imaginary part 0; otherwise the imaginary parts follow the same linear formula.
TEST_F(BridgeTest, ComplexGaugeFactors) {
  for (double choice : {1.0, 3.0}) {
    SCOPED_TRACE(testing::Message() << "choice " << choice);
    Args g;
    g.choice = choice;
    const double real = real_vout(g);
    Args c = g;
    c.G_par = C(22.4564, 0);
    c.G_per = C(-6.7715, 0);
    const Matrix v = vout(c);
    ASSERT_TRUE(v.is_complex());
    EXPECT_TRUE(near_rel(v.real(0), real, 1e-13));
    EXPECT_EQ(v.imag(0), 0.0);

    // G = (1 + 2i) G_real multiplies dR by (1 + 2i).
    c.G_par = C(22.4564, 2 * 22.4564);
    c.G_per = C(-6.7715, 2 * -6.7715);
    const cplx w = vout(c).at(0);
    const double dR = dR_of(real, g), R = g.R_l + g.R0;
    const cplx dRc = cplx(1, 2) * dR;
    const cplx expected = g.R_l * dRc / (2 * R + g.R_l * dRc) * g.V_s;
    EXPECT_TRUE(near_rel(w.real(), expected.real(), 1e-12));
    EXPECT_TRUE(near_rel(w.imag(), expected.imag(), 1e-12));
  }
}

// RL = 0 samples the edge point 40 times and gives exactly 0; so does a zero pressure for the
// circular diaphragm. The square one keeps only the tiny residue of the series start values.
TEST_F(BridgeTest, ZeroLengthAndZeroPressure) {
  const char* sampled[] = {"disk_linear_field", "disk_membrane_field", "panel_linear_field",
                           "panel_linear_field"};
  for (int choice = 1; choice <= 4; ++choice) {
    SCOPED_TRACE(testing::Message() << "choice " << choice);
    Args g;
    g.choice = choice;
    g.RL = 0;
    host.reset_counts();
    host.set_counting(true);
    const Matrix v = vout(g);
    ASSERT_TRUE(v.is_scalar());
    EXPECT_EQ(v.real(0), 0.0);
    EXPECT_EQ(v.imag(0), 0.0);
    EXPECT_EQ(host.call_count(sampled[choice - 1]), 40);
    if (choice == 4) {
      EXPECT_EQ(host.call_count("panel_membrane_field"), 40);
    }
  }
  Args g;
  g.q = 0;
  EXPECT_EQ(real_vout(g), 0.0);
  g.choice = 2;
  EXPECT_EQ(real_vout(g), 0.0);
  // The square diaphragm keeps only the residue of the series start values.
  g.choice = 4;
  g.a = 1e-3;
  const double zero = std::abs(vout(g).at(0));
  g.q = 1e5;
  EXPECT_LT(zero, 1e-7 * std::abs(vout(g).at(0)));
}

// Which callee, how often, at which line.
TEST_F(BridgeTest, CallsByNameAndLines) {
  struct Expect {
    int choice;
    std::vector<std::pair<const char*, int>> callees;  // name, line of all its calls
    std::vector<const char*> absent;
  };
  const Expect cases[] = {
      {1, {{"disk_linear_field", 71}}, {"disk_membrane_field", "panel_linear_field", "roots"}},
      {2, {{"disk_membrane_field", 73}}, {"disk_linear_field", "panel_linear_field", "cosh"}},
      {3, {{"panel_linear_field", 77}}, {"roots", "panel_membrane_field", "disk_linear_field"}},
      {4, {{"panel_linear_field", 79}, {"panel_membrane_field", 80}}, {"disk_linear_field"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "choice " << c.choice);
    Args g;
    g.choice = c.choice;
    g.a = 1e-3;
    host.reset_counts();
    host.set_counting(true);
    vout(g);
    for (const auto& [name, line] : c.callees)
      EXPECT_EQ(host.call_lines(name), std::vector<int>(40, line)) << name;
    for (const char* name : c.absent) EXPECT_EQ(host.call_count(name), 0) << name;
    if (c.choice == 4) {
      EXPECT_EQ(host.call_lines("roots"), std::vector<int>({21}));
    }
    if (c.choice >= 3) {
      // The preparation comes first: cosh and tanh of all of A at 49, then of all of B at 55,
      // once each. Then the strain function's own calls, once per sample.
      const std::vector<int>&cosh_lines = host.call_lines("cosh"),
            &tanh_lines = host.call_lines("tanh");
      // (the square's B is A: the strain function evaluates cosh and tanh of it once)
      ASSERT_EQ(cosh_lines.size(), 2u + 40 * 3);
      ASSERT_EQ(tanh_lines.size(), 2u + 40 * 1);
      EXPECT_EQ(std::vector<int>(cosh_lines.begin(), cosh_lines.begin() + 2),
                (std::vector<int>{49, 55}));
      EXPECT_EQ(std::vector<int>(tanh_lines.begin(), tanh_lines.begin() + 2),
                (std::vector<int>{49, 55}));
      for (std::size_t k = 2; k < cosh_lines.size(); ++k) EXPECT_LT(cosh_lines[k], 49) << k;
    }
  }
}

// At a low pressure the large-deflection theories reduce to the small-deflection ones.
TEST_F(BridgeTest, LargeDeflectionMeetsSmallAtLowPressure) {
  for (double a : {1e-3, 2e-3}) {
    SCOPED_TRACE(testing::Message() << "a = " << a);
    Args g;
    g.q = 10;
    g.a = a;
    g.RL = 200e-6;
    g.choice = 1;
    const double disk_small = real_vout(g);
    g.choice = 2;
    const double disk_large = real_vout(g);
    g.choice = 3;
    const double panel_small = real_vout(g);
    g.choice = 4;
    const Matrix panel_large = vout(g);
    ASSERT_NE(disk_small, 0.0);
    ASSERT_NE(panel_small, 0.0);
    EXPECT_TRUE(near_rel(disk_large, disk_small, 1e-4));
    EXPECT_TRUE(near_rel(panel_large.real(0), panel_small, 1e-4));
    EXPECT_EQ(panel_large.imag(0), 0.0);
  }
  // At a high pressure the membrane stiffening shows: less output than by linear theory.
  Args g;
  g.q = 1e6;
  g.a = 1e-3;
  g.h = 5e-6;
  g.choice = 3;
  const double small = real_vout(g);
  g.choice = 4;
  EXPECT_LT(std::fabs(vout(g).real(0)), 0.9 * std::fabs(small));
}

// The first failing guard of the call, for every input count and every choice.
TEST_F(BridgeTest, GuardsInReadOrder) {
  const std::string q15 = "variable q undefined, line 15", h17 = "variable h undefined, line 17",
                    a49 = "variable a undefined, line 49", RL63 = "variable RL undefined, line 63",
                    Gpar = "variable G_par undefined, line 84",
                    Gper = "variable G_per undefined, line 84",
                    bad_choice = "bridge_signal: choice must be 1, 2, 3 or 4.";
  struct Row {
    std::size_t count;
    std::string by_choice[5];  // choices 1, 2, 3, 4 and 5
  };
  const Row rows[] = {
      {0, {q15, q15, q15, q15, q15}},
      {1, {q15, q15, q15, q15, q15}},
      {2, {RL63, RL63, a49, h17, RL63}},
      {3, {RL63, RL63, RL63, h17, RL63}},
      {4, {RL63, RL63, RL63, RL63, RL63}},
      {5, {Gpar, Gpar, Gpar, Gpar, bad_choice}},
      {6, {Gpar, Gpar, Gpar, Gpar, bad_choice}},
      {7, {Gpar, Gpar, Gpar, Gpar, bad_choice}},
      {8, {Gpar, Gpar, Gpar, Gpar, bad_choice}},
      {9, {Gper, Gper, Gper, Gper, bad_choice}},
      {10, {"", "", "", "", bad_choice}},
  };
  for (const auto& row : rows)
    for (int choice = 1; choice <= 5; ++choice) {
      SCOPED_TRACE(testing::Message() << row.count << " inputs, choice " << choice);
      Args g;
      g.choice = choice;
      g.a = 1e-3;
      // With no input at all the choice is not passed either.
      EXPECT_EQ(error_of("bridge_signal", 1, g.list(row.count)), row.by_choice[choice - 1]);
    }
  Args g;
  std::vector<Matrix> eleven = g.list();
  eleven.push_back(S(0));
  EXPECT_EQ(error_of("bridge_signal", 1, eleven), "Too many input arguments.");
  EXPECT_EQ(error_of("bridge_signal", 2, eleven), "Too many input arguments.");
  EXPECT_EQ(error_of("bridge_signal", 2, g.list()), "Too many output arguments.");
  EXPECT_EQ(error_of("bridge_signal", 0, g.list()), "");
}

// A choice other than 1 to 4 fails at the first sample of the square-plate branch, after every
// earlier step has run, and whatever form it takes.
TEST_F(BridgeTest, UnknownChoiceIsRefused) {
  for (double choice : {0.0, 5.0, -1.0, 3.5, kNaN, kInf}) {
    SCOPED_TRACE(testing::Message() << "choice " << choice);
    Args g;
    g.choice = choice;
    host.reset_counts();
    host.set_counting(true);
    EXPECT_EQ(error_of("bridge_signal", 1, g.list()),
              "bridge_signal: choice must be 1, 2, 3 or 4.");
    EXPECT_EQ(host.call_count("panel_linear_field"), 0);
    EXPECT_EQ(host.call_count("cosh"), 0);
  }
  std::vector<Matrix> in = Args().list();
  in[0] = C(4, 1);  // 4 + 1i is not 4
  EXPECT_EQ(error_of("bridge_signal", 1, in), "bridge_signal: choice must be 1, 2, 3 or 4.");
  in[0] = R({1, 2});  // not every element is 1
  EXPECT_EQ(error_of("bridge_signal", 1, in), "bridge_signal: choice must be 1, 2, 3 or 4.");
}

// Bad values end in a clear error or in the IEEE value the arithmetic gives; never a crash or a
// hang.
TEST_F(BridgeTest, BadValues) {
  struct Bad {
    int choice;
    double Args::*field;
    double value;
    const char* error;  // nullptr: a non-finite output
  };
  const Bad cases[] = {
      {1, &Args::q, kNaN, nullptr},
      {1, &Args::h, 0, nullptr},
      {1, &Args::a, 0, nullptr},
      {1, &Args::RL, kInf, nullptr},
      {1, &Args::R_l, kNaN, nullptr},
      {2, &Args::q, kNaN, "roots: input must not contain NaN or Inf."},
      {3, &Args::q, kNaN, nullptr},
      {3, &Args::h, 0, nullptr},
      {4, &Args::q, kNaN, "roots: input must not contain NaN or Inf."},
      {4, &Args::q, kInf, "roots: input must not contain NaN or Inf."},
      {4, &Args::h, 0, "Index exceeds matrix dimensions."},
  };
  for (const auto& b : cases) {
    Args g;
    g.choice = b.choice;
    g.*(b.field) = b.value;
    SCOPED_TRACE(testing::Message() << "choice " << b.choice << ", value " << b.value);
    if (b.error != nullptr) {
      EXPECT_EQ(error_of("bridge_signal", 1, g.list()), b.error);
    } else {
      ASSERT_EQ(error_of("bridge_signal", 1, g.list()), "");
      const Matrix v = vout(g);
      ASSERT_TRUE(v.is_scalar());
      EXPECT_FALSE(std::isfinite(v.real(0))) << v.real(0);
    }
  }
}

// A stand-in strain function records what it is given and answers a constant strain, so that the
// sampling and the bridge formula can be checked by themselves.
std::vector<Matrix> g_positions, g_deflections;
Matrix g_strain_par, g_strain_per;

void record_disk(host::Host&, int, Matrix out[], int, const Matrix* const in[]) {
  g_positions.push_back(*in[1]);
  out[0] = g_strain_par;
  out[1] = g_strain_per;
}

void record_membrane(host::Host&, int, Matrix out[], int, const Matrix* const in[]) {
  g_deflections.push_back(*in[3]);
  out[0] = S(0);
  out[1] = S(0);
}

class BridgeSpyTest : public BridgeTest {
 protected:
  void SetUp() override {
    g_positions.clear();
    g_deflections.clear();
  }
};

TEST_F(BridgeSpyTest, SamplesAndAverage) {
  host.add_builtin("disk_linear_field", record_disk, host::Group::Strain, "");
  Args g;
  g.G_par = S(3);
  g.G_per = S(-2);
  for (auto [par, per, dR] : {std::tuple{1.0, 0.0, 3.0}, {0.0, 1.0, -2.0}, {0.5, 0.25, 1.0}}) {
    g_positions.clear();
    g_strain_par = S(par);
    g_strain_per = S(per);
    const double v = real_vout(g);
    const double R = g.R_l + g.R0;
    EXPECT_TRUE(near_rel(v, g.V_s * g.R_l * dR / (2 * R + g.R_l * dR), 1e-13));
    ASSERT_EQ(g_positions.size(), 40u);
    for (int i = 1; i <= 40; ++i)
      EXPECT_EQ(g_positions[i - 1].real(0), g.a * 0.5 - (g.RL / 40) * i) << i;
  }
}

TEST_F(BridgeSpyTest, LargeDeflectionPassesTheComplexCentreDeflection) {
  host.add_builtin("panel_membrane_field", record_membrane, host::Group::Strain, "");
  Args g;
  g.choice = 4;
  g.a = 1e-3;
  vout(g);
  ASSERT_EQ(g_deflections.size(), 40u);
  host::Host::Scope scope(host);
  const PanelDeflection d = panel_deflection(S(g.q), S(g.a), S(g.h), 21);
  for (const Matrix& w0 : g_deflections) {
    ASSERT_TRUE(w0.is_scalar());
    EXPECT_TRUE(w0.is_complex());
    EXPECT_EQ(w0.at(0), d.w0.at(0));
    EXPECT_EQ(w0.imag(0), 0.0);
  }
  EXPECT_TRUE(near_rel(d.w0.real(0), 1.167037e-6, 1e-6));

  // No pressure, no deflection: still a complex 1-by-1 value.
  g_deflections.clear();
  g.q = 0;
  vout(g);
  ASSERT_EQ(g_deflections.size(), 40u);
  EXPECT_TRUE(g_deflections[0].is_complex());
  EXPECT_EQ(g_deflections[0].at(0), cplx(0.0, 0.0));
}

void no_strain(host::Host&, int, Matrix out[], int, const Matrix* const[]) {
  out[0] = S(0);
  out[1] = S(0);
}

// The large-deflection output of the square diaphragm is the bending at the equivalent pressure
// plus the membrane stretching at the centre deflection; each part is isolated by silencing the
// other strain function.
TEST_F(BridgeSpyTest, LargeDeflectionIsBendingPlusMembrane) {
  Args g;
  g.q = 1e5;
  g.a = 1e-3;
  g.h = 5e-6;
  g.RL = 200e-6;
  g.choice = 3;
  const double d_linear = dR_of(real_vout(g), g);
  g.choice = 4;
  const double d_large = dR_of(vout(g).real(0), g);

  host::Host bending_only{{PSENS_PLUGIN_DIR}}, membrane_only{{PSENS_PLUGIN_DIR}};
  bending_only.add_builtin("panel_membrane_field", no_strain, host::Group::Strain, "");
  membrane_only.add_builtin("panel_linear_field", no_strain, host::Group::Strain, "");
  const double d_bending = dR_of(bending_only.call("bridge_signal", 1, g.list())[0].real(0), g);
  const double d_membrane = dR_of(membrane_only.call("bridge_signal", 1, g.list())[0].real(0), g);

  // Bending is linear in the pressure, taken at q_eff = 20148.58 Pa instead of q.
  EXPECT_TRUE(near_rel(d_bending, d_linear * 20148.58 / 1e5, 1e-6));
  EXPECT_NE(d_membrane, 0.0);
  // Stretching the mid-plane is tension both along and across the resistor.
  for (const auto& [par, per] : {std::pair{1.0, 0.0}, {0.0, 1.0}}) {
    Args unit = g;
    unit.G_par = S(par);
    unit.G_per = S(per);
    EXPECT_GT(membrane_only.call("bridge_signal", 1, unit.list())[0].real(0), 0.0);
  }
  EXPECT_TRUE(near_rel(d_bending + d_membrane, d_large, 1e-12));
}

}  // namespace
}  // namespace psens::test
