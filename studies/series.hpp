// Small pieces the studies share: building a series one element at a time, and the texts that
// go to the host's graphics.
#pragma once


#include "runtime/matrix.hpp"
#include "runtime/ops.hpp"
#include "runtime/services.hpp"
#include "runtime/var.hpp"

namespace psens {

// series(k) = v for a 1-by-1 v; a real v keeps a real series real, a complex v makes it complex.
inline void put(Var& series, double k, const Matrix& v) {
  if (v.is_complex())
    mccSetVectorElement(series, k, v.at(0));
  else
    mccSetRealVectorElement(series, k, v.real(0));
}

// A result of a call by name taken as a 1-by-1 value with its context text, stored as series(k):
// the real version takes a real value where its statements keep the value real.
template <bool Real>
void put_result(Var& series, double k, const Matrix& result, const char* context) {
  if constexpr (Real)
    mccSetRealVectorElement(series, k, mccImportReal(result, context));
  else
    mccSetVectorElement(series, k, mccImportScalar(result, context));
}

// "choice == value", with the host's `if` rule: true only when every element is equal.
inline bool is_choice(const Matrix& choice, double value) {
  return mccIfCondition(eq(choice, Matrix::scalar(value)));
}

inline Matrix text(const char* s) { return Matrix::text(s); }

}  // namespace psens
