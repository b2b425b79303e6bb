#include "plate/panel_membrane_field_b.hpp"

#include "runtime/entry.hpp"

namespace {
constexpr const char* kIn[] = {"x", "h", "a", "q"};
constexpr const char* kOut[] = {"eps_x", "eps_y"};
constexpr psens::Signature kSig = psens::signature("panel_membrane_field_b", kIn, kOut);
}  // namespace

PSENS_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  psens::bind(kSig, psens::panel_membrane_field_b<double>,
              psens::panel_membrane_field_b<psens::cplx>, nlhs, plhs, nrhs, prhs);
}

PSENS_EXPORT const char* mexVersion() { return psens::kMexVersion; }
