// What the real and the complex version of a body do differently, in one place: how an element
// is read (its real part, or both parts), how a scalar from the host is taken, and how the
// element-wise sine and cosine are reached (the runtime's in the real version, the host's by
// name in the complex version).
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

#include "plate/same_bits.hpp"
#include "runtime/ops.hpp"
#include "runtime/services.hpp"

namespace psens {

template <class K>
inline constexpr bool is_complex_kind = std::is_same_v<K, cplx>;

// Element k (from 1) of m, with its imaginary part in the complex version.
template <class K>
K element(const Matrix& m, double k) {
  if constexpr (is_complex_kind<K>)
    return mccGetVectorElement(m, k);
  else
    return mccGetRealVectorElement(m, k);
}

// The host's function `name` of the scalar x, called by name at `line`; its first element.
template <class K>
K host_scalar(const char* name, int line, K x) {
  return element<K>(call1(name, line, Matrix::scalar(x)), 1);
}

template <class K>
Matrix cosine(const Matrix& x, int line) {
  if constexpr (is_complex_kind<K>)
    return call1("cos", line, x);
  else
    return mccCos(x);
}

template <class K>
Matrix sine(const Matrix& x, int line) {
  if constexpr (is_complex_kind<K>)
    return call1("sin", line, x);
  else
    return mccSin(x);
}

// A scalar quotient in the runtime's complex division (a real divisor divides each part).
inline cplx quotient(cplx a, cplx b) { return mcmDivide(a, b); }
inline cplx quotient(cplx a, double b) { return mcmDivide(a, b); }
inline double quotient(double a, double b) { return a / b; }

// The sines and cosines one call of a body needs, each distinct argument evaluated once (the
// functions are pure and element-wise, so a value already formed is what a second evaluation
// would give). An argument is the same when it has the same shape, kind and bits; the first
// statement that needs a value evaluates it, at its own line.
template <class K>
class SinesAndCosines {
 public:
  Matrix cos(const Matrix& x, int line) { return value(false, x, line); }
  Matrix sin(const Matrix& x, int line) { return value(true, x, line); }

 private:
  struct Entry {
    bool sine = false;
    Matrix arg, value;
  };
  Matrix value(bool sine, const Matrix& x, int line) {
    for (std::size_t k = 0; k < count_; ++k)
      if (entries_[k].sine == sine && same_bits(entries_[k].arg, x)) return entries_[k].value;
    Matrix v = sine ? psens::sine<K>(x, line) : cosine<K>(x, line);
    // (a body needs a few; past the last slot a value is only evaluated)
    if (count_ < kMax) entries_[count_++] = {sine, x, v};
    return v;
  }
  static constexpr std::size_t kMax = 8;
  std::array<Entry, kMax> entries_;
  std::size_t count_ = 0;
};

}  // namespace psens
