/* Makes arrays (its own and the result of a call by name), then raises an error. */
#include "hostile.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  (void)nlhs;
  (void)plhs;
  (void)nrhs;
  (void)prhs;
  for (int k = 0; k < 20; ++k) mxCreateDoubleMatrix(100, 10, k % 2 ? mxCOMPLEX : mxREAL);
  mxCreateString("some text");
  mxArray* x = mxCreateDoubleScalar(0.5);
  mxArray* cos_x[1];
  mexCallMATLAB(1, cos_x, 1, &x, "cos");
  mexErrMsgTxt("arrays made, then an error");
}
