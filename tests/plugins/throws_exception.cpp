// Throws a C++ exception out of mexFunction: a standard one for input 1, anything else for 2.
#include <stdexcept>

#include "runtime/mex_api.h"

extern "C" __attribute__((visibility("default"))) void mexFunction(int, mxArray*[], int nrhs,
                                                                   const mxArray* prhs[]) {
  if (nrhs > 0 && mxGetPr(prhs[0])[0] == 2) throw 42;
  throw std::runtime_error("the plug-in's own failure");
}

extern "C" __attribute__((visibility("default"))) const char* mexVersion() {
  return "MATLAB 5.2 native (inlined)";
}
