// Reaching the host from a body: calls by name and taking their results. Everything outside a
// body (a built-in, another plug-in, graphics) is reached this way and only this way.
#pragma once

#include <array>
#include <cstddef>

#include "runtime/matrix.hpp"

namespace psens {

// Calls `name` with nrhs inputs and asks for nlhs outputs, left in out[0 .. max(nlhs, 1) - 1];
// `line` is the number of the calling statement. A callee that hands back fewer outputs leaves
// the rest empty. An error of the callee ends the caller (it is never caught here).
void mccCallMATLAB(int nlhs, Matrix out[], int nrhs, const Matrix* const in[], const char* name,
                   int line);

// Convenience forms: one result, or N results, from arguments given in order.
template <class... Args>
Matrix call1(const char* name, int line, const Args&... args) {
  const Matrix* in[sizeof...(Args) + 1] = {&args...};
  Matrix out[1];
  mccCallMATLAB(1, out, static_cast<int>(sizeof...(Args)), in, name, line);
  return static_cast<Matrix&&>(out[0]);
}

template <std::size_t N, class... Args>
std::array<Matrix, N> calln(const char* name, int line, const Args&... args) {
  const Matrix* in[sizeof...(Args) + 1] = {&args...};
  std::array<Matrix, N> out;
  mccCallMATLAB(static_cast<int>(N), out.data(), static_cast<int>(sizeof...(Args)), in, name, line);
  return out;
}

// Calls with no output (graphics).
template <class... Args>
void call0(const char* name, int line, const Args&... args) {
  const Matrix* in[sizeof...(Args) + 1] = {&args...};
  Matrix out[1];
  mccCallMATLAB(0, out, static_cast<int>(sizeof...(Args)), in, name, line);
}

// Takes a result of a call as a scalar, with its imaginary part or as a real number. `context`
// names the caller, the line and the receiving variable, as " (opt, line 43): P_NT"; a result
// that is not 1 by 1 raises an error that cites it.
cplx mccImportScalar(const Matrix& result, const char* context);

}  // namespace psens
