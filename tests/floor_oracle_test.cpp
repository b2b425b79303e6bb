// The bench's literal floors (bench/floor*.cpp: each function's arithmetic as plain scalar C++)
// against the plug-ins through the host, on the same inputs: a third writing of every formula is
// only worth its keep as an oracle if it computes what the bodies compute. A floor takes real
// values where a body runs its complex version with zero imaginary parts, and real signs where a
// body takes powers of the complex -1; on the real parts these are the same operations in the same
// order, so the values must be equal, to the last bit: any difference is a formula that changed
// in one writing and not in the other.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "floor.hpp"
#include "floor_strain.hpp"
#include "sensor/panel_edge_series.hpp"
#include "support.hpp"

namespace psens::test {
namespace {

// Strain functions' inputs: 52-entry tables for the square plate, m pi / 2 and unit moments.
std::vector<double> alphas() {
  std::vector<double> v;
  for (int m = 1; m <= 52; ++m) v.push_back(m * std::numbers::pi / 2);
  return v;
}

struct OracleCase {
  std::string what;
  const char* name;                          // the plug-in
  std::vector<Matrix> in;                    // its arguments
  std::function<std::vector<cplx>()> floor;  // the floor's outputs, in the plug-in's order
};

// Equal parts (a NaN, such as 0/0 in both, equals a NaN).
void expect_same(const std::string& what, cplx got, cplx expected) {
  auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
  EXPECT_TRUE(same(got.real(), expected.real()) && same(got.imag(), expected.imag()))
      << what << ": host " << got << " vs floor " << expected;
}

std::vector<OracleCase> cases() {
  using floor::Strains;
  const std::vector<double> AB = alphas(), EF(52, 1.0), zeros(52, 0.0);
  const Matrix AB_m = Matrix::row(AB), EF_m = Matrix::row(EF), Z_m = Matrix::row(zeros);
  auto strains = [](Strains s) { return std::vector<cplx>{s.first, s.second}; };
  std::vector<OracleCase> all;
  // Disk, small and large deflection, from the centre to the edge.
  for (double r : {0.0, 0.3e-3, 0.5e-3, 1e-3}) {
    all.push_back({"disk_linear_field r=" + std::to_string(r),
                   "disk_linear_field",
                   {S(1e5), S(r), S(20e-6), S(1e-3)},
                   [=] { return strains(floor::disk_linear_field(1e5, r, 20e-6, 1e-3)); }});
    all.push_back({"disk_membrane_field r=" + std::to_string(r),
                   "disk_membrane_field",
                   {S(3e5), S(r), S(20e-6), S(1e-3)},
                   [=] { return strains(floor::disk_membrane_field(3e5, r, 20e-6, 1e-3)); }});
  }
  // Square plate: the simply supported and the moment-loaded series, along the centre line.
  for (double x : {0.0, 0.1e-3, 0.25e-3, -0.4e-3}) {
    for (const bool moments : {false, true}) {
      const std::vector<double>& M = moments ? EF : zeros;
      all.push_back({"panel_linear_field x=" + std::to_string(x) + (moments ? " moments" : ""),
                     "panel_linear_field",
                     {S(1e5), S(x), S(20e-6), S(1e-3), AB_m, AB_m, moments ? EF_m : Z_m,
                      moments ? EF_m : Z_m},
                     [=] {
                       return strains(floor::panel_linear_field(1e5, x, 20e-6, 1e-3, AB.data(),
                                                                AB.data(), M.data(), M.data()));
                     }});
    }
    all.push_back({"panel_membrane_field x=" + std::to_string(x),
                   "panel_membrane_field",
                   {S(x), S(20e-6), S(1e-3), S(1e-5)},
                   [=] { return strains(floor::panel_membrane_field(x, 20e-6, 1e-3, 1e-5)); }});
    all.push_back({"panel_membrane_field_b x=" + std::to_string(x),
                   "panel_membrane_field_b",
                   {S(x), S(20e-6), S(1e-3), S(689500)},
                   [=] { return strains(floor::panel_membrane_field_b(x, 20e-6, 1e-3, 689500)); }});
  }
  for (double N : {1e16, 1e18, 1e19, 1e20})
    for (double option : {1.0, 2.0})
      all.push_back({"piezo N=" + std::to_string(N), "piezo", {S(N), S(300), S(option)}, [=] {
                       return std::vector<cplx>{floor::piezo(N, 300, option)};
                     }});
  // The bridge of the documented example, every choice; the square ones on a 1 mm side.
  for (double choice : {1.0, 2.0, 3.0, 4.0}) {
    const double a = choice >= 3 ? 1e-3 : 2e-3;
    all.push_back({"bridge_signal choice " + std::to_string(static_cast<int>(choice)),
                   "bridge_signal",
                   {S(choice), S(1e5), S(a), S(20e-6), S(100e-6), S(400), S(646.67), S(5000),
                    S(22.4564), S(-6.7715)},
                   [=] {
                     return std::vector<cplx>{floor::bridge_signal(
                         choice, 1e5, a, 20e-6, 100e-6, 400, 646.67, 5000, 22.4564, -6.7715)};
                   }});
  }
  return all;
}

class FloorOracle : public HostTest {};

TEST_F(FloorOracle, EveryFloorComputesWhatItsPlugInComputes) {
  for (const OracleCase& c : cases()) {
    SCOPED_TRACE(c.what);
    const std::vector<cplx> expected = c.floor();
    const std::vector<Matrix> got = host.call(c.name, static_cast<int>(expected.size()), c.in);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      ASSERT_EQ(got[k].numel(), 1u);
      expect_same(c.what + " output " + std::to_string(k + 1), got[k].at(0), expected[k]);
    }
  }
}

// The edge-moment tables: every entry of E and F, and the sweeps it took.
TEST_F(FloorOracle, EdgeSeriesTablesAgree) {
  for (double p : {1e4, 1e5, 6e5}) {
    SCOPED_TRACE(p);
    double A[52], B[52], E[52], F[52];
    const int floor_sweeps = floor::panel_edge_series(p, 1e-3, A, B, E, F);
    int sweeps = 0;
    host::Host::Scope scope(host);
    const EdgeTables t = panel_edge_series(S(p), S(1e-3), {49, 50, 55, 56}, &sweeps);
    EXPECT_EQ(sweeps, floor_sweeps);
    for (std::size_t k = 0; k < 52; ++k) {
      EXPECT_EQ(t.A.real(k), A[k]) << k;
      EXPECT_EQ(t.B.real(k), B[k]) << k;
      expect_same("E(" + std::to_string(k + 1) + ")", t.E.at(k), E[k]);
      expect_same("F(" + std::to_string(k + 1) + ")", t.F.at(k), F[k]);
    }
  }
}

}  // namespace
}  // namespace psens::test
