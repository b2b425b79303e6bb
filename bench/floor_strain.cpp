#include "floor_strain.hpp"

#include <Eigen/Dense>
#include <cmath>
#include <complex>
#include <numbers>

#include "host/core/balance.hpp"

namespace psens::floor {

namespace {
constexpr double pi = std::numbers::pi;
double sq(double v) { return v * v; }

}  // namespace

Strains disk_membrane_field(double q, double r, double h, double a) {
  using cplx = std::complex<double>;
  const double D = (1.5e11 * (h * h * h)) / ((1 - 0.27 * 0.27) * 12);
  const double z = -h * 0.5;
  const double A2 = a * a, R2 = r * r;
  const double p1 = 0.5037214 / h / h, p4 = ((-q) * (a * a * a * a)) * 0.015625 / D;
  Eigen::Matrix3d companion;
  companion << -0.0 / p1, -1 / p1, -p4 / p1, 1, 0, 0, 0, 1, 0;
  host::balance(companion);
  const Eigen::Vector3cd w = Eigen::EigenSolver<Eigen::Matrix3d>(companion, false).eigenvalues();
  cplx w0 = 0, C1 = 0, C2 = 0;
  for (int k = 0; k < 3; ++k)
    if ((w(k) * w(k)).real() >= 0) {
      w0 = w(k);
      C1 = 1.185 * w0 * w0 / a / a / a;
      C2 = -1.75 * w0 * w0 / a / a / a / a;
    }
  const double m = -z;
  const cplx t = ((8.0 * w0) * R2) / A2 / A2;
  const cplx s = ((4.0 * w0) * (1 - R2 / A2)) / A2;
  const cplx bend = m * (t - s);
  const cplx stretch = ((a - r) * (C1 + C2 * r) - r * (C1 + C2 * r)) + (r * (a - r)) * C2;
  const cplx slope = (((8.0 * w0) * w0) * R2) * sq(1 - R2 / A2) / A2 / A2;
  const cplx er = (bend + stretch) + slope;
  const cplx b = ((z * 4) * w0) * (1 - R2 / A2) / A2;
  const cplx et = b + (a - r) * (C1 + C2 * r);
  return {er.real(), et.real()};
}

Strains panel_linear_field(double q, double x, double h, double a, const double* A, const double* B,
                           const double* E, const double* F) {
  const double y = 0;
  const double D = (150e9 * (h * h * h)) / ((1 - 0.27 * 0.27) * 12);
  const double z = -h * 0.5;
  const double b = a;
  const double c1 = ((((4 * q) * a) * a) * a) * a / ((pi * pi * pi * pi * pi) * D);
  const double c2 = (-a * a) / ((2 * pi * pi) * D);
  const double c3 = (-b * b) / ((2 * pi * pi) * D);
  double S1 = 0, S2 = 0, S3 = 0, S4 = 0, S5 = 0, S6 = 0;
  for (int m = 1; m <= 51; m += 2) {
    const double s = ((m - 1) / 2) % 2 == 0 ? 1.0 : -1.0;
    const double lambda = (m * pi) / a, mu = (m * pi) / b;
    const double alpha = A[m - 1], beta = B[m - 1];
    const double l2 = sq(lambda), m2 = sq(mu), ly = lambda * y, my = mu * y, mx = mu * x;
    const double s5 = s / (double(m) * m * m * m * m);
    const double mm = double(m) * m;
    S1 = S1 - (s5 * (l2 * std::cos(lambda * x))) *
                  ((1 - (alpha * std::tanh(alpha) + 2) * (std::cosh(ly) / (2 * std::cosh(alpha)))) +
                   (ly * std::sinh(ly)) / (2 * std::cosh(alpha)));
    S2 = S2 + (((s5 * std::cos(lambda * x)) * l2) / (2 * std::cosh(alpha))) *
                  ((-((alpha * std::tanh(alpha) + 2) * std::cosh(ly)) + 2 * std::cosh(ly)) +
                   ly * std::sinh(ly));
    S3 = S3 - (((s * E[m - 1] / (mm * std::cosh(alpha))) * l2) * std::cos(lambda * x)) *
                  (ly * std::sinh(ly) - (alpha * std::tanh(alpha)) * std::cosh(ly));
    S4 = S4 + (((s * E[m - 1] / (mm * std::cosh(alpha))) * std::cos(lambda * x)) * l2) *
                  ((2 * std::cosh(ly) + ly * std::sinh(ly)) -
                   (alpha * std::tanh(alpha)) * std::cosh(ly));
    S5 = S5 +
         (((s * F[m - 1] / (mm * std::cosh(beta))) * std::cos(my)) * m2) *
             ((2 * std::cosh(mx) + mx * std::sinh(mx)) - (beta * std::tanh(beta)) * std::cosh(mx));
    S6 = S6 - (((s * F[m - 1] / (mm * std::cosh(beta))) * m2) * std::cos(my)) *
                  (mx * std::sinh(mx) - (beta * std::tanh(beta)) * std::cosh(mx));
  }
  return {((S1 * c1 + S3 * c2) + S5 * c3) * (-z), ((S2 * c1 + S4 * c2) + S6 * c3) * (-z)};
}

Strains panel_membrane_field(double x, double, double a, double w0) {
  const double y = 0;
  const double c = ((w0 * 0.14481) * w0) / (a * 0.5);
  const double wx = ((-w0 * pi) * std::sin((pi * x) / a)) * std::cos((pi * y) / a) / a;
  const double ux = (((c * 2) * pi) * std::cos(((pi * 2) * x) / a)) * std::cos((pi * y) / a) / a;
  const double wy = ((-w0 * pi) * std::sin((pi * y) / a)) * std::cos((pi * x) / a) / a;
  const double vy = (((c * 2) * pi) * std::cos(((pi * 2) * y) / a)) * std::cos((pi * x) / a) / a;
  return {ux + (wx * wx) * 0.5, vy + (wy * wy) * 0.5};
}

Strains panel_membrane_field_b(double x, double h, double a, double q) {
  const double y = 0;
  const double D = (150e9 * (h * h * h)) / ((1 - 0.27 * 0.27) * 12);
  const double z = -h * 0.5;
  const double a2 = a * a;
  const double four_pi4 = 4 * (pi * pi * pi * pi), three_pi2 = 3 * (pi * pi),
               four_pi2 = 4 * (pi * pi);
  double ex = 0, ey = 0;
  for (int i = 1; i <= 25; ++i) {
    const double si = i % 2 == 0 ? 1.0 : -1.0;
    for (int j = 1; j <= 25; ++j) {
      const double sj = j % 2 == 0 ? 1.0 : -1.0;
      const double i2 = double(i) * i, j2 = double(j) * j;
      const double W =
          ((q * a2) * a2) / ((four_pi4 * D) * (3 * i2 * i2 + 2 * i2 * j2 + 3 * j2 * j2) +
                             ((((three_pi2 * a2) * (i2 + j2)) * 0.0002) * 150e9) * h / (1 - 0.27));
      const double k = ((four_pi2 * z) / a2) * W;
      ex = ex - ((((k * i2) * si) * std::cos(((2 * i * pi) * x) / a)) * (1 - sj)) *
                    std::cos(((2 * j * pi) * y) / a);
      ey = ey - (((k * j2) * sj) * (1 - si * std::cos(((2 * i * pi) * x) / a))) *
                    std::cos(((2 * j * pi) * y) / a);
    }
  }
  return {ex, ey};
}

int panel_edge_series(double p, double a, double* A, double* B, double* E, double* F) {
  for (int m = 1; m <= 51; m += 2) {
    A[m - 1] = B[m - 1] = (m * pi) * 0.5;
    A[m] = B[m] = ((m + 1) * pi) * 0.5;
    E[m - 1] = F[m - 1] = 1;
    E[m] = F[m] = 0;
  }
  double e_prev = 1000;
  int sweeps = 0;
  while (std::fabs(E[50] - e_prev) > 1e-12 && sweeps < 10000) {
    ++sweeps;
    e_prev = E[50];
    for (int i = 1; i <= 51; i += 2) {
      const double pi3 = pi * pi * pi, i4 = double(i) * i * i * i;
      double SF = 0;
      for (int k = 1; k <= 51; k += 2)
        SF += F[k - 1] / ((double(k) * k * k) * sq(1 + sq(double(i) / k)));
      double X = ((p * 4) * a) * a;
      double al = A[i - 1];
      double R = (X / (pi3 * i4)) * (al / sq(std::cosh(al)) - std::tanh(al)) - ((i * 8) * SF) / pi;
      E[i - 1] = (i / (std::tanh(al) + al / sq(std::cosh(al)))) * R;
      double SE = 0;
      for (int k = 1; k <= 51; k += 2)
        SE += E[k - 1] / ((double(k) * k * k) * sq(1 + sq(double(i) / k)));
      X = ((p * 4) * a) * a;
      al = B[i - 1];
      R = (X / (pi3 * i4)) * (al / sq(std::cosh(al)) - std::tanh(al)) - ((i * 8) * SE) / pi;
      F[i - 1] = (i / (std::tanh(al) + al / sq(std::cosh(al)))) * R;
    }
  }
  return sweeps;
}

}  // namespace psens::floor
