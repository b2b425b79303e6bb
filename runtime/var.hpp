// A variable of a body: a matrix value with a defined flag and the name that messages show.
// Every variable starts undefined and empty; it becomes defined when an input is taken into it or
// a statement assigns it, and stays defined for the rest of the call.
#pragma once

#include <utility>

#include "runtime/matrix.hpp"

namespace psens {

// "variable q undefined, line 18": raised by a guard that finds its variable undefined.
[[noreturn]] void raise_undefined(const char* name, int line);

class Var {
 public:
  explicit Var(const char* name) : name_(name) {}
  // A variable that starts with a value (an input taken in): defined from the start.
  Var(const char* name, Matrix value) : name_(name), defined_(true), value_(std::move(value)) {}
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;

  const char* name() const { return name_; }
  // A defined variable reads as its value inside a formula (after its statement's guard).
  operator const Matrix&() const { return value_; }
  bool defined() const { return defined_; }

  // Assignment (the runtime's mccCopy): the variable takes a copy and becomes defined.
  Var& operator=(Matrix m) {
    value_ = std::move(m);
    defined_ = true;
    return *this;
  }

  // The value without a guard, for reads the body does not guard (the Part lists the guarded
  // ones) and for writing into the value in place.
  const Matrix& value() const { return value_; }
  Matrix& value() { return value_; }
  void mark_defined() { defined_ = true; }

 private:
  const char* name_;
  bool defined_ = false;
  Matrix value_;
};

// The undefined-variable guard as part of a formula: `use(q, 18) * 3`.
inline const Matrix& use(const Var& v, int line) {
  if (!v.defined()) raise_undefined(v.name(), line);
  return v.value();
}

// A statement's guards, in the order its operations first read the variables: the first
// undefined one raises, which is the message a guard before every single read would give.
template <class... V>
void guard(int line, const V&... vars) {
  (use(vars, line), ...);
}

// The runtime's copy into a variable.
inline void mccCopy(Var& dst, Matrix value) { dst = std::move(value); }

}  // namespace psens
