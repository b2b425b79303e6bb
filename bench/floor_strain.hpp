// The literal floor of the strain functions and the edge-moment series: the same arithmetic in
// the same order as plain scalar C++ (doubles for the real version's values, the cubic's roots
// from the same companion-matrix eigenvalues), no Matrix, no host, no calls by name; every
// statement takes its own hyperbolic values.
#pragma once

#include "floor.hpp"

namespace psens::floor {

[[gnu::noinline]] Strains disk_membrane_field(double q, double r, double h, double a);
// A, B, E, F hold at least 51 entries, read at odd m from 1 (A[m - 1]).
[[gnu::noinline]] Strains panel_linear_field(double q, double x, double h, double a,
                                             const double* A, const double* B, const double* E,
                                             const double* F);
[[gnu::noinline]] Strains panel_membrane_field(double x, double h, double a, double w0);
[[gnu::noinline]] Strains panel_membrane_field_b(double x, double h, double a, double q);
// Fills A, B, E, F (52 entries each); returns the number of sweeps.
[[gnu::noinline]] int panel_edge_series(double p, double a, double* A, double* B, double* E,
                                        double* F);

}  // namespace psens::floor
