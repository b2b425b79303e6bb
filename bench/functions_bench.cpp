// One call of each function through the host (host -> mexFunction -> body -> calls by name)
// beside the literal floor of the same arithmetic. Read the ratio of the two, not the times.
#include <benchmark/benchmark.h>

#include "floor.hpp"
#include "host/core/host.hpp"
#include "runtime/services.hpp"

namespace {

using psens::Matrix;

psens::host::Host& bench_host() {
  static psens::host::Host host{{PSENS_PLUGIN_DIR}};
  return host;
}

void call_through_host(benchmark::State& state, const char* name, int nlhs,
                       const std::vector<Matrix>& in) {
  auto& host = bench_host();
  std::vector<const Matrix*> ptrs;
  for (const auto& m : in) ptrs.push_back(&m);
  Matrix out[4];
  for (auto _ : state) {
    host.call(name, nlhs, out, static_cast<int>(ptrs.size()), ptrs.data());
    benchmark::DoNotOptimize(out[0].re());
  }
}

void BM_disk_linear_field_host(benchmark::State& state) {
  call_through_host(
      state, "disk_linear_field", 2,
      {Matrix::scalar(1e5), Matrix::scalar(0.5e-3), Matrix::scalar(20e-6), Matrix::scalar(1e-3)});
}
BENCHMARK(BM_disk_linear_field_host);

void BM_disk_linear_field_floor(benchmark::State& state) {
  double q = 1e5, r = 0.5e-3, h = 20e-6, a = 1e-3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(q);
    auto s = psens::floor::disk_linear_field(q, r, h, a);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_disk_linear_field_floor);

// One built-in call by name from C++, the smallest thing the host does.
void BM_host_call_builtin(benchmark::State& state) {
  call_through_host(state, "cos", 1, {Matrix::scalar(0.5)});
}
BENCHMARK(BM_host_call_builtin);

// A call by name from inside a body (mccCallMATLAB, as the plug-ins make them), to a built-in and
// to a plug-in; bridge_signal makes 40 of the second kind per call.
void BM_call_by_name_builtin(benchmark::State& state) {
  auto& host = bench_host();
  psens::host::Host::Scope scope(host);
  const Matrix x = Matrix::scalar(0.5);
  for (auto _ : state) {
    Matrix r = psens::call1("cos", 1, x);
    benchmark::DoNotOptimize(r.re());
  }
}
BENCHMARK(BM_call_by_name_builtin);

void BM_call_by_name_plugin(benchmark::State& state) {
  auto& host = bench_host();
  psens::host::Host::Scope scope(host);
  const Matrix q = Matrix::scalar(1e5), r = Matrix::scalar(0.5e-3), h = Matrix::scalar(20e-6),
               a = Matrix::scalar(1e-3);
  for (auto _ : state) {
    auto e = psens::calln<2>("disk_linear_field", 1, q, r, h, a);
    benchmark::DoNotOptimize(e[0].re());
  }
}
BENCHMARK(BM_call_by_name_plugin);

// The sensor of the documented example; the square choices use a 1 mm side.
struct BridgeArgs {
  double q = 1e5, a = 2e-3, h = 20e-6, RL = 100e-6, R_l = 400, R0 = 646.67, V_s = 5000,
         G_par = 22.4564, G_per = -6.7715;
  explicit BridgeArgs(double choice) : a(choice >= 3 ? 1e-3 : 2e-3) {}
};

void BM_bridge_signal_host(benchmark::State& state) {
  const double choice = static_cast<double>(state.range(0));
  const BridgeArgs g(choice);
  const std::vector<Matrix> in = {
      Matrix::scalar(choice),  Matrix::scalar(g.q),    Matrix::scalar(g.a),  Matrix::scalar(g.h),
      Matrix::scalar(g.RL),    Matrix::scalar(g.R_l),  Matrix::scalar(g.R0), Matrix::scalar(g.V_s),
      Matrix::scalar(g.G_par), Matrix::scalar(g.G_per)};
  call_through_host(state, "bridge_signal", 1, in);
  // The value, to set beside the floor's: the two must compute the same thing.
  state.counters["Vout"] = bench_host().call("bridge_signal", 1, in)[0].real(0);
}
BENCHMARK(BM_bridge_signal_host)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

void BM_bridge_signal_floor(benchmark::State& state) {
  double choice = static_cast<double>(state.range(0));
  BridgeArgs g(choice);
  for (auto _ : state) {
    benchmark::DoNotOptimize(choice);
    benchmark::DoNotOptimize(g);
    auto v = psens::floor::bridge_signal(choice, g.q, g.a, g.h, g.RL, g.R_l, g.R0, g.V_s, g.G_par,
                                         g.G_per);
    benchmark::DoNotOptimize(v);
  }
  state.counters["Vout"] =
      psens::floor::bridge_signal(choice, g.q, g.a, g.h, g.RL, g.R_l, g.R0, g.V_s, g.G_par, g.G_per)
          .real();
}
BENCHMARK(BM_bridge_signal_floor)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

// piezo at a doping whose level lies inside the table (a scan of 49 intervals).
void BM_piezo_host(benchmark::State& state) {
  call_through_host(state, "piezo", 1,
                    {Matrix::scalar(5e19), Matrix::scalar(300), Matrix::scalar(1)});
  state.counters["P"] =
      bench_host()
          .call("piezo", 1, {Matrix::scalar(5e19), Matrix::scalar(300), Matrix::scalar(1)})[0]
          .real(0);
}
BENCHMARK(BM_piezo_host);

void BM_piezo_floor(benchmark::State& state) {
  double N = 5e19, T = 300, option = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(N);
    double p = psens::floor::piezo(N, T, option);
    benchmark::DoNotOptimize(p);
  }
  state.counters["P"] = psens::floor::piezo(N, T, option);
}
BENCHMARK(BM_piezo_floor);

}  // namespace

BENCHMARK_MAIN();
