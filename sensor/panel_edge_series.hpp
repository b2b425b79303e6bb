// The series tables of the clamped square plate, as panel_linear_field takes them:
//   A(j) = B(j) = j*pi/2 (j = 1 .. 52), the series parameters of the square;
//   E(j), F(j) for odd j = 1 .. 51, the coefficients of the clamping moments along the edges
//   y = +-b/2 and x = +-a/2, found by sweeping the two coupled edge equations until E(51)
//   settles; E(j) = F(j) = 0 for even j.
#pragma once

#include "runtime/matrix.hpp"

namespace psens {

// The caller's statement lines that need cosh/tanh of A(i): e_first, then e_second; the same for
// B(i) at f_first and f_second. The values are evaluated once per call, by the calls at e_first
// and f_first.
struct EdgeSeriesLines {
  int e_first, e_second, f_first, f_second;
};

struct EdgeTables {
  Matrix A, B, E, F;  // 1-by-52 rows; A and B real, E and F complex
};

// A sweep that has not met the stop test after this many sweeps means the iteration cannot
// settle to the absolute tolerance (p a^2 far outside a sensor's range); the call fails then
// rather than looping for ever.
inline constexpr int kEdgeSeriesMaxSweeps = 10000;

// p is the pressure (Pa) and a the side (m), scalars, real or complex. When `sweeps` is given it
// receives the number of sweeps made.
EdgeTables panel_edge_series(const Matrix& p, const Matrix& a, EdgeSeriesLines lines,
                             int* sweeps = nullptr);

}  // namespace psens
