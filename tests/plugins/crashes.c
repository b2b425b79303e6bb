/* Dies of a segmentation fault, as a plug-in that writes through a bad pointer does (raised
   directly: the undefined-behaviour checker would stop a real null write before it faults). The
   process ends, and psens says which plug-in was running. */
#include <signal.h>

#include "hostile.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  (void)nlhs;
  (void)plhs;
  (void)nrhs;
  (void)prhs;
  raise(SIGSEGV);
}
