// Whether two values are the same to the last bit: what lets a body take a value it has already
// formed instead of evaluating a pure function of the same argument again.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "runtime/matrix.hpp"

namespace psens {

// Whether a and b hold the same numbers to the last bit (signed zeros and NaN payloads
// included), with the same shape and kind: a pure function then gives both the same values.
inline bool same_bits(const Matrix& a, const Matrix& b) {
  if (a.rows() != b.rows() || a.cols() != b.cols() || a.is_complex() != b.is_complex())
    return false;
  for (std::size_t k = 0; k < a.numel(); ++k) {
    if (std::bit_cast<std::uint64_t>(a.real(k)) != std::bit_cast<std::uint64_t>(b.real(k)) ||
        std::bit_cast<std::uint64_t>(a.imag(k)) != std::bit_cast<std::uint64_t>(b.imag(k)))
      return false;
  }
  return true;
}

}  // namespace psens
