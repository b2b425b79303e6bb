#include "runtime/services.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>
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

struct ArrayDeleter {
  void operator()(mxArray* a) const { mxDestroyArray(a); }
};
using OwnedArray = std::unique_ptr<mxArray, ArrayDeleter>;

OwnedArray to_array(const Matrix& m) {
  if (m.is_text()) return OwnedArray(mxCreateString(m.to_string().c_str()));
  OwnedArray a(mex::create_double(m.rows(), m.cols(), m.re(), m.im()));
  if (!a) raise(kOutOfMemory);
  return a;
}

Matrix from_info(const mex::ArrayInfo& i, const char* name) {
  if (!i.is_double) raise(std::string("the result of ") + name + " is not a numeric matrix.");
  const bool complex = i.pi != nullptr;
  if (i.m == 1 && i.n == 1)  // most results: no storage to fill
    return complex ? Matrix::scalar(cplx(i.pr[0], i.pi[0])) : Matrix::scalar(i.pr[0]);
  Matrix m = Matrix::uninitialized(i.m, i.n, complex);  // written whole below
  const std::size_t bytes = m.numel() * sizeof(double);
  if (bytes != 0) {
    std::memcpy(m.re(), i.pr, bytes);
    if (complex) std::memcpy(m.im(), i.pi, bytes);
  }
  return m;
}

Matrix from_array(const mxArray* a, const char* name) {
  if (a == nullptr) return Matrix();
  return from_info(mex::info(a), name);
}

std::string size_of(const Matrix& m) {
  return std::to_string(m.rows()) + "x" + std::to_string(m.cols());
}

}  // namespace

namespace {

// The arrays [0, count) of one side of a call, destroyed when the call is done with them (also
// when an error unwinds it). Only the slots in use are touched: a call by name passes a handful.
struct ArrayList {
  static constexpr int kMax = 16;
  mxArray* at[kMax];
  int count = 0;
  ArrayList() = default;
  ArrayList(const ArrayList&) = delete;
  ArrayList& operator=(const ArrayList&) = delete;
  ~ArrayList() {
    for (int k = 0; k < count; ++k)
      if (at[k] != nullptr) mxDestroyArray(at[k]);
  }
};

#ifndef PSENS_FOREIGN_MEX
// Where psensCallValues leaves the results of a call.
struct ResultSink {
  Matrix* out;
  const char* name;
};

void take_result(void* context, int k, const psensArrayInfo* result) {
  const auto& sink = *static_cast<const ResultSink*>(context);
  Matrix& out = sink.out[k];
  if (result == nullptr) {
    out = Matrix();
  } else if (result->is_double && result->m == 1 && result->n == 1) {  // most results
    out = result->pi != nullptr ? Matrix::scalar(cplx(*result->pr, *result->pi))
                                : Matrix::scalar(*result->pr);
  } else {
    out = from_info({result->m, result->n, result->pr, result->pi, result->is_double != 0},
                    sink.name);
  }
}
#endif

}  // namespace

void mccCallMATLAB(int nlhs, Matrix out[], int nrhs, const Matrix* const in[], const char* name,
                   int line) {
  if (nrhs > ArrayList::kMax || nlhs > ArrayList::kMax || nrhs < 0 || nlhs < 0)
    raise("mccCallMATLAB: too many arguments.");
#ifndef PSENS_FOREIGN_MEX
  // Numbers go as values: our host copies them itself and hands the results back the same way,
  // with no array of ours per argument or result. Text keeps the array path below, which sends
  // it as characters.
  psensArrayInfo values[ArrayList::kMax];
  bool any_text = false;
  for (int k = 0; k < nrhs; ++k) {
    const Matrix& m = *in[k];
    any_text = any_text || m.is_text();
    values[k] = {m.rows(), m.cols(), m.re(), m.im(), 1};
  }
  if (!any_text) {
    ResultSink sink{out, name};
    psensCallValues(nlhs, nrhs, values, name, line, take_result, &sink);
    return;
  }
#endif
  ArrayList args;
  for (int k = 0; k < nrhs; ++k) {
    args.at[k] = to_array(*in[k]).release();
    args.count = k + 1;
  }
  ArrayList results;
  const int slots = nlhs > 0 ? nlhs : 1;
  for (int k = 0; k < slots; ++k) results.at[k] = nullptr;
  results.count = slots;
#ifdef PSENS_FOREIGN_MEX
  (void)line;
  mexCallMATLAB(nlhs, results.at, nrhs, args.at, name);
#else
  psensCallMATLAB(nlhs, results.at, nrhs, args.at, name, line);
#endif
  for (int k = 0; k < slots; ++k) out[k] = from_array(results.at[k], name);
}

cplx mccImportScalar(const Matrix& result, const char* context) {
  if (!result.is_scalar())
    raise("Expected a 1-by-1 result, got " + size_of(result) + context);
  return result.at(0);
}

double mccImportReal(const Matrix& result, const char* context) {
  return mccImportScalar(result, context).real();
}

}  // namespace psens
