#include "sensor/piezo.hpp"

#include "runtime/entry.hpp"

namespace {
constexpr const char* kIn[] = {"N", "T", "option"};
constexpr const char* kOut[] = {"P"};
constexpr psens::Signature kSig = psens::signature("piezo", kIn, kOut);
}  // namespace

PSENS_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  psens::bind(kSig, psens::piezo<double>, psens::piezo<psens::cplx>, nlhs, plhs, nrhs, prhs);
}

PSENS_EXPORT const char* mexVersion() { return psens::kMexVersion; }
