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
/* psensGetArrayInfo of arrays[0 .. n - 1] at once; a null array reads as all zeros. */
void psensGetArrayInfos(int n, const mxArray* const arrays[], psensArrayInfo infos[]);
/* An m-by-n double array holding a copy of the m*n values at pr (and at pi when pi is not null:
 * the array is then complex); out of memory, it fails as mxCreateDoubleMatrix does. */
mxArray* psensCreateDoubleArray(mwSize m, mwSize n, const double* pr, const double* pi);

/* psens extension: psensCallMATLAB with the arguments given as values and the results handed
 * back one by one, so that a call needs no array of the caller's per argument or result. The
 * host takes its own copy of each argument (prhs[k] describes it; an argument with is_double 0
 * is text whose pr holds the character codes). For each result k in order, k from 0 to
 * max(nlhs, 1) - 1, it calls take(context, k, result) while it still holds the result; result is
 * null for a result the callee left out. take copies what it keeps; the host frees the results
 * after, also when take raises an error. */
typedef void (*psensTakeResult)(void* context, int k, const psensArrayInfo* result);
int psensCallValues(int nlhs, int nrhs, const psensArrayInfo prhs[], const char* name, int line,
                    psensTakeResult take, void* context);

#ifdef __cplusplus
}
#endif

#endif
