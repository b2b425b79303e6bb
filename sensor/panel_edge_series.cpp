#include "sensor/panel_edge_series.hpp"

#include <utility>

#include "runtime/error.hpp"
#include "runtime/ops.hpp"
#include "runtime/services.hpp"

namespace psens {

namespace {

constexpr int kLast = 51;  // last (odd) term of the series

// First element of a host function of one scalar, called by name at `line`.
double host_value(const char* name, int line, double x) {
  return mccGetRealVectorElement(call1(name, line, Matrix::scalar(x)), 1);
}

// sum over odd k of T(k) / (k^3 (1 + (i/k)^2)^2), in increasing k from 0, reading the table as it
// stands (entries already replaced in this sweep included).
cplx coupling_sum(const Matrix& T, int i) {
  cplx s = 0.0;
  for (int k = 1; k <= kLast; k += 2) {
    const double ik = static_cast<double>(i) / k;
    const double g = 1 + ik * ik;
    s += mccGetVectorElement(T, k) / (mcmRealPowerInt(k, 3) * (g * g));
  }
  return s;
}

// The right-hand side and the solution of one edge equation for term i with the parameter
// alpha: the free-edge rotation of the loaded plate minus that of the other edges' moments.
cplx edge_coefficient(const Matrix& p, const Matrix& a, double alpha, int i, cplx coupling,
                      int first_line, int second_line) {
  const double pi = mcmPi();
  const cplx X = mccGetVectorElement(((p * 4.0) * a) * a, 1);
  const double c1 = host_value("cosh", first_line, alpha);
  const double t1 = host_value("tanh", first_line, alpha);
  const cplx R = (X / (mcmRealPowerInt(pi, 3) * mcmRealPowerInt(i, 4))) * (alpha / (c1 * c1) - t1) -
                 (static_cast<double>(i * 8) * coupling) / pi;
  const double t2 = host_value("tanh", second_line, alpha);
  const double c2 = host_value("cosh", second_line, alpha);
  return (i / (t2 + alpha / (c2 * c2))) * R;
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
      const double alpha = mccGetRealVectorElement(t.A, i);
      set_element(
          t.E, i,
          edge_coefficient(p, a, alpha, i, coupling_sum(t.F, i), lines.e_first, lines.e_second),
          true);
      const double beta = mccGetRealVectorElement(t.B, i);
      set_element(
          t.F, i,
          edge_coefficient(p, a, beta, i, coupling_sum(t.E, i), lines.f_first, lines.f_second),
          true);
    }
  }
  if (sweeps != nullptr) *sweeps = count;
  return t;
}

}  // namespace psens
