// piezo: the piezoresistance factor through the host, its Fermi-Dirac table, its guards and its
// behaviour on bad input.
#include "sensor/piezo.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "reference.hpp"
#include "support.hpp"

namespace psens::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The closed form of the factor for a given reduced Fermi level.
double factor_of_eta(double eta, double T) {
  return (300.0 / T) / ((1 + std::exp(-eta)) * std::log(1 + std::exp(eta)));
}

// The concentration whose integral value is F, inverting the body's formula for F.
double n_for_integral(double F, double T, int option) {
  const double m = option == 2 ? 0.55 : 0.33, g = option == 2 ? 1 : 6;
  const double pi = std::numbers::pi, hbar = 4.135e-15 / (pi * 2), kT = 8.617e-05 * T;
  return F * (g * std::sqrt(2.0)) / (pi * pi) * std::pow((m * kT) / hbar, 1.5);
}

// eta from F through the table, by the straightforward linear interpolation.
double eta_of_integral(double F, const std::array<double, kFermiTableSize>& F_tab) {
  for (std::size_t i = 1; i < F_tab.size(); ++i)
    if (F_tab[i - 1] <= F && F <= F_tab[i])
      return kFermiEta[i - 1] +
             (kFermiEta[i] - kFermiEta[i - 1]) / (F_tab[i] - F_tab[i - 1]) * (F - F_tab[i - 1]);
  return F < F_tab.front() ? kFermiEta.front() : kFermiEta.back();
}

// The order-1/2 Fermi-Dirac integral by Simpson's rule after x = t^2, which makes the integrand
// 2 t^2 / (1 + e^(t^2 - eta)) smooth; the tail beyond e^-60 is negligible.
double fermi_dirac_half(double eta) {
  const double upper = std::sqrt(std::max(eta, 0.0) + 60.0);
  const int n = 20000;
  const double dt = upper / n;
  auto f = [eta](double t) { return 2 * t * t / (1 + std::exp(t * t - eta)); };
  double sum = f(0) + f(upper);
  for (int k = 1; k < n; ++k) sum += (k % 2 ? 4 : 2) * f(k * dt);
  return sum * dt / 3;
}

class PiezoTest : public HostTest {
 protected:
  double P(double N, double T, double option) {
    const auto out = call("piezo", 1, {S(N), S(T), S(option)});
    EXPECT_TRUE(out[0].is_scalar());
    return out[0].real(0);
  }
};

// The rows of the reference table, each with the documented reduced Fermi level behind it.
TEST_F(PiezoTest, ValuesAcrossDoping) {
  struct Level {
    const char* label;  // of the reference row
    double eta;
  };
  const Level levels[] = {
      {"light doping", -4},     // F below the table: eta = -4
      {"holes", -4},            // holes, still below the table
      {"other option", -4},     // any other option is electrons
      {"400 K", -4},            // three quarters of the 300 K value
      {"1e18", -3.5631},        // between the entries for -3.6 and -3.5
      {"1e19", -1.17046},       // inside the table
      {"5e19", 0.828109},       // inside the table
      {"1e20 holes", 4.58512},  // inside the table
      {"above the table", 8},   // F above the table: eta = 8
      {"negative doping", -4},  // F < 0 clamps to eta = -4
      {"no doping", -4},        // F = 0 as well
  };
  for (const Level& l : levels) {
    SCOPED_TRACE(l.label);
    const ReferenceRow r = reference_row("piezo", l.label);
    ASSERT_EQ(r.in.size(), 3u);
    const double T = r.in[1].real(0);
    const double p = P(r.in[0].real(0), T, r.in[2].real(0));
    EXPECT_TRUE(meets(Matrix::scalar(p), r.expected.at(0), r.tolerance, r.floor));
    // The level behind it, within the digits documented for it.
    EXPECT_TRUE(near_rel(p, factor_of_eta(l.eta, T), 2e-5));
  }
}

