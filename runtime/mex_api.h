/* The host services a plug-in may use: psens' own declaration of the MEX interface. Our host
 * implements it (host/core/mex_api.cpp); a build for another MEX host compiles the plug-ins
 * against that host's own declarations instead, so only functions with the usual MEX signatures
 * belong here, plus the psens extensions at the end. */
#ifndef PSENS_MEX_API_H
#define PSENS_MEX_API_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mxArray_tag mxArray;
typedef size_t mwSize;
typedef size_t mwIndex;
typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* Raises an error with the text; never returns. */
void mexErrMsgTxt(const char* message);

/* Calls the function called name (a built-in, a plug-in or a graphics function) with nrhs inputs,
 * asking for nlhs outputs, which the callee leaves in plhs; returns 0. The outputs belong to the
 * caller, who destroys them. An error of the callee ends the caller too. */
int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name);

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity);
mxArray* mxCreateDoubleScalar(double value);
mxArray* mxCreateString(const char* text);
void mxDestroyArray(mxArray* array);

size_t mxGetM(const mxArray* array);
size_t mxGetN(const mxArray* array);
void mxSetM(mxArray* array, mwSize m);
void mxSetN(mxArray* array, mwSize n);
size_t mxGetNumberOfElements(const mxArray* array);
double* mxGetPr(const mxArray* array);
double* mxGetPi(const mxArray* array);
int mxIsComplex(const mxArray* array);
int mxIsDouble(const mxArray* array);
int mxIsChar(const mxArray* array);
int mxIsNaN(double value);

/* psens extension: mexCallMATLAB that also names the statement line of the call, so that the host
 * can tell where a call came from. */
int psensCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name,
                    int line);

/* psens extensions: one call where the usual interface needs several. Every argument and result
 * of a call by name goes through these, so each saved call across the library boundary counts. */
typedef struct {
  size_t m, n;
  const double* pr;
  const double* pi; /* null for a real array */
  int is_double;    /* a numeric (double) array: not text */
} psensArrayInfo;
/* Shape, kind and storage of an array at once. */
void psensGetArrayInfo(const mxArray* array, psensArrayInfo* info);
/* An m-by-n double array holding a copy of the m*n values at pr (and at pi when pi is not null:
 * the array is then complex); out of memory, it fails as mxCreateDoubleMatrix does. */
mxArray* psensCreateDoubleArray(mwSize m, mwSize n, const double* pr, const double* pi);

#ifdef __cplusplus
}
#endif

#endif
