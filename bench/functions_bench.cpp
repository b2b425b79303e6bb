// One call of each function through the host (host -> mexFunction -> body -> calls by name)
// beside the literal floor of the same arithmetic. Read the ratio of the two, not the times.
#include <benchmark/benchmark.h>

#include "floor.hpp"
#include "host/core/host.hpp"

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
  call_through_host(state, "disk_linear_field", 2,
                    {Matrix::scalar(1e5), Matrix::scalar(0.5e-3), Matrix::scalar(20e-6),
                     Matrix::scalar(1e-3)});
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

}  // namespace

BENCHMARK_MAIN();
