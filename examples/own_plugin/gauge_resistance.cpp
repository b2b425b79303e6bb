// R = gauge_resistance(R0, G, eps): the resistance of a gauge of rest resistance R0 and gauge
// factor G under the strain eps, R = R0 (1 + G eps), element by element.
//
// The shape of every psens plug-in: a body written once as a template over the number kind
// (double for the real version, psens::cplx for the complex one, chosen by the inputs), the
// names of its inputs and outputs, and the entry binding that checks the argument counts, takes
// the inputs and hands the outputs back; beside them, its help text and group.
#include "runtime/entry.hpp"
#include "runtime/ops.hpp"
#include "runtime/var.hpp"

namespace {

template <class K>
void gauge_resistance(psens::Var in[], psens::Var out[]) {
  const psens::Var &R0 = in[0], &G = in[1], &eps = in[2];
  psens::Var& R = out[0];
  // Statement 1; an input left out is reported as "variable eps undefined, line 1".
  psens::guard(1, R0, G, eps);
  R = psens::times(R0, 1.0 + psens::times(G, eps));
}

constexpr const char* kIn[] = {"R0", "G", "eps"};
constexpr const char* kOut[] = {"R"};
constexpr psens::Signature kSig = psens::signature("gauge_resistance", kIn, kOut);
constexpr const char* kAbout =
    R"(Resistance of a strain gauge: R = R0 (1 + G eps), element by element.

  R0   rest resistance, ohm
  G    gauge factor
  eps  strain along the gauge)";

}  // namespace

PSENS_PLUGIN(kSig, "Sensor", kAbout, gauge_resistance)
