#include "floor.hpp"

#include <Eigen/Dense>
#include <array>
#include <cmath>
#include <numbers>

#include "host/core/balance.hpp"
#include "sensor/piezo.hpp"  // the Fermi-Dirac tables (data only)

namespace psens::floor {

Strains disk_linear_field(double q, double r, double h, double a) {
  const double one_minus_nu2 = 1 - 0.27 * 0.27, eight_E = 1.5e11 * 8;
  const double t6 = (r / a) * (r / a);
  const double er = (-((3 * q * a * a) * one_minus_nu2) * (1 - 3 * t6)) / (eight_E * h * h);
  const double u6 = (r / a) * (r / a);
  const double et = (-((3 * q * a * a) * one_minus_nu2) * (1 - u6)) / (eight_E * h * h);
  return {er, et};
}

namespace {

constexpr double pi = std::numbers::pi;

// x^n by repeated product, as the runtime forms integer powers.
template <class T>
T ipow(T x, int n) {
  T r = x;
  for (int i = 1; i < n; ++i) r *= x;
  return r;
}

// The host's roots for a cubic with non-zero end coefficients: the eigenvalues of the balanced
// companion matrix.
std::array<cplx, 3> roots_cubic(const double c[4]) {
  Eigen::Matrix3d comp = Eigen::Matrix3d::Zero();
  for (int j = 0; j < 3; ++j) comp(0, j) = -c[1 + j] / c[0];
  comp(1, 0) = 1;
  comp(2, 1) = 1;
  host::balance(comp);
  Eigen::EigenSolver<Eigen::Matrix3d> es(comp, false);
  return {es.eigenvalues()(0), es.eigenvalues()(1), es.eigenvalues()(2)};
}

// (-1)^n for integer n, by repeated product of the complex -1.
cplx sign_power(int n) {
  if (n == 0) return 1.0;
  cplx r = -1.0;
  for (int i = 1; i < n; ++i) r *= cplx(-1.0);
  return r;
}

cplx coupling_sum(const cplx T[], int i) {
  cplx s = 0.0;
  for (int k = 1; k <= 51; k += 2) {
    const double ik = static_cast<double>(i) / k;
    const double g = 1 + ik * ik;
    s += T[k] / (ipow(static_cast<double>(k), 3) * (g * g));
  }
  return s;
}

cplx edge_coefficient(cplx p, double a, double alpha, int i, cplx coupling) {
  const cplx X = ((p * 4.0) * a) * a;
  const double c1 = std::cosh(alpha), t1 = std::tanh(alpha);
  const cplx R = (X / (ipow(pi, 3) * ipow(static_cast<double>(i), 4))) * (alpha / (c1 * c1) - t1) -
                 (static_cast<double>(i * 8) * coupling) / pi;
  const double t2 = std::tanh(alpha), c2 = std::cosh(alpha);
  return (i / (t2 + alpha / (c2 * c2))) * R;
}

}  // namespace

namespace as_called {

ComplexStrains disk_membrane_field(double q, double r, double h, double a) {
  const double D = (1.5e11 * ipow(h, 3)) / ((1 - 0.27 * 0.27) * 12);
  const double z = -h * 0.5;
  const double A2 = a * a, R2 = r * r;
  const double L = -q * ipow(a, 4);
  const double p[4] = {0.5037214 / h / h, 0.0, 1.0, (L * 0.015625) / D};
  const auto w = roots_cubic(p);
  cplx w0 = 0.0, C1 = 0.0, C2 = 0.0;
  for (const cplx& wk : w)
    if ((wk * wk).real() >= 0.0) {
      w0 = wk;
      C1 = (1.185 * w0) * w0 / a / a / a;
      C2 = (-1.75 * w0) * w0 / a / a / a / a;
    }
  const double m = -z;
  const cplx t = ((8.0 * w0) * R2) / A2 / A2;
  const cplx s = ((4.0 * w0) * (1.0 - R2 / A2)) / A2;
  const cplx bend = m * (t - s);
  const cplx stretch = ((a - r) * (C1 + C2 * r) - r * (C1 + C2 * r)) + (r * (a - r)) * C2;
  const double u = 1.0 - R2 / A2;
  const cplx slope = ((((8.0 * w0) * w0) * R2) * (u * u)) / A2 / A2;
  const cplx b = (((z * 4.0) * w0) * (1.0 - R2 / A2)) / A2;
  return {(bend + stretch) + slope, b + (a - r) * (C1 + C2 * r)};
}

PanelDeflection panel_deflection(double q, double a, double h) {
  const double c[4] = {(1.5e11 * 31.1 * h) / ipow(a, 4), 0.0,
                       (1.5e11 * 71.3 * ipow(h, 3)) / ipow(a, 4), -q};
  const auto r = roots_cubic(c);
  cplx w0 = 0.0;
  for (const cplx& ri : r) {
    const double re = ri.real();
    if (re * re > 0 && re * q > 0) w0 = ri;
  }
  return {w0, (((w0 * 71.3) * 1.5e11) * ipow(h, 3)) / ipow(a, 4)};
}

void panel_edge_series(cplx p, double a, EdgeTables& t) {
  for (int m = 1; m <= 51; m += 2) {
    t.A[m] = t.B[m] = (m * pi) * 0.5;
    t.A[m + 1] = t.B[m + 1] = ((m + 1) * pi) * 0.5;
    t.E[m] = t.F[m] = 1.0;
    t.E[m + 1] = t.F[m + 1] = 0.0;
  }
  cplx e_prev = 1000.0;
  for (;;) {
    const cplx d = t.E[51] - e_prev;
    if (!(std::hypot(d.real(), d.imag()) > 1e-12)) break;
    e_prev = t.E[51];
    for (int i = 1; i <= 51; i += 2) {
      t.E[i] = edge_coefficient(p, a, t.A[i], i, coupling_sum(t.F, i));
      t.F[i] = edge_coefficient(p, a, t.B[i], i, coupling_sum(t.E, i));
    }
  }
}

ComplexStrains panel_linear_field(cplx q, cplx x, cplx h, cplx a, const EdgeTables& t) {
  const cplx D = (150e9 * ipow(h, 3)) / ((1 - 0.27 * 0.27) * 12);
  const cplx z = -h * 0.5;
  const cplx b = a;
  const cplx c1 = ((((4.0 * q) * a) * a) * a) * a / (ipow(pi, 5) * D);
  const cplx c2 = (-a * a) / ((2 * pi * pi) * D);
  const cplx c3 = (-b * b) / ((2 * pi * pi) * D);
  const double y = 0;
  cplx S1 = 0.0, S2 = 0.0, S3 = 0.0, S4 = 0.0, S5 = 0.0, S6 = 0.0;
  for (int m = 1; m <= 51; m += 2) {
    const cplx s_m = sign_power((m - 1) / 2);
    const cplx lambda = (m * pi) / a, mu = (m * pi) / b;
    const cplx alpha = t.A[m], beta = t.B[m];
    const cplx lambda2 = lambda * lambda, mu2 = mu * mu;
    const cplx ly = lambda * y, my = mu * y;
    const cplx s_m5 = s_m / ipow(static_cast<double>(m), 5);
    {
      const cplx cos_lx = std::cos(lambda * x), tanh_a = std::tanh(alpha), cosh_ly = std::cosh(ly);
      const cplx cosh_a = std::cosh(alpha), sinh_ly = std::sinh(ly), cosh_a2 = std::cosh(alpha);
      const cplx bracket = (1.0 - (alpha * tanh_a + 2.0) * (cosh_ly / (2.0 * cosh_a))) +
                           (ly * sinh_ly) / (2.0 * cosh_a2);
      S1 = S1 - (s_m5 * (lambda2 * cos_lx)) * bracket;
    }
    {
      const cplx cos_lx = std::cos(lambda * x), cosh_a = std::cosh(alpha),
                 tanh_a = std::tanh(alpha);
      const cplx cosh_ly = std::cosh(ly), cosh_ly2 = std::cosh(ly), sinh_ly = std::sinh(ly);
      const cplx bracket = (-((alpha * tanh_a + 2.0) * cosh_ly) + 2.0 * cosh_ly2) + ly * sinh_ly;
      S2 = S2 + (((s_m5 * cos_lx) * lambda2) / (2.0 * cosh_a)) * bracket;
    }
    {
      const cplx E_m = t.E[m], cosh_a = std::cosh(alpha);
      const cplx factor = (s_m * E_m) / (ipow(static_cast<double>(m), 2) * cosh_a);
      const cplx cos_lx = std::cos(lambda * x), sinh_ly = std::sinh(ly), tanh_a = std::tanh(alpha);
      const cplx cosh_ly = std::cosh(ly);
      const cplx bracket = ly * sinh_ly - (alpha * tanh_a) * cosh_ly;
      S3 = S3 - ((factor * lambda2) * cos_lx) * bracket;
    }
    {
      const cplx E_m = t.E[m], cosh_a = std::cosh(alpha);
      const cplx factor = (s_m * E_m) / (ipow(static_cast<double>(m), 2) * cosh_a);
      const cplx cos_lx = std::cos(lambda * x), cosh_ly = std::cosh(ly), sinh_ly = std::sinh(ly);
      const cplx tanh_a = std::tanh(alpha), cosh_ly2 = std::cosh(ly);
      const cplx bracket = (2.0 * cosh_ly + ly * sinh_ly) - (alpha * tanh_a) * cosh_ly2;
      S4 = S4 + ((factor * cos_lx) * lambda2) * bracket;
    }
    {
      const cplx F_m = t.F[m], cosh_b = std::cosh(beta);
      const cplx factor = (s_m * F_m) / (ipow(static_cast<double>(m), 2) * cosh_b);
      const cplx cos_my = std::cos(my), mx = mu * x;
      const cplx cosh_mx = std::cosh(mx), sinh_mx = std::sinh(mx), tanh_b = std::tanh(beta);
      const cplx cosh_mx2 = std::cosh(mx);
      const cplx bracket = (2.0 * cosh_mx + mx * sinh_mx) - (beta * tanh_b) * cosh_mx2;
      S5 = S5 + ((factor * cos_my) * mu2) * bracket;
    }
    {
      const cplx F_m = t.F[m], cosh_b = std::cosh(beta);
      const cplx factor = (s_m * F_m) / (ipow(static_cast<double>(m), 2) * cosh_b);
      const cplx cos_my = std::cos(my), mx = mu * x;
      const cplx sinh_mx = std::sinh(mx), tanh_b = std::tanh(beta), cosh_mx = std::cosh(mx);
      const cplx bracket = mx * sinh_mx - (beta * tanh_b) * cosh_mx;
      S6 = S6 - ((factor * mu2) * cos_my) * bracket;
    }
  }
  return {((S1 * c1 + S3 * c2) + S5 * c3) * (-z), ((S2 * c1 + S4 * c2) + S6 * c3) * (-z)};
}

ComplexStrains panel_membrane_field(cplx x, cplx /*h*/, cplx a, cplx w0) {
  const double y = 0;
  const cplx c = ((w0 * 0.14481) * w0) / (a * 0.5);
  const cplx pi_x_a = (pi * x) / a, pi_y_a = (pi * y) / a;
  const cplx wx = ((-w0 * pi) * std::sin(pi_x_a)) * std::cos(pi_y_a) / a;
  const cplx ux = (((c * 2.0) * pi) * std::cos(((pi * 2) * x) / a)) * std::cos(pi_y_a) / a;
  const cplx wy = ((-w0 * pi) * std::sin(pi_y_a)) * std::cos((pi * x) / a) / a;
  const cplx vy = (((c * 2.0) * pi) * std::cos(((pi * 2) * y) / a)) * std::cos((pi * x) / a) / a;
  return {ux + (wx * wx) * 0.5, vy + (wy * wy) * 0.5};
}

}  // namespace as_called

cplx bridge_signal(double choice, double q, double a, double h, double RL, double R_l, double R0,
                   double V_s, double G_par, double G_per) {
  cplx q_eff = q, w0 = 0.0;
  as_called::EdgeTables t;
  if (choice == 4) {
    const as_called::PanelDeflection d = as_called::panel_deflection(q, a, h);
    w0 = d.w0;
    q_eff = d.q_eff;
  }
  if (choice == 3 || choice == 4) as_called::panel_edge_series(q_eff, a, t);
  // The circular small-deflection strains are real; every other choice sums complex values.
  double dR_real = 0;
  cplx dR = 0.0;
  const double dx = RL / 40;
  for (int i = 1; i <= 40; ++i) {
    const double x = a * 0.5 - dx * i;
    if (choice == 1) {
      const Strains e = disk_linear_field(q, x, h, a * 0.5);
      dR_real = dR_real + (G_par * e.first + G_per * e.second) * dx;
    } else {
      as_called::ComplexStrains e;
      if (choice == 2) {
        e = as_called::disk_membrane_field(q, x, h, a * 0.5);
      } else if (choice == 3) {
        e = as_called::panel_linear_field(q_eff, x, h, a, t);
      } else {
        const as_called::ComplexStrains b = as_called::panel_linear_field(q_eff, x, h, a, t);
        const as_called::ComplexStrains m = as_called::panel_membrane_field(x, h, a, w0);
        e = {b.first + m.first, b.second + m.second};
      }
      dR = dR + (G_par * e.first + G_per * e.second) * dx;
    }
  }
  if (RL == 0) return 0.0;
  if (choice == 1) {
    dR_real = dR_real / RL;
    return ((R_l * dR_real) / ((R_l + R0) * 2 + R_l * dR_real)) * V_s;
  }
  dR = dR / RL;
  return ((R_l * dR) / ((R_l + R0) * 2 + R_l * dR)) * V_s;
}

double piezo(double N, double T, double option) {
  // The body copies its two tables on every call; so does the floor.
  std::array<double, kFermiTableSize> eta_tab = kFermiEta, F_tab = kFermiF;
  const double m = option == 2 ? 0.55 : 0.33, g = option == 2 ? 1 : 6;
  const double hbar = 4.135e-15 / (pi * 2), k = 8.617e-05;
  const double kT = k * T;
  const double F = ((N * ipow(pi, 2)) / (g * std::sqrt(2.0))) * std::pow((m * kT) / hbar, 0.5 * -3);
  double eta = 0;
  for (std::size_t i = 1;; ++i) {
    if (F_tab[i - 1] <= F && F <= F_tab[i]) {
      eta = eta_tab[i - 1] +
            (eta_tab[i] - eta_tab[i - 1]) / (F_tab[i] - F_tab[i - 1]) * (F - F_tab[i - 1]);
      break;
    }
    if (F < F_tab[0]) {
      eta = eta_tab[0];
      break;
    }
    if (F > F_tab[eta_tab.size() - 1]) {
      eta = eta_tab[eta_tab.size() - 1];
      break;
    }
    if (i + 1 == F_tab.size()) return std::nan("");  // the body ends with an index error here
  }
  const double Ef = eta * kT;
  return (300 / T) / ((1 + std::exp(-Ef / kT)) * std::log(1 + std::exp(Ef / kT)));
}

}  // namespace psens::floor
