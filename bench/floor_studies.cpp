#include "floor_studies.hpp"

#include <cmath>
#include <numbers>

#include "floor_strain.hpp"

namespace psens::floor::studies {

namespace {

constexpr double kE = 150000000000.0, kNu = 0.27;

struct Params {
  double P, n, w, a, h, Rs, Le, T, G_par, G_per, R0, c;
};

double resistor_squares(double strip, double n2) {
  const double link = ((n2 - 1.0) * 5e-6) / 5e-6;
  const double end = (8e-6 * 2.0) / 6e-6;
  return (strip + link) + end;
}

double resistance(const Params& p, double l) {
  const double n2 = p.n * 2.0;
  return p.Rs * resistor_squares((n2 * (l + p.c)) / p.w, n2) + 200.0;
}

Params design_params(const Design& d, double c) {
  Params p;
  p.c = c;
  p.P = d.in[0] * 6895.0;
  p.n = d.in[1];
  p.w = d.in[2] * 1e-6;
  p.a = d.in[3] * 1e-6;
  p.h = d.in[4] * 1e-6;
  p.Rs = d.in[5];
  p.Le = d.in[6] * 1e-6;
  p.T = d.in[7] + 273.0;
  const double P_NT = floor::piezo(1e16, p.T, 1.0);
  const double pi_par = 153.9 * 1e-12, pi_per = -87.3 * 1e-12, one_minus_nu2 = 1.0 - kNu * kNu;
  const double par = pi_par * P_NT, per = pi_per * P_NT;
  p.G_par = (kE * (par + kNu * per)) / one_minus_nu2 + 1.0 / (1.0 - kNu);
  p.G_per = (kE * (per + kNu * par)) / one_minus_nu2 + (1.0 - kNu * 2.0) / (1.0 - kNu);
  const double n2 = p.n * 2.0;
  p.R0 = p.Rs * resistor_squares((n2 * c) / p.w, n2) + 200.0;
  return p;
}

// The complex version of the built-in-tension strain, as panel_profile_plot reaches it (its
// pressure carries an imaginary part, so cos goes through the complex form).
as_called::ComplexStrains membrane_b(cplx x, cplx h, cplx a, cplx q) {
  constexpr double pi = std::numbers::pi;
  const cplx D = (150e9 * (h * h * h)) / ((1 - 0.27 * 0.27) * 12);
  const cplx z = -h * 0.5;
  const cplx a2 = a * a;
  const double four_pi4 = 4 * (pi * pi * pi * pi), three_pi2 = 3 * (pi * pi),
               four_pi2 = 4 * (pi * pi);
  const double y = 0;
  cplx ex = 0.0, ey = 0.0;
  for (int i = 1; i <= 25; ++i) {
    const cplx si = i % 2 == 0 ? 1.0 : -1.0;
    for (int j = 1; j <= 25; ++j) {
      const cplx sj = j % 2 == 0 ? 1.0 : -1.0;
      const double i2 = double(i) * i, j2 = double(j) * j;
      const cplx W =
          ((q * a2) * a2) / ((four_pi4 * D) * (3 * i2 * i2 + 2 * i2 * j2 + 3 * j2 * j2) +
                             ((((three_pi2 * a2) * (i2 + j2)) * 0.0002) * 150e9) * h / (1 - 0.27));
      const cplx k = ((four_pi2 * z) / a2) * W;
      ex = ex - ((((k * i2) * si) * std::cos(((2 * i * pi) * x) / a)) * (1.0 - sj)) *
                    std::cos(((2 * j * pi) * y) / a);
      ey = ey - (((k * j2) * sj) * (1.0 - si * std::cos(((2 * i * pi) * x) / a))) *
                    std::cos(((2 * j * pi) * y) / a);
    }
  }
  return {ex, ey};
}

}  // namespace

cplx opt(double choice, const Design& d) {
  const Params p = design_params(d, 2e-6);
  const double s = (p.a * 0.5) / 50.0;
  cplx sum = 0.0;
  for (int k = 1; k <= 51; ++k) {
    const double x = (k - 1.0) * s;
    const double dR = resistance(p, x) - p.R0;
    cplx V = 0.0;
    if (x != 0.0)
      V = floor::bridge_signal(choice, p.P, p.a, p.h, x, dR, p.R0, 5000.0, p.G_par, p.G_per);
    sum += V + x * 1e6;
  }
  return sum;
}

cplx linearity_sweep(double choice, const Design& d) {
  const Params p = design_params(d, 3e-6);
  const double dR = resistance(p, p.Le) - p.R0;
  const cplx V0 =
      floor::bridge_signal(choice, p.P, p.a, p.h, p.Le, dR, p.R0, 5000.0, p.G_par, p.G_per);
  const cplx K = V0 / p.P;
  const double dp = p.P / 20.0;
  cplx sum = 0.0;
  for (int k = 1; k <= 21; ++k) {
    const double p_k = p.P - dp * (k - 1.0);
    const cplx V = p_k == 0.0 ? 0.0
                              : floor::bridge_signal(choice, p_k, p.a, p.h, p.Le, dR, p.R0, 5000.0,
                                                     p.G_par, p.G_per);
    const cplx L = K * p_k;
    const cplx e = V == L ? 0.0 : (V - L) / V0;
    sum += (p_k / 6895.0) + e * 100.0;
  }
  return sum;
}

cplx disk_profile_plot(double choice, const Design& d) {
  const double P = d.in[0] * 6895.0, D = d.in[3] * 1e-6, h = d.in[4] * 1e-6, a = D * 0.5;
  const double s = a / 50.0;
  cplx sum = 0.0;
  for (int k = 1; k <= 51; ++k) {
    const double r = (k - 1.0) * s;
    if (choice == 1) {
      const Strains e = floor::disk_linear_field(P, r, h, a);
      sum += e.first + e.second;
    } else if (choice == 2) {
      const as_called::ComplexStrains e = as_called::disk_membrane_field(P, r, h, a);
      sum += e.first + e.second;
    }
    sum += r * 1e6;
  }
  return sum;
}

cplx panel_profile_plot(double choice, const Design& d) {
  const double q = d.in[0] * 6895.0, a = d.in[3] * 1e-6, h = d.in[4] * 1e-6;
  cplx q_eff = q, w0 = 0.0;
  if (choice == 2) {
    const as_called::PanelDeflection def = as_called::panel_deflection(q, a, h);
    w0 = def.w0;
    q_eff = def.q_eff;
  }
  as_called::EdgeTables t;
  if (choice == 1 || choice == 2) as_called::panel_edge_series(q_eff, a, t);
  const double dx = (a * 0.5) / 100.0;
  cplx sum = 0.0;
  for (int k = 1; k <= 101; ++k) {
    const double x = (k - 1.0) * dx;
    if (choice == 1) {
      const as_called::ComplexStrains e = as_called::panel_linear_field(q_eff, x, h, a, t);
      sum += e.first + e.second;
    } else if (choice == 2) {
      const as_called::ComplexStrains b = as_called::panel_linear_field(q_eff, x, h, a, t);
      const as_called::ComplexStrains m = as_called::panel_membrane_field(x, h, a, w0);
      sum += (b.first + m.first) + (b.second + m.second);
    } else if (choice == 3) {
      const as_called::ComplexStrains e = membrane_b(x, h, a, q_eff);
      sum += e.first + e.second;
    }
    sum += x * 1e6;
  }
  return sum;
}

}  // namespace psens::floor::studies
