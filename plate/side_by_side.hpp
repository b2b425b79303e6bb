// Evaluating an element-wise host function once for every term of a series: the terms' arguments
// side by side in one value, one call by name, each term's block read back. The host's elementary
// functions are element-wise and pure, so every element comes out as a call of its own would give
// it, to the last bit.
#pragma once

#include <array>
#include <cstddef>

#include "plate/same_bits.hpp"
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

// v's one value as a 1-by-1 when every element of v has the same bits, otherwise v itself. Taken
// with scalar expansion, the 1-by-1 gives every element-wise result the same bits as the whole.
inline Matrix one_value(const Matrix& v) {
  if (v.numel() < 2) return v;
  const Matrix first = v.is_complex() ? Matrix::scalar(v.at(0)) : Matrix::scalar(v.real(0));
  for (std::size_t k = 1; k < v.numel(); ++k) {
    const Matrix element = v.is_complex() ? Matrix::scalar(v.at(k)) : Matrix::scalar(v.real(k));
    if (!same_bits(element, first)) return v;
  }
  return first;
}

// f(v) for an element-wise pure f: when every element of v is one and the same value, f of that
// value alone, spread over v's shape (each element is what f gives it in the whole); otherwise
// f(v) itself.
template <class F>
Matrix once_for_all(const Matrix& v, F f) {
  const Matrix one = one_value(v);
  if (!one.is_scalar() || v.is_scalar()) return f(v);
  const Matrix value = f(one);
  Matrix r(v.rows(), v.cols(), value.is_complex());
  for (std::size_t k = 0; k < r.numel(); ++k) {
    r.re()[k] = value.real(0);
    if (value.is_complex()) r.im()[k] = value.imag(0);
  }
  return r;
}

}  // namespace psens
