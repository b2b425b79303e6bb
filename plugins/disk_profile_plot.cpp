#include "studies/disk_profile_plot.hpp"

#include "runtime/entry.hpp"

namespace {
constexpr const char* kIn[] = {"choice", "in"};
constexpr psens::Signature kSig = psens::signature("disk_profile_plot", kIn);
}  // namespace

PSENS_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  psens::bind(kSig, psens::disk_profile_plot<double>, psens::disk_profile_plot<psens::cplx>, nlhs,
              plhs, nrhs, prhs);
}

PSENS_EXPORT const char* mexVersion() { return psens::kMexVersion; }
