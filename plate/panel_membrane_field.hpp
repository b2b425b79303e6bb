// Membrane part of the surface strain of a square diaphragm under large deflection, on the centre
// line y = 0, for a given centre deflection w0. With
//   w = w0 cos(pi x/a) cos(pi y/a),
//   u = c sin(2 pi x/a) cos(pi y/a),  v = c sin(2 pi y/a) cos(pi x/a),  c = 0.14481 w0^2 / (a/2),
//   eps_x = du/dx + (dw/dx)^2 / 2,    eps_y = dv/dy + (dw/dy)^2 / 2.
// No bending and no material constant; h is read but has no effect. x, a, w0 in one length unit.
#pragma once

#include "plate/number_kind.hpp"
#include "runtime/var.hpp"

namespace psens {

template <class K>
void panel_membrane_field(Var in[], Var out[]) {
  const Var &x = in[0], &h = in[1], &a = in[2], &w0 = in[3];
  Var &eps_x = out[0], &eps_y = out[1];
  constexpr double y = 0;  // the centre line
  const double pi = mcmPi();

  // line 12: the thickness takes no part in the membrane strain
  use(h, 12);
  // line 16: amplitude of the in-plane displacement
  guard(16, w0, w0, a);
  const Matrix c = ((w0 * 0.14481) * w0) / (a * 0.5);
  // Each distinct sine and cosine once: on the centre line pi y / a and 2 pi y / a are the same
  // zero, and the cosine of pi x / a serves lines 20 and 21.
  SinesAndCosines<K> f;
  // line 18: slope along x
  const Matrix pi_x_a = (pi * use(x, 18)) / a;
  const Matrix pi_y_a = rdivide(Matrix::scalar(pi * y), a);
  const Matrix wx = ((-w0.value() * pi) * f.sin(pi_x_a, 18)) * f.cos(pi_y_a, 18) / a;
  // line 19: stretching along x
  const Matrix ux = (((c * 2.0) * pi) * f.cos(((pi * 2) * x) / a, 19)) * f.cos(pi_y_a, 19) / a;
  // line 20: slope across the line (zero on it)
  const Matrix wy = ((-w0.value() * pi) * f.sin(pi_y_a, 20)) * f.cos((pi * x) / a, 20) / a;
  // line 21: stretching across the line
  const Matrix vy = (((c * 2.0) * pi) * f.cos(rdivide(Matrix::scalar((pi * 2) * y), a), 21)) *
                    f.cos((pi * x) / a, 21) / a;

  eps_x = ux + (wx * wx) * 0.5;
  eps_y = vy + (wy * wy) * 0.5;
}

}  // namespace psens
