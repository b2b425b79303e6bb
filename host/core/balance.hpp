// Balancing of an eigenvalue problem, shared by the host's roots and the benchmarks' plain-C++
// version of it.
#pragma once

#include <Eigen/Dense>
#include <cmath>
#include <complex>

namespace psens::host {

// |z| exactly as std::abs computes it, the hypotenuse of the two parts, with a value of no
// imaginary part taken as the magnitude of its real part: hypot(x, 0) is |x| exactly, and a
// companion matrix of real coefficients held as complex values is all such entries.
inline double magnitude(double x) { return std::abs(x); }
inline double magnitude(const std::complex<double>& z) {
  return z.imag() == 0.0 ? std::abs(z.real()) : std::abs(z);
}

// Balances a matrix by diagonal similarity with powers of two, so that the eigenvalues of a
// badly scaled companion matrix come out with full relative accuracy.
template <class M>
void balance(M& a) {
  const Eigen::Index n = a.rows();
  bool converged = false;
  for (int sweep = 0; sweep < 100 && !converged; ++sweep) {
    converged = true;
    for (Eigen::Index i = 0; i < n; ++i) {
      double c = 0, r = 0;
      for (Eigen::Index j = 0; j < n; ++j)
        if (j != i) {
          c += magnitude(a(j, i));
          r += magnitude(a(i, j));
        }
      if (c == 0 || r == 0 || !std::isfinite(c) || !std::isfinite(r)) continue;
      double f = 1, g = r / 2, s = c + r;
      while (c < g) {
        f *= 2;
        c *= 4;
      }
      g = r * 2;
      while (c > g) {
        f /= 2;
        c /= 4;
      }
      if ((c + r) / f < 0.95 * s) {
        converged = false;
        a.row(i) /= f;
        a.col(i) *= f;
      }
    }
  }
}

}  // namespace psens::host
