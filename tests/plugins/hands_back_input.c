/* Hands its first input back as its output. */
#include "hostile.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  (void)nlhs;
  if (nrhs < 1) mexErrMsgTxt("hands_back_input: one input needed");
  plhs[0] = (mxArray*)prhs[0];
}