// An integral value equal to a table entry gives that entry's level, at either end of its
// interval and at both ends of the table.
TEST_F(PiezoTest, EntriesHitExactly) {
  struct Hit {
    double F, eta, option;
  };
  const Hit hits[] = {{0.6781, 0, 1},  {0.0161, -4, 1},   {15.3805, 8, 1},
                      {0.0434, -3, 2}, {2.5025, 2, 1},    {7.838, 5, 2},
                      {12.6646, 7, 1}, {0.0178, -3.9, 1}, {15.1005, 7.9, 2}};
  for (const auto& h : hits) {
    SCOPED_TRACE(testing::Message() << "F=" << h.F);
    EXPECT_TRUE(near_rel(P(n_for_integral(h.F, 300, h.option), 300, h.option),
                         factor_of_eta(h.eta, 300), 1e-12));
  }
  EXPECT_TRUE(near_rel(P(n_for_integral(0.6781, 300, 1), 300, 1), 1 / (2 * std::log(2.0)), 1e-12));
}

// The entry at eta = 1.6 holds the integral's value 2.0135; a wrong digit there moves eta by up to
// 0.02 for every F between the neighbouring entries 1.9008 and 2.13.
TEST_F(PiezoTest, EntryAtOnePointSixIsTheIntegral) {
  EXPECT_EQ(kFermiF[56], 2.0135);
  auto wrong = kFermiF;
  wrong[56] = 2.035;
  for (double F : {1.95, 2.0135, 2.05, 2.1}) {
    SCOPED_TRACE(testing::Message() << "F=" << F);
    const double p = P(n_for_integral(F, 300, 1), 300, 1);
    EXPECT_TRUE(near_rel(p, factor_of_eta(eta_of_integral(F, kFermiF), 300), 1e-12));
    // The mis-typed table would have given a factor that differs by far more than rounding.
    EXPECT_FALSE(near_rel(p, factor_of_eta(eta_of_integral(F, wrong), 300), 1e-3));
  }
}

// Every entry against the integral itself: four decimals, except the entries known to be one unit
// off in the last digit, which are kept as they are.
TEST(FermiTable, AgreesWithTheIntegral) {
  for (std::size_t k = 0; k < kFermiTableSize; ++k) {
    EXPECT_EQ(kFermiEta[k], std::round(kFermiEta[k] * 10) / 10);
    const double eta = kFermiEta[k];
    const double diff = std::fabs(kFermiF[k] - std::round(fermi_dirac_half(eta) * 1e4) / 1e4);
    const bool one_unit_off = std::fabs(eta - 3.1) < 1e-9 || std::fabs(eta - 4.8) < 1e-9 ||
                              std::fabs(eta - 5.6) < 1e-9 || std::fabs(eta - 6.4) < 1e-9;
    SCOPED_TRACE(testing::Message() << "eta=" << eta);
    EXPECT_LE(diff, one_unit_off ? 1.5e-4 : 0.5e-4);
    if (k > 0) {
      EXPECT_LT(kFermiF[k - 1], kFermiF[k]);
    }
  }
  EXPECT_EQ(kFermiEta.front(), -4.0);
  EXPECT_EQ(kFermiEta.back(), 8.0);
}

// With eta clamped to the same end of the table, only 300/T changes.
TEST_F(PiezoTest, ScalesAsThreeHundredOverT) {
  for (double N : {1e16, 1e23}) {
    const double at300 = P(N, 300, 1);
    for (double T : {250.0, 400.0, 600.0}) {
      SCOPED_TRACE(testing::Message() << "N=" << N << " T=" << T);
      EXPECT_TRUE(near_rel(P(N, T, 1) * T / 300, at300, 1e-14));
    }
  }
}

TEST_F(PiezoTest, CallsTheHostByName) {
  host.set_counting(true);
  P(5e19, 300, 1);
  EXPECT_EQ(host.call_count("sqrt"), 1);
  EXPECT_EQ(host.call_lines("sqrt"), std::vector<int>({271}));
  EXPECT_EQ(host.call_lines("exp"), std::vector<int>({302, 302}));
  EXPECT_EQ(host.call_lines("log"), std::vector<int>({302}));
}

