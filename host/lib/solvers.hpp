// Solvers over a C++ callable, so that the command line hands them any function value and the
// tests call them directly.
#pragma once

#include <functional>

namespace psens::host::lib {

struct MinimumOptions {
  double tol_x = 1e-4;  // Octave's default TolX
  int max_iter = 500, max_fun_evals = 500;
};

struct Minimum {
  double x = 0, fval = 0;
  int info = 0;  // 1 converged, 0 out of iterations or evaluations
  int iterations = 0, evaluations = 0;
};

// The minimum of f on [a, b] by Brent's method: golden-section steps, and parabolic ones where
// they are accepted, as Octave's fminbnd takes them (the same steps, so the same result).
Minimum fminbnd(const std::function<double(double)>& f, double a, double b,
                const MinimumOptions& options = {});

}  // namespace psens::host::lib
