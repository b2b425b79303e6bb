// Output voltage of the sensor's Wheatstone bridge for one pressure. Each gauge resistor runs from
// the diaphragm edge towards the centre over its effective length RL; its relative resistance
// change is the gauge-factor-weighted surface strain averaged over that length,
//   dR = (1/RL) * integral (G_par eps_par + G_per eps_per) dx   (40 samples, rectangle rule),
// and with two opposite arms changing by R_l dR and the other two keeping R = R_l + R0,
//   Vout = V_s * R_l dR / (2 (R_l + R0) + R_l dR).
// choice selects the diaphragm and the theory: 1 circular, small deflection; 2 circular, large
// deflection; 3 square, small deflection; 4 square, large deflection (bending strain at the
// equivalent pressure plus membrane strain at the centre deflection).
#pragma once

#include "runtime/error.hpp"
#include "runtime/ops.hpp"
#include "runtime/services.hpp"
#include "runtime/var.hpp"
#include "sensor/panel_deflection.hpp"
#include "sensor/panel_edge_series.hpp"

namespace psens {

template <class K>
void bridge_signal(Var in[], Var out[]) {
  const Var &choice = in[0], &q = in[1], &a = in[2], &h = in[3], &RL = in[4], &R_l = in[5],
            &R0 = in[6], &V_s = in[7], &G_par = in[8], &G_per = in[9];
  Var& Vout = out[0];

  // line 15
  Matrix q_eff = use(q, 15);
  // The centre deflection is complex by nature (a root of the load-deflection cubic).
  Matrix w0 = Matrix::scalar(cplx(0.0, 0.0));
  Matrix A, B, E, F;

  // line 16: the square diaphragm under large deflection replaces the pressure by the one that
  // gives the same centre deflection by small-deflection theory.
  if (mccIfCondition(eq(use(choice, 16), Matrix::scalar(4.0)))) {
    guard(17, h, a);
    PanelDeflection d = panel_deflection(q.value(), a.value(), h.value(), 21);
    w0 = std::move(d.w0);
    q_eff = std::move(d.q_eff);
  }
  // The square diaphragm needs the edge-moment series at the pressure it is bent by.
  if (mccIfCondition(eq(choice, Matrix::scalar(3.0))) ||
      mccIfCondition(eq(choice, Matrix::scalar(4.0)))) {
    use(a, 49);
    EdgeTables t = panel_edge_series(q_eff, a.value(), {49, 50, 55, 56});
    A = std::move(t.A);
    B = std::move(t.B);
    E = std::move(t.E);
    F = std::move(t.F);
  }

  Matrix dR = Matrix::scalar(0.0);
  // line 63
  const Matrix dx = use(RL, 63) / 40.0;

  for (int i = 1; i <= 40; ++i) {
    // line 67: from next to the edge inwards; the edge point itself is not sampled.
    const Matrix x = use(a, 67) * 0.5 - dx * static_cast<double>(i);
    Matrix e_par, e_per;
    if (mccIfCondition(eq(choice, Matrix::scalar(1.0)))) {
      // line 71
      auto [first, second] =
          calln<2>("disk_linear_field", 71, q_eff, x, use(h, 71), a.value() * 0.5);
      e_par = std::move(first);
      e_per = std::move(second);
    } else if (mccIfCondition(eq(choice, Matrix::scalar(2.0)))) {
      // line 73
      auto [first, second] =
          calln<2>("disk_membrane_field", 73, q_eff, x, use(h, 73), a.value() * 0.5);
      e_par = std::move(first);
      e_per = std::move(second);
    } else if (mccIfCondition(eq(choice, Matrix::scalar(3.0)))) {
      // line 77
      auto [first, second] =
          calln<2>("panel_linear_field", 77, q_eff, x, use(h, 77), a.value(), A, B, E, F);
      e_par = std::move(first);
      e_per = std::move(second);
    } else {
      // line 79
      use(h, 79);
      // Any other choice has no tables to sample with: say so rather than fail inside the
      // square-plate function at its first read of the empty series.
      if (!mccIfCondition(eq(choice, Matrix::scalar(4.0))))
        raise("bridge_signal: choice must be 1, 2, 3 or 4.");
      auto [b1, b2] =
          calln<2>("panel_linear_field", 79, q_eff, x, h.value(), a.value(), A, B, E, F);
      // line 80
      auto [m1, m2] = calln<2>("panel_membrane_field", 80, x, h.value(), a.value(), w0);
      e_par = b1 + m1;
      e_per = b2 + m2;
    }
    // line 84
    guard(84, G_par, G_per);
    dR = dR + (G_par * e_par + G_per * e_per) * dx;
  }

  if (mccIfCondition(eq(RL, Matrix::scalar(0.0)))) {
    // No strained length: the samples were all taken at the edge and mean nothing.
    Vout = Matrix::scalar(K(0.0));
  } else {
    dR = dR / RL;  // the mean relative resistance change of the effective length
    const Matrix dR_l = R_l.value() * dR;
    Vout = (dR_l / ((R_l.value() + R0.value()) * 2.0 + dR_l)) * V_s.value();
  }
}

}  // namespace psens