TEST_F(PiezoTest, ArgumentCountsAndGuards) {
  const std::string option_missing = "variable option undefined, line 259";
  EXPECT_EQ(error_of("piezo", 1, {}), option_missing);
  EXPECT_EQ(error_of("piezo", 1, {S(1e16)}), option_missing);
  EXPECT_EQ(error_of("piezo", 1, {S(1e16), S(300)}), option_missing);
  EXPECT_EQ(error_of("piezo", 1, {S(1e16), S(300), S(1), S(1)}), "Too many input arguments.");
  EXPECT_EQ(error_of("piezo", 2, {S(1e16), S(300), S(1), S(1)}), "Too many input arguments.");
  EXPECT_EQ(error_of("piezo", 2, {S(1e16), S(300), S(1)}), "Too many output arguments.");
  EXPECT_EQ(error_of("piezo", 0, {S(1e16), S(300), S(1)}), "");
}

// The guards on T and N cannot be reached through the entry (inputs are taken in order and
// option is the last), so the body is run directly with the variables set by hand.
TEST_F(PiezoTest, GuardsOnTAndNInTheBody) {
  auto run = [](bool with_N, bool with_T) -> std::string {
    Var in[] = {Var("N"), Var("T"), Var("option")};
    Var out[] = {Var("P")};
    if (with_N) in[0] = S(1e16);
    if (with_T) in[1] = S(300);
    in[2] = S(1);
    try {
      piezo<double>(in, out);
    } catch (const host::Error& e) {
      return e.message;
    }
    return "";
  };
  EXPECT_EQ(run(true, false), "variable T undefined, line 268");
  EXPECT_EQ(run(false, false), "variable T undefined, line 268");
  EXPECT_EQ(run(false, true), "variable N undefined, line 271");
}

// A complex input runs the complex version: the same value, handed back with its imaginary part.
TEST_F(PiezoTest, ComplexVersion) {
  struct Case {
    double N, T, option;
  };
  for (const Case& c : {Case{5e19, 300, 1}, Case{1e20, 300, 2}}) {
    const double real = P(c.N, c.T, c.option);
    const auto out = call("piezo", 1, {S(c.N), S(c.T), C(c.option, 0)});
    ASSERT_TRUE(out[0].is_complex());
    EXPECT_TRUE(near_rel(out[0].real(0), real, 1e-14));
    EXPECT_EQ(out[0].imag(0), 0.0);
  }
  // option 2 + 1i is not 2: the electron parameters.
  const auto out = call("piezo", 1, {S(1e20), S(300), C(2, 1)});
  EXPECT_TRUE(near_rel(out[0].real(0), P(1e20, 300, 1), 1e-14));
}

// Bad values end in an error or in the IEEE value the arithmetic gives, never in a crash or hang.
TEST_F(PiezoTest, BadValues) {
  const std::string off_the_table = "Index exceeds matrix dimensions.";
  EXPECT_EQ(error_of("piezo", 1, {S(kNaN), S(300), S(1)}), off_the_table);
  EXPECT_EQ(error_of("piezo", 1, {S(1e16), S(kNaN), S(1)}), off_the_table);
  EXPECT_EQ(error_of("piezo", 1, {S(0), S(0), S(1)}), off_the_table);  // 0 * Inf
  EXPECT_TRUE(std::isnan(P(1e16, 0, 1)));                              // Ef / kT = 0 / 0
  EXPECT_TRUE(std::isnan(P(1e16, kInf, 1)));
  EXPECT_TRUE(near_rel(P(kInf, 300, 1), P(1e21, 300, 1), 1e-14));  // clamped at eta = 8
  EXPECT_EQ(P(1e16, 300, kNaN), P(1e16, 300, 1));                  // NaN option is not 2
}

TEST_F(PiezoTest, NonScalarInputs) {
  // A T that is not square fails at the matrix power.
  EXPECT_NE(error_of("piezo", 1, {S(1e16), R({300, 400}), S(1)}).find("square"), std::string::npos);
  // Concentrations all beyond the same end clamp to one 1-by-1 level.
  const auto out = call("piezo", 1, {R({1e22, 1e23}), S(300), S(1)});
  ASSERT_TRUE(out[0].is_scalar());
  EXPECT_TRUE(near_rel(out[0].real(0), P(1e22, 300, 1), 1e-14));
  // Values in different intervals fit no single one.
  EXPECT_EQ(error_of("piezo", 1, {R({1e18, 1e19}), S(300), S(1)}),
            "Index exceeds matrix dimensions.");
}

}  // namespace
}  // namespace psens::test
