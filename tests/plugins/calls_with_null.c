/* Calls cos by name with a null where the call needs something: its input 1, 2 or 3 picks the
 * null argument, the null name or null room for the outputs. */
#include "hostile.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  (void)nlhs;
  (void)plhs;
  if (nrhs < 1) mexErrMsgTxt("calls_with_null: one input needed");
  const double which = mxGetPr(prhs[0])[0];
  mxArray* args[1] = {0};
  mxArray* out[1];
  if (which == 1) mexCallMATLAB(1, out, 1, args, "cos");
  args[0] = mxCreateDoubleScalar(0);
  if (which == 2) mexCallMATLAB(1, out, 1, args, 0);
  if (which == 3) mexCallMATLAB(1, 0, 1, args, "cos");
}
