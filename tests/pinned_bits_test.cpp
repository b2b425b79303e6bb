// Outputs pinned to the last bit. Speed work on the runtime, the host and the bodies must not move
// a single result bit; these values were recorded before any of it. A failure prints the new
// value in the same form (run with PSENS_PRINT_PINS=1 to see every value).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "host/graphics/figure.hpp"
#include "sensor/panel_edge_series.hpp"
#include "support.hpp"

namespace psens {
namespace {

using test::C;
using test::R;
using test::S;

struct Pin {
  const char* what;
  std::function<double(host::Host&)> value;
  double expected;
};

Matrix design() { return R({15, 1, 5, 1000, 20, 100, 10, 27}); }

double out(host::Host& h, const char* name, int k, std::vector<Matrix> in, bool imag = false) {
  const auto o = h.call(name, k + 1, in);
  return imag ? o[static_cast<std::size_t>(k)].imag(0) : o[static_cast<std::size_t>(k)].real(0);
}

// Element k (from 0) of series s of the figure a study drew.
double drawn(host::Host& h, const char* study, double choice, std::size_t s, std::size_t k) {
  h.call(study, 0, {S(choice), design()});
  return h.figure().series().at(s).y.at(k);
}

Matrix steps(double first, double step) {
  Matrix m(1, 52);
  for (std::size_t j = 0; j < 52; ++j) m.re()[j] = first + step * static_cast<double>(j + 1);
  return m;
}

const std::vector<Pin>& pins() {
  static const std::vector<Pin> all = {
      {"disk_linear_field eps_t",
       [](host::Host& h) {
         return out(h, "disk_linear_field", 1, {S(1e5), S(0.5e-3), S(20e-6), S(1e-3)});
       },
       -0x1.c7b02d59d55e5p-12},
      {"disk_membrane_field eps_r",
       [](host::Host& h) {
         return out(h, "disk_membrane_field", 0, {S(1e5), S(0.5e-3), S(20e-6), S(1e-3)});
       },
       -0x1.4a1b03def42ep-16},
      {"panel_linear_field eps_x",
       [](host::Host& h) {
         return out(h, "panel_linear_field", 0,
                    {S(1e5), S(0.25e-3), S(20e-6), S(1e-3), steps(0, 3.141592653589793 / 2),
                     steps(0, 3.141592653589793 / 2), steps(1, 0), steps(1, 0)});
       },
       -0x1.8d0b9d5583c96p-5},
      {"panel_membrane_field eps_x",
       [](host::Host& h) {
         return out(h, "panel_membrane_field", 0, {S(0.25e-3), S(20e-6), S(1e-3), C(1e-5, 0)});
       },
       0x1.02b9cb4038019p-12},
      {"panel_membrane_field_b eps_y",
       [](host::Host& h) {
         return out(h, "panel_membrane_field_b", 1, {S(0.25e-3), S(20e-6), S(1e-3), S(689500)});
       },
       -0x1.e4e21c239a823p-12},
      {"piezo 1e19",
       [](host::Host& h) {
         return out(h, "piezo", 0, {S(1e19), S(300), S(1)});
       },
       0x1.c0a8f7ad8b15bp-1},
      {"edge series E(3)",
       [](host::Host& h) {
         host::Host::Scope scope(h);
         return panel_edge_series(S(1e5), S(1e-3), {49, 50, 55, 56}).E.real(2);
       },
       0x1.0064076b58cc6p-11},
      {"bridge_signal 1",
       [](host::Host& h) {
         return out(h, "bridge_signal", 0,
                    {S(1), S(1e5), S(2e-3), S(20e-6), S(100e-6), S(400), S(646.67), S(5000),
                     C(22.4564), C(-6.7715)});
       },
       0x1.572e7e86f64a5p+4},
      {"bridge_signal 2",
       [](host::Host& h) {
         return out(h, "bridge_signal", 0,
                    {S(2), S(1e5), S(2e-3), S(20e-6), S(100e-6), S(400), S(646.67), S(5000),
                     C(22.4564), C(-6.7715)});
       },
       0x1.378a9860a4abcp+4},
      {"bridge_signal 3",
       [](host::Host& h) {
         return out(h, "bridge_signal", 0,
                    {S(3), S(1e5), S(1e-3), S(20e-6), S(100e-6), S(400), S(646.67), S(5000),
                     C(22.4564), C(-6.7715)});
       },
       0x1.9d8f9aebbd011p+2},
      {"bridge_signal 4",
       [](host::Host& h) {
         return out(h, "bridge_signal", 0,
                    {S(4), S(1e5), S(1e-3), S(20e-6), S(100e-6), S(400), S(646.67), S(5000),
                     C(22.4564), C(-6.7715)});
       },
       0x1.a283c69efc34cp+2},
      {"opt 1 V(51)", [](host::Host& h) { return drawn(h, "opt", 1, 0, 50); },
       0x1.59e22c2db64fep+0},
      {"opt 4 V(26)", [](host::Host& h) { return drawn(h, "opt", 4, 0, 25); },
       0x1.f387ee1fc0548p+2},
      {"linearity_sweep 2 e(5)", [](host::Host& h) { return drawn(h, "linearity_sweep", 2, 0, 4); },
       -0x1.92d9442aba288p-5},
      {"linearity_sweep 3 e(10)",
       [](host::Host& h) { return drawn(h, "linearity_sweep", 3, 0, 9); }, 0x1.86ee9b498ebefp-5},
      {"disk_profile_plot 2 eps_t(20)",
       [](host::Host& h) { return drawn(h, "disk_profile_plot", 2, 1, 19); },
       -0x1.0a2a3e299c958p-13},
      {"panel_profile_plot 1 eps_x(30)",
       [](host::Host& h) { return drawn(h, "panel_profile_plot", 1, 0, 29); },
       -0x1.2aac7da99d908p-13},
      {"panel_profile_plot 2 eps_y(70)",
       [](host::Host& h) { return drawn(h, "panel_profile_plot", 2, 1, 69); },
       -0x1.922469bcd96abp-15},
      {"panel_profile_plot 3 eps_x(101)",
       [](host::Host& h) { return drawn(h, "panel_profile_plot", 3, 0, 100); },
       0x1.1729dd01a150fp-10},
  };
  return all;
}

class PinnedBits : public test::HostTest {};

TEST_F(PinnedBits, ResultsHaveNotMovedByOneBit) {
  const bool print = std::getenv("PSENS_PRINT_PINS") != nullptr;
  for (const auto& p : pins()) {
    const double v = p.value(host);
    if (print) std::printf("%-34s %a\n", p.what, v);
    std::uint64_t got, want;
    std::memcpy(&got, &v, 8);
    std::memcpy(&want, &p.expected, 8);
    EXPECT_EQ(got, want) << p.what << ": now " << std::hexfloat << v << ", pinned " << p.expected;
  }
}

}  // namespace
}  // namespace psens
