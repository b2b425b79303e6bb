#include "studies/linearity_sweep.hpp"

#include "runtime/entry.hpp"

namespace {
constexpr const char* kIn[] = {"choice", "in"};
constexpr psens::Signature kSig = psens::signature("linearity_sweep", kIn);
}  // namespace

PSENS_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  psens::bind(kSig, psens::linearity_sweep<double>, psens::linearity_sweep<psens::cplx>, nlhs, plhs,
              nrhs, prhs);
}

PSENS_EXPORT const char* mexVersion() { return psens::kMexVersion; }
