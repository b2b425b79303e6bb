#include "host/lib/solvers.hpp"

#include <cmath>
#include <limits>

namespace psens::host::lib {

namespace {
double sign(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }
}  // namespace

Minimum fminbnd(const std::function<double(double)>& f, double a, double b,
                const MinimumOptions& options) {
  const double eps = std::numeric_limits<double>::epsilon();
  const double c = 0.5 * (3 - std::sqrt(5.0));
  Minimum m;
  double v = a + c * (b - a), w = v, x = v;
  double e = 0, d = 0;
  m.evaluations = 1;
  double fv = f(x), fw = fv, fx = fv;
  while (m.iterations < options.max_iter && m.evaluations < options.max_fun_evals) {
    const double xm = 0.5 * (a + b);
    const double tol = 2 * eps * std::fabs(x) + options.tol_x / 3;
    if (std::fabs(x - xm) <= 2 * tol - 0.5 * (b - a)) {
      m.info = 1;
      break;
    }
    bool golden = true;
    if (std::fabs(e) > tol) {
      // The minimum of the parabola through x, w and v.
      double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2 * (q - r);
      p *= -sign(q);
      q = std::fabs(q);
      r = e;
      e = d;
      if (std::fabs(p) < std::fabs(0.5 * q * r) && p > q * (a - x) && p < q * (b - x)) {
        golden = false;
        d = p / q;
        const double u = x + d;
        // Not too close to the ends of the interval.
        if (std::fmin(u - a, b - u) < 2 * tol) d = tol * (sign(xm - x) + (xm == x ? 1 : 0));
      }
    }
    if (golden) {
      e = x >= xm ? a - x : b - x;
      d = c * e;
    }
    // Not too close to x either.
    const double u = x + std::fmax(std::fabs(d), tol) * (sign(d) + (d == 0 ? 1 : 0));
    const double fu = f(u);
    ++m.evaluations;
    ++m.iterations;
    if (fu < fx) {
      (u < x ? b : a) = x;
      v = w;
      fv = fw;
      w = x;
      fw = fx;
      x = u;
      fx = fu;
    } else {
      (u < x ? a : b) = u;
      if (fu <= fw || w == x) {
        v = w;
        fv = fw;
        w = u;
        fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
  m.x = x;
  m.fval = fx;
  return m;
}

}  // namespace psens::host::lib
