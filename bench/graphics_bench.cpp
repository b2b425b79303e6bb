// Drawing one study figure: the graphics calls by name that build a two-curve strain profile of
// 101 points each, then writing it. The whole must stay far below what a user would notice.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/core/host.hpp"
#include "host/graphics/render.hpp"

namespace {

using psens::Matrix;
namespace graphics = psens::host::graphics;

void draw_strain_profile(psens::host::Host& host) {
  static const auto args = [] {
    std::vector<double> x, er, et;
    for (int k = 0; k <= 100; ++k) {
      const double r = k / 100.0;
      x.push_back(500 * r);
      er.push_back(1.2e-3 - 1.78e-3 * r * r);
      et.push_back(1.2e-3 * (1 - r * r));
    }
    return std::vector<Matrix>{Matrix::row(x), Matrix::row(er), Matrix::row(x), Matrix::row(et),
                               Matrix::text("r")};
  }();
  host.call("plot", 0, args);
  host.call("xlabel", 0, {Matrix::text("X-Axis (\\mum)")});
  host.call("ylabel", 0, {Matrix::text("Strain \\epsilon")});
  host.call("title", 0, {Matrix::text("Strain Distribution")});
  host.call("legend", 0, {Matrix::text("\\epsilon_r"), Matrix::text("\\epsilon_t")});
}

void write_each(benchmark::State& state, const char* ext) {
  psens::host::Host host{{}};
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("psens_graphics_bench_" + std::to_string(::getpid()) + ext))
                               .string();
  for (auto _ : state) {
    draw_strain_profile(host);
    graphics::write_figure(psens::host::graphics::current_figure(host), path);
  }
  std::filesystem::remove(path);
}

void BM_graphics_strain_profile_png(benchmark::State& state) { write_each(state, ".png"); }
void BM_graphics_strain_profile_svg(benchmark::State& state) { write_each(state, ".svg"); }
void BM_graphics_strain_profile_pdf(benchmark::State& state) { write_each(state, ".pdf"); }
void BM_graphics_strain_profile_json(benchmark::State& state) { write_each(state, ".json"); }
BENCHMARK(BM_graphics_strain_profile_png)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_graphics_strain_profile_svg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_graphics_strain_profile_pdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_graphics_strain_profile_json)->Unit(benchmark::kMillisecond);

// The layout alone: ticks, text measurement, legend placement.
void BM_graphics_layout(benchmark::State& state) {
  psens::host::Host host{{}};
  draw_strain_profile(host);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        graphics::layout(psens::host::graphics::current_figure(host)).items.size());
}
BENCHMARK(BM_graphics_layout)->Unit(benchmark::kMillisecond);

}  // namespace
