/*
 * Registers psens::opt under "Studies", which sweeps the resistor length that linearity_sweep
 * takes from in(7).
 */
#include "studies/opt.hpp"

#include "runtime/entry.hpp"

namespace {
constexpr const char* kIn[] = {"choice", "in"};
constexpr psens::Signature kSig = psens::signature("opt", kIn);
// in(7) still needs a place in the vector, or the temperature would no longer be at in(8). In the
// example the size of 1000 um ends the sweep at 500 um. The output is in millivolts because
// bridge_signal answers in the supply's unit and 5000 stands for 5 V.
constexpr const char* kAbout =
    R"(Bridge output voltage at the full pressure for 51 effective resistor lengths, from 0 to
half the diaphragm size, plotted against the effective length in micrometres (output in
millivolts for the supply of 5000). Returns nothing; draws the plot.

  choice  passed to bridge_signal: 1 circular small, 2 circular large, 3 square small,
          4 square large deflection (1 and 3 draw a solid line, 2 and 4 red dash-dot)
  in      design-parameter vector [P n w D h Rs Le T]; this study reads all but in(7):
            in(1) pressure, psi           in(5) diaphragm thickness, um
            in(2) strip count n            in(6) sheet resistance, ohm per square
            in(3) strip width, um          in(8) temperature, degrees Celsius
            in(4) diaphragm size (diameter or side), um

Example: in = [15 1 5 1000 20 100 10 27]; opt(1, in); print('opt.svg'))";
}  // namespace

PSENS_PLUGIN(kSig, "Studies", kAbout, psens::opt)
