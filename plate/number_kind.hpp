// What the real and the complex version of a body do differently, in one place: how an element
// is read (its real part, or both parts), how a scalar from the host is taken, and how the
// element-wise sine and cosine are reached (the runtime's in the real version, the host's by
// name in the complex version).
#pragma once

#include <type_traits>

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

}  // namespace psens
