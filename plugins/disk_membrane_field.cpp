#include "plate/disk_membrane_field.hpp"

#include "runtime/entry.hpp"

namespace {
constexpr const char* kIn[] = {"q", "r", "h", "a"};
constexpr const char* kOut[] = {"eps_r", "eps_t"};
constexpr psens::Signature kSig = psens::signature("disk_membrane_field", kIn, kOut);
}  // namespace

PSENS_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  psens::bind(kSig, psens::disk_membrane_field<double>, psens::disk_membrane_field<psens::cplx>,
              nlhs, plhs, nrhs, prhs);
}

PSENS_EXPORT const char* mexVersion() { return psens::kMexVersion; }
