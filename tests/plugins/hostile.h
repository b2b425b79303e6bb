/* What the hostile test plug-ins share: the exports a host looks for. */
#ifndef PSENS_TEST_HOSTILE_H
#define PSENS_TEST_HOSTILE_H

#include "runtime/mex_api.h"

#define HOSTILE_EXPORT __attribute__((visibility("default")))

HOSTILE_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
HOSTILE_EXPORT const char* mexVersion(void) { return "MATLAB 5.2 native (inlined)"; }

#endif
