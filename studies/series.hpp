// Small pieces the studies share: building a series one element at a time, and the texts that
// go to the host's graphics.
#pragma once

#include <string>
#include <type_traits>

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

// The context text of a value a study takes from a call by name at `line`, as its messages show
// it: " (study, line N): T_" with T the value's temporary in the real version of the body, a kind
// ('R' real, 'C' complex) and a number 0 or 1. The complex version holds every such value complex,
// as C with the same number for an R, and with the other number for a C. The text is made only
// for a message: nearly every call hands back the 1-by-1 value it should.
struct Context {
  const char* study;
  int line;
  char kind;
  int number;
  std::string text() const {
    return " (" + std::string(study) + ", line " + std::to_string(line) + "): " + kind +
           std::to_string(number) + "_";
  }
};

template <class K>
Context context(const char* study, int line, char kind, int number) {
  if constexpr (!std::is_same_v<K, double>) {
    if (kind == 'C') number = 1 - number;
    kind = 'C';
  }
  return {study, line, kind, number};
}

// A result of a call by name taken as a 1-by-1 value, or the runtime's error with its context.
inline cplx take_scalar(const Matrix& result, const Context& where) {
  return result.is_scalar() ? result.at(0) : mccImportScalar(result, where.text().c_str());
}

// The same, stored as series(k): the real version takes a real value where its statements keep
// the value real.
template <bool Real>
void put_result(Var& series, double k, const Matrix& result, const Context& where) {
  if constexpr (Real)
    mccSetRealVectorElement(series, k, take_scalar(result, where).real());
  else
    mccSetVectorElement(series, k, take_scalar(result, where));
}

// "choice == value", with the host's `if` rule: true only when every element is equal.
inline bool is_choice(const Matrix& choice, double value) {
  return mccIfCondition(eq(choice, Matrix::scalar(value)));
}

inline Matrix text(const char* s) { return Matrix::text(s); }

}  // namespace psens
