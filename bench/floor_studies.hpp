// The literal floor of the four studies: the same loops as the study bodies, calling the floors of
// piezo, bridge_signal and the strain functions where the studies call them by name. Drawing is
// left out, as in the host's benchmark (its graphics are no-op stand-ins there).
#pragma once

#include "floor.hpp"

namespace psens::floor::studies {

// The design-parameter vector of the studies (pressure psi, strips, width um, size um, thickness
// um, sheet resistance, effective length um, temperature C).
struct Design {
  double in[8];
};

// Each returns a checksum of what it would draw (the sum of its series), so that nothing is left
// out as unused.
[[gnu::noinline]] cplx opt(double choice, const Design& d);
[[gnu::noinline]] cplx linearity_sweep(double choice, const Design& d);
[[gnu::noinline]] cplx disk_profile_plot(double choice, const Design& d);
[[gnu::noinline]] cplx panel_profile_plot(double choice, const Design& d);

}  // namespace psens::floor::studies
