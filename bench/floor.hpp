// The literal floor: each function's arithmetic in the same order, as plain scalar C++ with no
// Matrix, no host and no plug-in boundary. Kept out of line so nothing is hoisted across calls.
#pragma once

namespace psens::floor {

struct Strains {
  double first, second;
};

[[gnu::noinline]] Strains disk_linear_field(double q, double r, double h, double a);

}  // namespace psens::floor
