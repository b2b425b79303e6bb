#include "floor.hpp"

namespace psens::floor {

Strains disk_linear_field(double q, double r, double h, double a) {
  const double one_minus_nu2 = 1 - 0.27 * 0.27, eight_E = 1.5e11 * 8;
  const double t6 = (r / a) * (r / a);
  const double er = (-((3 * q * a * a) * one_minus_nu2) * (1 - 3 * t6)) / (eight_E * h * h);
  const double u6 = (r / a) * (r / a);
  const double et = (-((3 * q * a * a) * one_minus_nu2) * (1 - u6)) / (eight_E * h * h);
  return {er, et};
}

}  // namespace psens::floor
