// Surface strain on the centre line y = 0 of a clamped square diaphragm under uniform pressure,
// small-deflection theory, by superposition of three single series over odd m = 1 .. 51:
//   w1  the simply supported plate under q,
//   w2  the plate bent by moments E_m along the edges y = +-b/2,
//   w3  the plate bent by moments F_m along the edges x = +-a/2,
// with the series parameters alpha_m = A(m), beta_m = B(m). The caller chooses E and F so that
// the edges are clamped (panel_edge_series); E = F = 0 gives the simply supported plate.
//   eps_x = -z d2w/dx2,  eps_y = -z d2w/dy2  on the face z = -h/2;  D = E h^3 / (12 (1 - nu^2)),
// E = 150e9 Pa, nu = 0.27. The sign (-1)^((m-1)/2) is a power of the complex -1, so the sums and
// the outputs are complex in both versions (zero imaginary part for real inputs).
#pragma once

#include "plate/number_kind.hpp"
#include "runtime/var.hpp"

namespace psens {

template <class K>
void panel_linear_field(Var in[], Var out[]) {
  const Var &q = in[0], &x = in[1], &h = in[2], &a = in[3];
  const Var &A = in[4], &B = in[5], &E = in[6], &F = in[7];
  Var &eps_x = out[0], &eps_y = out[1];
  constexpr double twelve_one_minus_nu2 = (1 - 0.27 * 0.27) * 12;  // 11.1252
  constexpr double y = 0;                                          // the centre line
  const double pi = mcmPi();

  // line 11
  const Matrix D = (150e9 * mpower(use(h, 11), 3)) / twelve_one_minus_nu2;
  const Matrix z = -h.value() * 0.5;
  // line 15: the plate is square
  const Matrix b = use(a, 15);
  // line 18: amplitudes of the three series
  const Matrix c1 = ((((4.0 * use(q, 18)) * a) * a) * a) * a / (mcmRealPowerInt(pi, 5) * D);
  const Matrix c2 = (-a.value() * a) / ((2 * pi * pi) * D);
  const Matrix c3 = (-b * b) / ((2 * pi * pi) * D);

  Matrix S1 = Matrix::scalar(0.0), S2 = S1, S3 = S1, S4 = S1, S5 = S1, S6 = S1;
  for (int m = 1; m <= 51; m += 2) {
    const cplx s_m = mcmPower(cplx(-1.0, 0.0), cplx((m - 1) * 0.5, 0.0));
    const Matrix lambda = rdivide(Matrix::scalar(m * pi), a);
    const Matrix mu = rdivide(Matrix::scalar(m * pi), b);
    // line 32
    const K alpha = element<K>(use(A, 32), m);
    const K beta = element<K>(use(B, 32), m);
    const Matrix lambda2 = mpower(lambda, 2), mu2 = mpower(mu, 2);
    const Matrix ly = lambda * y, my = mu * y;
    const cplx s_m5 = s_m / mcmRealPowerInt(m, 5);

    // S1, lines 34-36
    {
      const Matrix cos_lx = cosine<K>(lambda * use(x, 34), 34);
      const K tanh_a = host_scalar<K>("tanh", 35, alpha);
      const Matrix cosh_ly = call1("cosh", 35, ly);
      const K cosh_a = host_scalar<K>("cosh", 35, alpha);
      const Matrix sinh_ly = call1("sinh", 36, ly);
      const K cosh_a2 = host_scalar<K>("cosh", 36, alpha);
      const Matrix bracket = (1.0 - (alpha * tanh_a + 2.0) * (cosh_ly / (2.0 * cosh_a))) +
                             (ly * sinh_ly) / (2.0 * cosh_a2);
      S1 = S1 - (s_m5 * (lambda2 * cos_lx)) * bracket;
    }
    // S2, lines 37-38
    {
      const Matrix cos_lx = cosine<K>(lambda * x, 37);
      const K cosh_a = host_scalar<K>("cosh", 37, alpha);
      const K tanh_a = host_scalar<K>("tanh", 38, alpha);
      const Matrix cosh_ly = call1("cosh", 38, ly);
      const Matrix cosh_ly2 = call1("cosh", 38, ly);
      const Matrix sinh_ly = call1("sinh", 38, ly);
      const Matrix bracket = (-((alpha * tanh_a + 2.0) * cosh_ly) + 2.0 * cosh_ly2) + ly * sinh_ly;
      S2 = S2 + (((s_m5 * cos_lx) * lambda2) / (2.0 * cosh_a)) * bracket;
    }
    // S3, lines 40-41
    {
      const K E_m = element<K>(use(E, 40), m);
      const K cosh_a = host_scalar<K>("cosh", 40, alpha);
      const cplx factor = quotient(s_m * E_m, mcmRealPowerInt(m, 2) * cosh_a);
      const Matrix cos_lx = cosine<K>(lambda * x, 40);
      const Matrix sinh_ly = call1("sinh", 41, ly);
      const K tanh_a = host_scalar<K>("tanh", 41, alpha);
      const Matrix cosh_ly = call1("cosh", 41, ly);
      const Matrix bracket = ly * sinh_ly - (alpha * tanh_a) * cosh_ly;
      S3 = S3 - ((factor * lambda2) * cos_lx) * bracket;
    }
    // S4, lines 42-43
    {
      const K E_m = element<K>(E, m);
      const K cosh_a = host_scalar<K>("cosh", 42, alpha);
      const cplx factor = quotient(s_m * E_m, mcmRealPowerInt(m, 2) * cosh_a);
      const Matrix cos_lx = cosine<K>(lambda * x, 42);
      const Matrix cosh_ly = call1("cosh", 43, ly);
      const Matrix sinh_ly = call1("sinh", 43, ly);
      const K tanh_a = host_scalar<K>("tanh", 43, alpha);
      const Matrix cosh_ly2 = call1("cosh", 43, ly);
      const Matrix bracket = (2.0 * cosh_ly + ly * sinh_ly) - (alpha * tanh_a) * cosh_ly2;
      S4 = S4 + ((factor * cos_lx) * lambda2) * bracket;
    }
    // S5, lines 45-46
    {
      const K F_m = element<K>(use(F, 45), m);
      const K cosh_b = host_scalar<K>("cosh", 45, beta);
      const cplx factor = quotient(s_m * F_m, mcmRealPowerInt(m, 2) * cosh_b);
      const Matrix cos_my = cosine<K>(my, 45);
      const Matrix mx = mu * x;
      const Matrix cosh_mx = call1("cosh", 46, mx);
      const Matrix sinh_mx = call1("sinh", 46, mx);
      const K tanh_b = host_scalar<K>("tanh", 46, beta);
      const Matrix cosh_mx2 = call1("cosh", 46, mx);
      const Matrix bracket = (2.0 * cosh_mx + mx * sinh_mx) - (beta * tanh_b) * cosh_mx2;
      S5 = S5 + ((factor * cos_my) * mu2) * bracket;
    }
    // S6, lines 47-48
    {
      const K F_m = element<K>(F, m);
      const K cosh_b = host_scalar<K>("cosh", 47, beta);
      const cplx factor = quotient(s_m * F_m, mcmRealPowerInt(m, 2) * cosh_b);
      const Matrix cos_my = cosine<K>(my, 47);
      const Matrix mx = mu * x;
      const Matrix sinh_mx = call1("sinh", 48, mx);
      const K tanh_b = host_scalar<K>("tanh", 48, beta);
      const Matrix cosh_mx = call1("cosh", 48, mx);
      const Matrix bracket = mx * sinh_mx - (beta * tanh_b) * cosh_mx;
      S6 = S6 - ((factor * mu2) * cos_my) * bracket;
    }
  }

  eps_x = ((S1 * c1 + S3 * c2) + S5 * c3) * (-z);
  eps_y = ((S2 * c1 + S4 * c2) + S6 * c3) * (-z);
}

}  // namespace psens
