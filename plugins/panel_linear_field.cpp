#include "plate/panel_linear_field.hpp"

#include "runtime/entry.hpp"

namespace {
constexpr const char* kIn[] = {"q", "x", "h", "a", "A", "B", "E", "F"};
constexpr const char* kOut[] = {"eps_x", "eps_y"};
constexpr psens::Signature kSig = psens::signature("panel_linear_field", kIn, kOut);
}  // namespace

PSENS_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  psens::bind(kSig, psens::panel_linear_field<double>, psens::panel_linear_field<psens::cplx>, nlhs,
              plhs, nrhs, prhs);
}

PSENS_EXPORT const char* mexVersion() { return psens::kMexVersion; }
