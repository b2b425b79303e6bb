#include "sensor/panel_edge_series.hpp"

#include <utility>

#include "runtime/error.hpp"
#include "runtime/ops.hpp"
#include "runtime/services.hpp"

namespace psens {

namespace {

constexpr int kLast = 51;  // last (odd) term of the series

constexpr int kOdd = (kLast + 1) / 2;  // terms i = 1, 3, ..., 51

// sum over odd k of T(k) / (k^3 (1 + (i/k)^2)^2), in increasing k from 0, reading the table as it
// stands (entries already replaced in this sweep included). T holds the odd entries T(1), T(3),
// ...; the divisors do not change from sweep to sweep: w holds them for this i.
cplx coupling_sum(const cplx* T, const double* w) {
  cplx s(0.0, 0.0);
  for (int k = 0; k < kOdd; ++k) s += T[k] / w[k];
  return s;
}

double divisor(int i, int k) {
  const double ik = static_cast<double>(i) / k;
  const double g = 1 + ik * ik;
  return mcmRealPowerInt(k, 3) * (g * g);
}

// One edge equation for term i with the parameter alpha (cosh and tanh of it given): the
// free-edge rotation of the loaded plate minus that of the other edges' moments, X being 4 p a^2,
// solved for the edge coefficient,
//   E_i = (i / (tanh alpha + alpha / cosh^2 alpha)) (load_i - 8 i coupling / pi),
//   load_i = (X / (pi^3 i^4)) (alpha / cosh^2 alpha - tanh alpha).
// Only the coupling changes from sweep to sweep; the load and the factor are formed once.
class EdgeEquation {
 public:
  EdgeEquation() = default;
  EdgeEquation(cplx X, double alpha, double cosh_alpha, double tanh_alpha, int i) : i_(i) {
    const double pi = mcmPi();
    const double c = cosh_alpha, t = tanh_alpha;
    load_ = (X / (mcmRealPowerInt(pi, 3) * mcmRealPowerInt(i, 4))) * (alpha / (c * c) - t);
    factor_ = i / (t + alpha / (c * c));
  }
  cplx solve(cplx coupling) const {
    const cplx R = load_ - (static_cast<double>(i_ * 8) * coupling) / mcmPi();
    return factor_ * R;
  }

 private:
  cplx load_;
  double factor_ = 0;
  int i_ = 0;
};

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
  // So are 4 p a^2, each term's edge equations and the divisors of the coupling sums.
  const cplx X = mccGetVectorElement(((p * 4.0) * a) * a, 1);
  EdgeEquation e_eq[kOdd], f_eq[kOdd];
  double w[kOdd][kOdd];
  for (int i = 1; i <= kLast; i += 2) {
    const int j = (i + 1) / 2;
    e_eq[j - 1] =
        EdgeEquation(X, mccGetRealVectorElement(alpha, j), mccGetRealVectorElement(cosh_A, j),
                     mccGetRealVectorElement(tanh_A, j), i);
    f_eq[j - 1] =
        EdgeEquation(X, mccGetRealVectorElement(beta, j), mccGetRealVectorElement(cosh_B, j),
                     mccGetRealVectorElement(tanh_B, j), i);
    for (int k = 1; k <= kLast; k += 2) w[i / 2][k / 2] = divisor(i, k);
  }

  // The odd entries of E and F while the sweeps run (the even ones stay 0). Each sweep updates
  // them in place, so every sum sees the newest entries. The test is absolute and looks at the
  // last term only; a NaN difference ends the loop.
  cplx E[kOdd], F[kOdd];
  for (int j = 0; j < kOdd; ++j) E[j] = F[j] = cplx(1.0, 0.0);
  cplx e_prev = 1000.0;
  int count = 0;
  for (;;) {
    const cplx d = E[kOdd - 1] - e_prev;
    if (!(mcmHypot(d.real(), d.imag()) > 1e-12)) break;
    if (count == kEdgeSeriesMaxSweeps) raise("edge-moment series did not converge");
    ++count;
    e_prev = E[kOdd - 1];
    for (int j = 0; j < kOdd; ++j) {
      E[j] = e_eq[j].solve(coupling_sum(F, w[j]));
      F[j] = f_eq[j].solve(coupling_sum(E, w[j]));
    }
  }
  for (int j = 0; j < kOdd; ++j) {
    set_element(t.E, 2 * j + 1, E[j], true);
    set_element(t.F, 2 * j + 1, F[j], true);
  }
  if (sweeps != nullptr) *sweeps = count;
  return t;
}

}  // namespace psens
