// The four studies through the host, every choice, three ways, and their literal floor:
//   compute/...          graphics as no-op stand-ins: the computing alone;
//   compute_draw/...     the host's own graphics, building its figure model;
//   compute_draw_png/... the same and the figure written as a PNG after every run.
//   floor/...            the same arithmetic as plain scalar C++ (floor_studies.hpp).
// The differences between the first three are the drawing into the model and the rendering;
// compute/... over floor/... is the price of the host path (bench/ratios.py prints the table).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "floor_studies.hpp"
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

psens::host::Host& host_with_graphics() {
  static psens::host::Host host{{PSENS_PLUGIN_DIR}};
  return host;
}

void run_study(benchmark::State& state, psens::host::Host& host, const std::string& study,
               double choice_value, bool write_png) {
  const Matrix choice = Matrix::scalar(choice_value);
  const Matrix in = Matrix::row({15, 1, 5, 1000, 20, 100, 10, 27});
  const Matrix file = Matrix::text("/tmp/psens_studies_bench.png");
  const Matrix* args[] = {&choice, &in};
  const Matrix* print_args[] = {&file};
  Matrix out[1];
  for (auto _ : state) {
    host.call(study, 0, out, 2, args);
    if (write_png) host.call("print", 0, out, 1, print_args);
  }
}

psens::floor::studies::Design design() { return {{15, 1, 5, 1000, 20, 100, 10, 27}}; }

void run_floor(benchmark::State& state,
               psens::floor::cplx (*study)(double, const psens::floor::studies::Design&),
               double choice_value) {
  psens::floor::studies::Design d = design();
  double choice = choice_value;
  for (auto _ : state) {
    benchmark::DoNotOptimize(choice);
    benchmark::DoNotOptimize(d);
    auto v = study(choice, d);
    benchmark::DoNotOptimize(v);
  }
}

const bool registered = [] {
  const std::pair<const char*, int> studies[] = {
      {"opt", 4}, {"linearity_sweep", 4}, {"disk_profile_plot", 2}, {"panel_profile_plot", 3}};
  using Floor = psens::floor::cplx (*)(double, const psens::floor::studies::Design&);
  const std::pair<const char*, Floor> floors[] = {
      {"opt", psens::floor::studies::opt},
      {"linearity_sweep", psens::floor::studies::linearity_sweep},
      {"disk_profile_plot", psens::floor::studies::disk_profile_plot},
      {"panel_profile_plot", psens::floor::studies::panel_profile_plot}};
  for (const auto& [study, choices] : studies) {
    Floor floor = nullptr;
    for (const auto& [name, f] : floors)
      if (std::string(name) == study) floor = f;
    for (int choice = 1; choice <= choices; ++choice) {
      const std::string name = std::string(study) + "/" + std::to_string(choice);
      const std::string s = study;
      benchmark::RegisterBenchmark(("compute/" + name).c_str(), [=](benchmark::State& st) {
        run_study(st, host_with_no_op_graphics(), s, choice, false);
      })->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("floor/" + name).c_str(), [=](benchmark::State& st) {
        run_floor(st, floor, choice);
      })->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("compute_draw/" + name).c_str(), [=](benchmark::State& st) {
        run_study(st, host_with_graphics(), s, choice, false);
      })->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("compute_draw_png/" + name).c_str(), [=](benchmark::State& st) {
        run_study(st, host_with_graphics(), s, choice, true);
      })->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
