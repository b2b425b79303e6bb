#include "sensor/panel_edge_series.hpp"

#include <utility>

#include "runtime/error.hpp"
#include "runtime/ops.hpp"
#include "runtime/services.hpp"

namespace psens {

namespace {

constexpr int kLast = 51;  // last (odd) term of the series

// sum over odd k of T(k) / (k^3 (1 + (i/k)^2)^2), in increasing k from 0, reading the table as it
// stands (entries already replaced in this sweep included). The divisors do not change from sweep
// to sweep: w holds them for this i, k = 1, 3, ..., 51.
cplx coupling_sum(const Matrix& T, const double* w) {
  cplx s = 0.0;
  for (int k = 1; k <= kLast; k += 2) s += mccGetVectorElement(T, k) / w[k / 2];
  return s;
}

double divisor(int i, int k) {
  const double ik = static_cast<double>(i) / k;
  const double g = 1 + ik * ik;
  return mcmRealPowerInt(k, 3) * (g * g);
}

// The right-hand side and the solution of one edge equation for term i with the parameter
// alpha (cosh and tanh of it given): the free-edge rotation of the loaded plate minus that of the
// other edges' moments. X is 4 p a^2.
cplx edge_coefficient(cplx X, double alpha, double cosh_alpha, double tanh_alpha, int i,
                      cplx coupling) {
  const double pi = mcmPi();
  const double c1 = cosh_alpha, t1 = tanh_alpha;
  const cplx R = (X / (mcmRealPowerInt(pi, 3) * mcmRealPowerInt(i, 4))) * (alpha / (c1 * c1) - t1) -
                 (static_cast<double>(i * 8) * coupling) / pi;
  const double t2 = tanh_alpha, c2 = cosh_alpha;
  return (i / (t2 + alpha / (c2 * c2))) * R;
}

// Element j (from 1) of v(1), v(3), ..., v(51) as a row.
Matrix odd_entries(const Matrix& v) {
  Matrix r;
  for (int m = 1; m <= kLast; m += 2) set_element(r, (m + 1) / 2, v.real(m - 1), false);
  return r;
}

}  // namespace

EdgeTables panel_edge_series(const Matrix& p, const Matrix& a, EdgeSeriesLines lines, int* sweeps) {
  const double pi = mcmPi();
  EdgeTables t;
  for (int m = 1; m <= kLast; m += 2) {
    set_element(t.A, m, (m * pi) * 0.5, false);
    set_element(t.A, m + 1, ((m + 1) * pi) * 0.5, false);
    set_element(t.B, m, (m * pi) * 0.5, false);
    set_element(t.B, m + 1, ((m + 1) * pi) * 0.5, false);
    set_element(t.E, m, 1.0, true);
    set_element(t.E, m + 1, 0.0, true);
    set_element(t.F, m, 1.0, true);
    set_element(t.F, m + 1, 0.0, true);
  }

  // The series parameters stay as set, so the host's cosh and tanh of them are evaluated once:
  // one call by name each over all odd terms, at the line of the first statement that needs them.
  const Matrix alpha = odd_entries(t.A), beta = odd_entries(t.B);
  const Matrix cosh_A = call1("cosh", lines.e_first, alpha);
  const Matrix tanh_A = call1("tanh", lines.e_first, alpha);
  const Matrix cosh_B = call1("cosh", lines.f_first, beta);
  const Matrix tanh_B = call1("tanh", lines.f_first, beta);
  // So are 4 p a^2 and the divisors of the coupling sums.
  const cplx X = mccGetVectorElement(((p * 4.0) * a) * a, 1);
  double w[(kLast + 1) / 2][(kLast + 1) / 2];
  for (int i = 1; i <= kLast; i += 2)
    for (int k = 1; k <= kLast; k += 2) w[i / 2][k / 2] = divisor(i, k);

  // Each sweep updates the tables in place, so every sum sees the newest entries. The test is
  // absolute and looks at the last term only; a NaN difference ends the loop.
  cplx e_prev = 1000.0;
  int count = 0;
  for (;;) {
    const cplx d = mccGetVectorElement(t.E, kLast) - e_prev;
    if (!(mcmHypot(d.real(), d.imag()) > 1e-12)) break;
    if (count == kEdgeSeriesMaxSweeps) raise("edge-moment series did not converge");
    ++count;
    e_prev = mccGetVectorElement(t.E, kLast);
    for (int i = 1; i <= kLast; i += 2) {
      const int j = (i + 1) / 2;
      const double a_i = mccGetRealVectorElement(alpha, j);
      set_element(
          t.E, i,
          edge_coefficient(X, a_i, mccGetRealVectorElement(cosh_A, j),
                           mccGetRealVectorElement(tanh_A, j), i, coupling_sum(t.F, w[i / 2])),
          true);
      const double b_i = mccGetRealVectorElement(beta, j);
      set_element(
          t.F, i,
          edge_coefficient(X, b_i, mccGetRealVectorElement(cosh_B, j),
                           mccGetRealVectorElement(tanh_B, j), i, coupling_sum(t.E, w[i / 2])),
          true);
    }
  }
  if (sweeps != nullptr) *sweeps = count;
  return t;
}

}  // namespace psens
