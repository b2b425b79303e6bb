// Bending strain on the centre line y = 0 of a clamped square diaphragm that carries a built-in
// biaxial strain of 0.0002, under the uniform pressure q. The deflection is a Ritz sum over the
// clamped-edge modes phi_k(s) = 1 - (-1)^k cos(2 k pi s/a), i, j = 1 .. 25, each amplitude
// balancing its own bending and membrane energy against the work of the pressure:
//   W_ij = q a^4 / (4 pi^4 D (3 i^4 + 2 i^2 j^2 + 3 j^4) + 3 pi^2 a^2 (i^2 + j^2) N),
//   N = 0.0002 E h / (1 - nu),  D = E h^3 / (12 (1 - nu^2)),  E = 150e9 Pa, nu = 0.27,
//   eps_x = -z d2w/dx2,  eps_y = -z d2w/dy2  on the face z = -h/2.
// The signs (-1)^k are powers of the complex -1, so the outputs are complex in both versions.
#pragma once

#include "plate/number_kind.hpp"
#include "plate/side_by_side.hpp"
#include "runtime/var.hpp"

namespace psens {

// The constants of the series, shared by both forms below.
struct PanelMembraneConstants {
  static constexpr double twelve_one_minus_nu2 = (1 - 0.27 * 0.27) * 12;  // 11.1252
  static constexpr double built_in_strain = 0.0002;
  static constexpr double y = 0;  // the centre line
};

// The series mode by mode, for any shape of the inputs.
template <class K>
void panel_membrane_b_by_mode(const Var& x, const Var& h, const Var& a, const Var& q, Var& eps_x,
                              Var& eps_y) {
  using C = PanelMembraneConstants;
  constexpr double y = C::y;
  const double pi = mcmPi();
  const double four_pi4 = 4 * mcmRealPowerInt(pi, 4), three_pi2 = 3 * (pi * pi);
  const double four_pi2 = 4 * (pi * pi);

  // line 13
  const Matrix D = (150e9 * mpower(use(h, 13), 3)) / C::twelve_one_minus_nu2;
  const Matrix z = -h.value() * 0.5;
  // line 18
  guard(18, a, a);
  const Matrix a2 = a * a;

  eps_x = Matrix::scalar(0.0);
  eps_y = Matrix::scalar(0.0);
  // The cosines of lines 29 and 30 take 25 distinct arguments along x and 25 across: each set is
  // evaluated once, in the first pass, by one call over all of them side by side.
  Matrix cos_x, cos_y;
  for (int i = 1; i <= 25; ++i) {
    const cplx sign_i = mcmPower(cplx(-1.0, 0.0), cplx(i, 0.0));
    for (int j = 1; j <= 25; ++j) {
      const cplx sign_j = mcmPower(cplx(-1.0, 0.0), cplx(j, 0.0));
      const double i2 = i * i, j2 = j * j;
      // line 28: the amplitude of mode (i, j) by itself
      const Matrix bending = (four_pi4 * D) * (3 * i2 * i2 + 2 * i2 * j2 + 3 * j2 * j2);
      const Matrix membrane =
          (((((three_pi2 * a2) * (i2 + j2)) * C::built_in_strain) * 150e9) * h) / (1 - 0.27);
      const Matrix W = ((use(q, 28) * a2) * a2) / (bending + membrane);
      const Matrix curvature = ((four_pi2 * z) / a2) * W;
      // line 29
      if (i == 1 && j == 1) {
        use(x, 29);
        cos_x = cosine<K>(side_by_side<25>([&](int k) { return ((2 * k * pi) * x) / a; }), 29);
        cos_y = cosine<K>(
            side_by_side<25>([&](int k) { return rdivide(Matrix::scalar((2 * k * pi) * y), a); }),
            29);
      }
      const Matrix cos_x29 = block<25>(cos_x, i), cos_y29 = block<25>(cos_y, j);
      eps_x = eps_x.value() - ((((curvature * i2) * sign_i) * cos_x29) * (1.0 - sign_j)) * cos_y29;
      // line 30
      const Matrix phi_i = 1.0 - sign_i * cos_x29;
      eps_y = eps_y.value() - (((curvature * j2) * sign_j) * phi_i) * cos_y29;
    }
  }
}

// The series with every input 1 by 1, the modes j = 1 .. 25 of each i as one row: every element
// is formed by the element-wise operations the mode-by-mode form applies to it (a product or
// quotient of 1-by-1 values is the element-wise one, and the values it forms in double and
// complex<double> arithmetic are formed so here too), and each sum takes its modes one at a time
// in (i, j) order, as the loop does. With every input defined, no read can fail.
template <class K>
void panel_membrane_b_by_rows(const Var& x, const Var& h, const Var& a, const Var& q, Var& eps_x,
                              Var& eps_y) {
  using C = PanelMembraneConstants;
  constexpr double y = C::y;
  constexpr std::size_t kModes = 25;
  const double pi = mcmPi();
  const double four_pi4 = 4 * mcmRealPowerInt(pi, 4), three_pi2 = 3 * (pi * pi);
  const double four_pi2 = 4 * (pi * pi);
  // What depends on j alone, the same in every call.
  struct OfJ {
    Matrix j2, sign_j, one_minus_sign_j;
  };
  static const OfJ of_j = [] {
    OfJ r{Matrix(1, kModes), Matrix(1, kModes, true), Matrix(1, kModes, true)};
    for (std::size_t k = 0; k < kModes; ++k) {
      const int j = static_cast<int>(k + 1);
      const cplx sign_j = mcmPower(cplx(-1.0, 0.0), cplx(j, 0.0));
      const cplx one_minus = 1.0 - sign_j;
      r.j2.re()[k] = j * j;
      r.sign_j.re()[k] = sign_j.real();
      r.sign_j.im()[k] = sign_j.imag();
      r.one_minus_sign_j.re()[k] = one_minus.real();
      r.one_minus_sign_j.im()[k] = one_minus.imag();
    }
    return r;
  }();

  // line 13
  const Matrix D = (150e9 * mpower(use(h, 13), 3)) / C::twelve_one_minus_nu2;
  const Matrix z = -h.value() * 0.5;
  // line 18
  guard(18, a, a);
  const Matrix a2 = a * a;
  const Matrix four_pi4_D = four_pi4 * D, three_pi2_a2 = three_pi2 * a2;
  const Matrix curvature_factor = (four_pi2 * z) / a2;

  // Both sums are complex from their first mode on (every term carries a complex sign), so they
  // are kept as complex values, each mode taken in by the runtime's complex subtraction, as the
  // 1-by-1 statement does (the real 0 it starts from enters as 0 + 0i).
  cplx sum_x(0.0, 0.0), sum_y(0.0, 0.0);
  auto take_in = [](cplx& sum, const Matrix& terms) {
    for (std::size_t k = 0; k < terms.numel(); ++k) sum -= terms.at(k);
  };
  Matrix cos_x, cos_y;
  Matrix poly(1, kModes), i2_j2(1, kModes);
  for (int i = 1; i <= 25; ++i) {
    const cplx sign_i = mcmPower(cplx(-1.0, 0.0), cplx(i, 0.0));
    const double i2 = i * i;
    for (std::size_t k = 0; k < kModes; ++k) {
      const double j2 = of_j.j2.real(k);
      poly.re()[k] = 3 * i2 * i2 + 2 * i2 * j2 + 3 * j2 * j2;
      i2_j2.re()[k] = i2 + j2;
    }
    // line 28
    const Matrix bending = times(four_pi4_D, poly);
    const Matrix membrane =
        rdivide(times(times(times(times(three_pi2_a2, i2_j2), Matrix::scalar(C::built_in_strain)),
                            Matrix::scalar(150e9)),
                      h.value()),
                Matrix::scalar(1 - 0.27));
    const Matrix W = rdivide((use(q, 28) * a2) * a2, plus(bending, membrane));
    const Matrix curvature = times(curvature_factor, W);
    // line 29
    if (i == 1) {
      use(x, 29);
      cos_x = cosine<K>(side_by_side<25>([&](int k) { return ((2 * k * pi) * x) / a; }), 29);
      cos_y = cosine<K>(
          side_by_side<25>([&](int k) { return rdivide(Matrix::scalar((2 * k * pi) * y), a); }),
          29);
    }
    const Matrix cos_x29 = block<25>(cos_x, i);
    take_in(sum_x,
            times(times(times(times(times(curvature, Matrix::scalar(i2)), Matrix::scalar(sign_i)),
                              cos_x29),
                        of_j.one_minus_sign_j),
                  cos_y));
    // line 30
    const Matrix phi_i = 1.0 - sign_i * cos_x29;
    take_in(sum_y, times(times(times(times(curvature, of_j.j2), of_j.sign_j), phi_i), cos_y));
  }
  eps_x = Matrix::scalar(sum_x);
  eps_y = Matrix::scalar(sum_y);
}

template <class K>
void panel_membrane_field_b(Var in[], Var out[]) {
  const Var &x = in[0], &h = in[1], &a = in[2], &q = in[3];
  auto scalar = [](const Var& v) { return v.defined() && v.value().is_scalar(); };
  if (scalar(x) && scalar(h) && scalar(a) && scalar(q))
    panel_membrane_b_by_rows<K>(x, h, a, q, out[0], out[1]);
  else
    panel_membrane_b_by_mode<K>(x, h, a, q, out[0], out[1]);
}

}  // namespace psens
