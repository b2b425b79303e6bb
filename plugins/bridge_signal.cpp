#include "sensor/bridge_signal.hpp"

#include "runtime/entry.hpp"

namespace {
constexpr const char* kIn[] = {"choice", "q", "a", "h", "RL", "R_l", "R0", "V_s", "G_par", "G_per"};
constexpr const char* kOut[] = {"Vout"};
constexpr psens::Signature kSig = psens::signature("bridge_signal", kIn, kOut);
}  // namespace

PSENS_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  psens::bind(kSig, psens::bridge_signal<double>, psens::bridge_signal<psens::cplx>, nlhs, plhs,
              nrhs, prhs);
}

PSENS_EXPORT const char* mexVersion() { return psens::kMexVersion; }
