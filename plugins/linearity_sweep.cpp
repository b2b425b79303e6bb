/*
 * Registers psens::linearity_sweep under "Studies", which plots how far the bridge output departs
 * from being proportional to pressure.
 */
#include "studies/linearity_sweep.hpp"

#include "runtime/entry.hpp"

namespace {
constexpr const char* kIn[] = {"choice", "in"};
constexpr psens::Signature kSig = psens::signature("linearity_sweep", kIn);
// The reference line passes through the full-scale output, so the error at full pressure is zero
// by construction. With 100 mV at full scale, 52 mV at half pressure lies 2 mV off the line, an
// error of 2 percent in size.
constexpr const char* kAbout =
    R"(Linearity error of the bridge output against pressure: the deviation from the straight
line through zero and the full-scale output, in percent of full scale, at 21 pressures
from the full pressure down to zero, plotted against pressure in psi. Returns nothing;
draws the plot.

  choice  passed to bridge_signal: 1 circular small, 2 circular large, 3 square small,
          4 square large deflection
  in      design-parameter vector [P n w D h Rs Le T]; all eight elements are read:
            in(1) pressure, psi           in(5) diaphragm thickness, um
            in(2) strip count n            in(6) sheet resistance, ohm per square
            in(3) strip width, um          in(7) effective resistor length, um
            in(4) diaphragm size, um       in(8) temperature, degrees Celsius)";
}  // namespace

PSENS_PLUGIN(kSig, "Studies", kAbout, psens::linearity_sweep)
