#include "studies/opt.hpp"

#include "runtime/entry.hpp"

namespace {
constexpr const char* kIn[] = {"choice", "in"};
constexpr psens::Signature kSig = psens::signature("opt", kIn);
}  // namespace

PSENS_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  psens::bind(kSig, psens::opt<double>, psens::opt<psens::cplx>, nlhs, plhs, nrhs, prhs);
}

PSENS_EXPORT const char* mexVersion() { return psens::kMexVersion; }
