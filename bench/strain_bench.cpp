// The strain functions and the edge-moment series: one call through the host (host ->
// mexFunction -> body -> calls by name) beside the literal floor of the same arithmetic. Read
// the ratio of each pair, not the times.
#include <benchmark/benchmark.h>

#include <numbers>
#include <vector>

#include "floor_strain.hpp"
#include "host/core/host.hpp"
#include "sensor/panel_edge_series.hpp"

namespace {

using psens::Matrix;

psens::host::Host& strain_host() {
  static psens::host::Host host{{PSENS_PLUGIN_DIR}};
  return host;
}

void through_host(benchmark::State& state, const char* name, const std::vector<Matrix>& in) {
  auto& host = strain_host();
  std::vector<const Matrix*> ptrs;
  for (const auto& m : in) ptrs.push_back(&m);
  Matrix out[2];
  for (auto _ : state) {
    host.call(name, 2, out, static_cast<int>(ptrs.size()), ptrs.data());
    benchmark::DoNotOptimize(out[0].re());
  }
}

template <class F>
void floor_loop(benchmark::State& state, F f) {
  for (auto _ : state) {
    auto s = f();
    benchmark::DoNotOptimize(s);
  }
}

// The series parameters m*pi/2 and unit edge moments, 52 entries.
std::vector<double> alphas() {
  std::vector<double> v;
  for (int m = 1; m <= 52; ++m) v.push_back(m * std::numbers::pi / 2);
  return v;
}

Matrix S(double v) { return Matrix::scalar(v); }

void BM_disk_membrane_field_host(benchmark::State& state) {
  through_host(state, "disk_membrane_field", {S(1e5), S(0.5e-3), S(20e-6), S(1e-3)});
}
BENCHMARK(BM_disk_membrane_field_host);

void BM_disk_membrane_field_floor(benchmark::State& state) {
  double q = 1e5, r = 0.5e-3, h = 20e-6, a = 1e-3;
  floor_loop(state, [&] {
    benchmark::DoNotOptimize(q);
    return psens::floor::disk_membrane_field(q, r, h, a);
  });
}
BENCHMARK(BM_disk_membrane_field_floor);

void BM_panel_linear_field_host(benchmark::State& state) {
  const Matrix AB = Matrix::row(alphas()), EF = Matrix::row(std::vector<double>(52, 1.0));
  through_host(state, "panel_linear_field", {S(1e5), S(0.2e-3), S(20e-6), S(1e-3), AB, AB, EF, EF});
}
BENCHMARK(BM_panel_linear_field_host);

void BM_panel_linear_field_floor(benchmark::State& state) {
  const std::vector<double> AB = alphas(), EF(52, 1.0);
  double q = 1e5;
  floor_loop(state, [&] {
    benchmark::DoNotOptimize(q);
    return psens::floor::panel_linear_field(q, 0.2e-3, 20e-6, 1e-3, AB.data(), AB.data(), EF.data(),
                                            EF.data());
  });
}
BENCHMARK(BM_panel_linear_field_floor);

void BM_panel_membrane_field_host(benchmark::State& state) {
  through_host(state, "panel_membrane_field", {S(0.25e-3), S(20e-6), S(1e-3), S(1e-5)});
}
BENCHMARK(BM_panel_membrane_field_host);

void BM_panel_membrane_field_floor(benchmark::State& state) {
  double x = 0.25e-3;
  floor_loop(state, [&] {
    benchmark::DoNotOptimize(x);
    return psens::floor::panel_membrane_field(x, 20e-6, 1e-3, 1e-5);
  });
}
BENCHMARK(BM_panel_membrane_field_floor);

void BM_panel_membrane_field_b_host(benchmark::State& state) {
  through_host(state, "panel_membrane_field_b", {S(0.25e-3), S(20e-6), S(1e-3), S(689500)});
}
BENCHMARK(BM_panel_membrane_field_b_host);

void BM_panel_membrane_field_b_floor(benchmark::State& state) {
  double x = 0.25e-3;
  floor_loop(state, [&] {
    benchmark::DoNotOptimize(x);
    return psens::floor::panel_membrane_field_b(x, 20e-6, 1e-3, 689500);
  });
}
BENCHMARK(BM_panel_membrane_field_b_floor);

// Not a plug-in: called from C++ as the plug-ins call it, its cosh and tanh through the host.
void BM_panel_edge_series_host(benchmark::State& state) {
  auto& host = strain_host();
  psens::host::Host::Scope scope(host);
  const Matrix p = S(1e5), a = S(1e-3);
  for (auto _ : state) {
    psens::EdgeTables t = psens::panel_edge_series(p, a, {49, 50, 55, 56});
    benchmark::DoNotOptimize(t.E.re());
  }
}
BENCHMARK(BM_panel_edge_series_host);

void BM_panel_edge_series_floor(benchmark::State& state) {
  double A[52], B[52], E[52], F[52];
  double p = 1e5;
  floor_loop(state, [&] {
    benchmark::DoNotOptimize(p);
    const int sweeps = psens::floor::panel_edge_series(p, 1e-3, A, B, E, F);
    benchmark::DoNotOptimize(E);
    return sweeps;
  });
}
BENCHMARK(BM_panel_edge_series_floor);

}  // namespace
