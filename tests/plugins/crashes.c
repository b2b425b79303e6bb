/* Writes through a null pointer: the process ends, and psens says which plug-in was running. */
#include "hostile.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  (void)nlhs;
  (void)plhs;
  (void)prhs;
  volatile int* volatile nowhere = 0;
  *nowhere = nrhs;
}
