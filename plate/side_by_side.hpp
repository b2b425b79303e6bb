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

// s - t(1) - t(2) - ... and s + t(1) + t(2) + ...: the elements of the row t taken into s one at a
// time from the first, as a loop over the terms of a series sums them (the order fixes the
// rounding).
inline Matrix element_of(const Matrix& t, std::size_t k) {  // t(k), with t's kind
  return t.is_complex() ? Matrix::scalar(mccGetVectorElement(t, static_cast<double>(k)))
                        : Matrix::scalar(mccGetRealVectorElement(t, static_cast<double>(k)));
}
inline Matrix minus_in_order(Matrix s, const Matrix& t) {
  for (std::size_t k = 1; k <= t.numel(); ++k) s = s - element_of(t, k);
  return s;
}
inline Matrix plus_in_order(Matrix s, const Matrix& t) {
  for (std::size_t k = 1; k <= t.numel(); ++k) s = s + element_of(t, k);
  return s;
}

}  // namespace psens
