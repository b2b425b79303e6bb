// Evaluating an element-wise host function once for every term of a series: the terms' arguments
// side by side in one value, one call by name, each term's block read back. The host's elementary
// functions are element-wise and pure, so every element comes out as a call of its own would give
// it, to the last bit.
#pragma once

#include <array>
#include <cstddef>

#include "runtime/ops.hpp"

namespace psens {

// [f(1), f(2), ..., f(N)]: the N terms' values (all of one shape) side by side.
template <std::size_t N, class F>
Matrix side_by_side(F f) {
  std::array<Matrix, N> parts;
  for (std::size_t j = 0; j < N; ++j) parts[j] = f(static_cast<int>(j + 1));
  return horzcat(parts.data(), N);
}

// Term j's block (from 1) of a value of N terms side by side.
template <std::size_t N>
Matrix block(const Matrix& all, int j) {
  const std::size_t width = all.cols() / N;
  return columns(all, static_cast<std::size_t>(j - 1) * width + 1, width);
}

}  // namespace psens
