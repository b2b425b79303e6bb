// Axis limits and tick marks: "nice" values in steps of 1, 2 or 5 times a power of ten, with
// labels that stay short for strain-sized numbers by sharing a power of ten ("×10⁻³" at the top of
// the axis, as engineers know from MATLAB).
#pragma once

#include <string>
#include <vector>

namespace psens::host::graphics {

struct AxisTicks {
  double lo = 0, hi = 1;            // the axis limits, themselves tick values
  std::vector<double> values;       // lo, lo + step, ..., hi
  std::vector<std::string> labels;  // each value divided by 10^exponent, fixed decimals
  int exponent = 0;                 // the shared power of ten; 0 when labels carry plain values
};

// Ticks for data spanning [lo, hi] (the finite extremes of what is drawn), with at most
// `max_intervals` intervals. A range with no finite end gives [0, 1]; a flat range (one value c)
// is widened to c ± |c|/10, or to [-1, 1] around 0, so a flat line or a single point still sits
// inside a readable axis.
AxisTicks nice_ticks(double lo, double hi, int max_intervals = 10);

}  // namespace psens::host::graphics
