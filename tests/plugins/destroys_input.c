/* Destroys its first input, then hands back twice the first element it still reads there. */
#include "hostile.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  (void)nlhs;
  if (nrhs < 1) mexErrMsgTxt("destroys_input: one input needed");
  mxDestroyArray((mxArray*)prhs[0]);
  plhs[0] = mxCreateDoubleScalar(2 * mxGetPr(prhs[0])[0]);
}
