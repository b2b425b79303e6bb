// A test plug-in with two inputs and no outputs.
#include "runtime/entry.hpp"

namespace {

template <class K>
void no_outputs(psens::Var in[], psens::Var[]) {
  psens::use(in[0], 3);
}

constexpr const char* kIn[] = {"a", "b"};
// The signature is given input names and no output list, so the body leaves its second parameter
// unnamed and assigns nothing; b is declared but never read.
constexpr psens::Signature kSig = psens::signature("no_outputs", kIn);

}  // namespace

PSENS_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  psens::bind(kSig, no_outputs<double>, no_outputs<psens::cplx>, nlhs, plhs, nrhs, prhs);
}

PSENS_EXPORT const char* mexVersion() { return psens::kMexVersion; }
