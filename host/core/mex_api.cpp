// Our host's side of the MEX interface. An mxArray is a Matrix in a box; the C functions
// below are what plug-ins see of it.
#include <cmath>
#include <cstring>
#include <new>

#include "host/core/host.hpp"
#include "runtime/mex_api.h"

using psens::Matrix;
using psens::host::fail;

extern "C" {

void mexErrMsgTxt(const char* message) { fail(message != nullptr ? message : ""); }

int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name) {
  psens::host::Host::active().call_mex(name, nlhs, plhs, nrhs, prhs, 0);
  return 0;
}

int psensCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name,
                    int line) {
  psens::host::Host::active().call_mex(name, nlhs, plhs, nrhs, prhs, line);
  return 0;
}

int psensCallValues(int nlhs, int nrhs, const psensArrayInfo prhs[], const char* name, int line,
                    psensTakeResult take, void* context) {
  psens::host::Host::active().call_values(name, nlhs, nrhs, prhs, line, take, context);
  return 0;
}

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  return psens::host::make_array(Matrix(m, n, complexity == mxCOMPLEX)).release();
}

mxArray* mxCreateDoubleScalar(double value) {
  return psens::host::make_array(Matrix::scalar(value)).release();
}

mxArray* mxCreateString(const char* text) {
  return psens::host::make_array(Matrix::text(text != nullptr ? text : "")).release();
}

void mxDestroyArray(mxArray* array) { psens::host::destroy_array(array); }

size_t mxGetM(const mxArray* a) { return a->value.rows(); }
size_t mxGetN(const mxArray* a) { return a->value.cols(); }
void mxSetM(mxArray* a, mwSize m) { a->value.resize_linear(m, a->value.cols()); }
void mxSetN(mxArray* a, mwSize n) { a->value.resize_linear(a->value.rows(), n); }
size_t mxGetNumberOfElements(const mxArray* a) { return a->value.numel(); }
double* mxGetPr(const mxArray* a) { return const_cast<double*>(a->value.re()); }
double* mxGetPi(const mxArray* a) { return const_cast<double*>(a->value.im()); }
int mxIsComplex(const mxArray* a) { return a->value.is_complex() ? 1 : 0; }
int mxIsDouble(const mxArray* a) { return a->value.is_text() ? 0 : 1; }
int mxIsChar(const mxArray* a) { return a->value.is_text() ? 1 : 0; }
int mxIsNaN(double value) { return std::isnan(value) ? 1 : 0; }

void psensGetArrayInfo(const mxArray* a, psensArrayInfo* info) {
  const Matrix& v = a->value;
  info->m = v.rows();
  info->n = v.cols();
  info->pr = v.re();
  info->pi = v.im();
  info->is_double = v.is_text() ? 0 : 1;
}

void psensGetArrayInfos(int n, const mxArray* const arrays[], psensArrayInfo infos[]) {
  for (int k = 0; k < n; ++k) {
    if (arrays[k] != nullptr)
      psensGetArrayInfo(arrays[k], &infos[k]);
    else
      infos[k] = psensArrayInfo{};
  }
}

mxArray* psensCreateDoubleArray(mwSize m, mwSize n, const double* pr, const double* pi) {
  return psens::host::make_double_array(m, n, pr, pi);
}

}  // extern "C"
