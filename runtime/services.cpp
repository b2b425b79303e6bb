#include "runtime/services.hpp"

#include <cstdlib>
#include <string>

#include "runtime/error.hpp"
#include "runtime/mex.hpp"
#include "runtime/var.hpp"

namespace psens {

void raise(const std::string& message) {
#ifdef PSENS_FOREIGN_MEX
  // A foreign host's mexErrMsgTxt may put the function's name before the text; its own error
  // function, called by name as error('%s', message), reports the text exactly as ours does.
  mxArray* args[2] = {mxCreateString("%s"), mxCreateString(message.c_str())};
  mxArray* none[1] = {nullptr};
  mexCallMATLAB(0, none, 2, args, "error");
#endif
  mexErrMsgTxt(message.c_str());
  std::abort();  // mexErrMsgTxt does not return
}

void raise_undefined(const char* name, int line) {
  raise(std::string("variable ") + name + " undefined, line " + std::to_string(line));
}

namespace {

constexpr int kMaxArgs = 16;  // what a body passes or asks for at most

mxArray* to_array(const Matrix& m) {
  mxArray* a = m.is_text() ? mxCreateString(m.to_string().c_str())
                           : mex::create_double(m.rows(), m.cols(), m.re(), m.im());
  if (a == nullptr) raise(kOutOfMemory);
  return a;
}

Matrix from_array(const mxArray* a, const char* name) {
  if (a == nullptr) return Matrix();
  const mex::ArrayInfo i = mex::info(a);
  if (!i.is_double) raise(std::string("the result of ") + name + " is not a numeric matrix.");
  return from_parts(i.m, i.n, i.pr, i.pi);
}

}  // namespace

// The arrays made here belong to the running call: the host frees them if an error ends it, so
// only the way that completes destroys them, as soon as they are read.
void mccCallMATLAB(int nlhs, Matrix out[], int nrhs, const Matrix* const in[], const char* name,
                   int line) {
  if (nrhs > kMaxArgs || nlhs > kMaxArgs || nrhs < 0 || nlhs < 0)
    raise("mccCallMATLAB: too many arguments.");
  mxArray* args[kMaxArgs];
  for (int k = 0; k < nrhs; ++k) args[k] = to_array(*in[k]);
  const int slots = nlhs > 0 ? nlhs : 1;
  mxArray* results[kMaxArgs];
  for (int k = 0; k < slots; ++k) results[k] = nullptr;
  mex::call(nlhs, results, nrhs, args, name, line);
  for (int k = 0; k < nrhs; ++k) mxDestroyArray(args[k]);
  for (int k = 0; k < slots; ++k) {
    out[k] = from_array(results[k], name);
    if (results[k] != nullptr) mxDestroyArray(results[k]);
  }
}

cplx mccImportScalar(const Matrix& result, const char* context) {
  if (!result.is_scalar()) raise("Expected a 1-by-1 result, got " + size_text(result) + context);
  return result.at(0);
}

}  // namespace psens
