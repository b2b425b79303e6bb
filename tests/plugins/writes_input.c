/* Doubles every element of its first input in place, both parts, then hands that input back. */
#include "hostile.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  (void)nlhs;
  if (nrhs < 1) mexErrMsgTxt("writes_input: one input needed");
  double* re = mxGetPr(prhs[0]);
  double* im = mxGetPi(prhs[0]);
  for (size_t k = 0; k < mxGetNumberOfElements(prhs[0]); ++k) {
    re[k] *= 2;
    if (im != NULL) im[k] *= 2;
  }
  plhs[0] = (mxArray*)prhs[0];
}
