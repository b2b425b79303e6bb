// The four studies through the host, every choice, with the graphics as no-op stand-ins (the
// computing alone) and, where the host has its own graphics, drawn into its figure (computing
// plus drawing). The difference of the two is the drawing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/core/host.hpp"

namespace {

using psens::Matrix;

void no_op(psens::host::Host&, int, Matrix[], int, const Matrix* const[]) {}

psens::host::Host& host_with_no_op_graphics() {
  static psens::host::Host host{{PSENS_PLUGIN_DIR}};
  static const bool ready = [] {
    for (const char* name : {"plot", "xlabel", "ylabel", "title", "legend"})
      host.add_builtin(name, no_op, psens::host::Group::Graphics, "");
    return true;
  }();
  (void)ready;
  return host;
}

void run_study(benchmark::State& state, psens::host::Host& host, const char* study) {
  const Matrix choice = Matrix::scalar(static_cast<double>(state.range(0)));
  const Matrix in = Matrix::row({15, 1, 5, 1000, 20, 100, 10, 27});
  const Matrix* args[] = {&choice, &in};
  Matrix out[1];
  for (auto _ : state) host.call(study, 0, out, 2, args);
}

void BM_compute(benchmark::State& state, const char* study) {
  run_study(state, host_with_no_op_graphics(), study);
}

BENCHMARK_CAPTURE(BM_compute, opt, "opt")->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_compute, linearity_sweep, "linearity_sweep")
    ->DenseRange(1, 4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_compute, disk_profile_plot, "disk_profile_plot")
    ->DenseRange(1, 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_compute, panel_profile_plot, "panel_profile_plot")
    ->DenseRange(1, 3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
