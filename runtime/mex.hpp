// The MEX interface of the host the plug-ins are built for: psens' own, or another MEX host's.
#pragma once

#include <cstddef>
#include <cstring>

#ifdef PSENS_FOREIGN_MEX
#include <mex.h>
#else
#include "runtime/mex_api.h"
#endif

namespace psens::mex {

// What the runtime reads of an array; our host answers in one call, another host in several.
// Trivial, so that a list of them costs nothing until filled; ArrayInfo{} is all zeros.
struct ArrayInfo {
  std::size_t m, n;
  const double* pr;
  const double* pi;  // null for a real array
  bool is_double;    // numeric, not text
};

inline ArrayInfo info(const mxArray* a) {
#ifdef PSENS_FOREIGN_MEX
  ArrayInfo i{};
  i.is_double = mxIsDouble(a) && !mxIsChar(a);
  i.m = mxGetM(a);
  i.n = mxGetN(a);
  if (i.is_double) {
    i.pr = mxGetPr(a);
    i.pi = mxIsComplex(a) ? mxGetPi(a) : nullptr;
  }
  return i;
#else
  psensArrayInfo raw;
  psensGetArrayInfo(a, &raw);
  return {raw.m, raw.n, raw.pr, raw.pi, raw.is_double != 0};
#endif
}

// An m-by-n double array with a copy of the values (complex when pi is not null); null when out
// of memory.
inline mxArray* create_double(std::size_t m, std::size_t n, const double* pr, const double* pi) {
  if (m == 1 && n == 1 && pi == nullptr) return mxCreateDoubleScalar(*pr);
  mxArray* a = mxCreateDoubleMatrix(m, n, pi != nullptr ? mxCOMPLEX : mxREAL);
  if (a == nullptr) return nullptr;
  if (m == 1 && n == 1) {  // a complex scalar: two stores rather than two copies of one size
    *mxGetPr(a) = *pr;
    *mxGetPi(a) = *pi;
    return a;
  }
  const std::size_t bytes = m * n * sizeof(double);
  if (bytes != 0) {
    std::memcpy(mxGetPr(a), pr, bytes);
    if (pi != nullptr) std::memcpy(mxGetPi(a), pi, bytes);
  }
  return a;
}

// mexCallMATLAB; our host also learns the line of the calling statement.
inline void call(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name, int line) {
#ifdef PSENS_FOREIGN_MEX
  (void)line;
  mexCallMATLAB(nlhs, plhs, nrhs, prhs, name);
#else
  psensCallMATLAB(nlhs, plhs, nrhs, prhs, name, line);
#endif
}

}  // namespace psens::mex
