// Piezoresistance factor P(N, T) of doped silicon: the factor by which the piezoresistive
// coefficients of lightly doped silicon at 300 K scale with the carrier concentration N (cm^-3)
// and the temperature T (K):
//   P = (300/T) * F'_0(eta) / F_0(eta) = (300/T) / ((1 + e^-eta) * ln(1 + e^eta))
// where the reduced Fermi level eta follows from N through the Fermi-Dirac integral of order 1/2,
//   F_1/2(eta) = N * pi^2 / (g * sqrt(2)) * (m kT / hbar)^(-3/2),
// read backwards from a table by linear interpolation. option 2 selects holes (m = 0.55, g = 1);
// anything else electrons (m = 0.33, g = 6).
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "runtime/ops.hpp"
#include "runtime/services.hpp"
#include "runtime/var.hpp"

namespace psens {

inline constexpr std::size_t kFermiTableSize = 121;

// Reduced Fermi levels -4.0, -3.9, ..., 8.0. The exact quotient k/10 of two integers rounds to the
// double nearest the one-decimal value.
inline constexpr std::array<double, kFermiTableSize> kFermiEta = [] {
  std::array<double, kFermiTableSize> t{};
  for (std::size_t k = 0; k < t.size(); ++k) t[k] = (static_cast<double>(k) - 40.0) / 10.0;
  return t;
}();

// The integral of x^(1/2) / (1 + e^(x - eta)) over x from 0 to infinity, at each level of
// kFermiEta, to four decimals. Strictly increasing, which the scan below relies on.
inline constexpr std::array<double, kFermiTableSize> kFermiF = {
    // -4.0 .. -3.1
    0.0161, 0.0178, 0.0197, 0.0217, 0.024, 0.0265, 0.0292, 0.0323, 0.0356, 0.0393,
    // -3.0 .. -2.1
    0.0434, 0.0478, 0.0528, 0.0582, 0.0642, 0.0707, 0.0779, 0.0859, 0.0946, 0.1041,
    // -2.0 .. -1.1
    0.1146, 0.1261, 0.1386, 0.1524, 0.1674, 0.1838, 0.2017, 0.2212, 0.2424, 0.2655,
    // -1.0 .. -0.1
    0.2905, 0.3176, 0.347, 0.3787, 0.4129, 0.4498, 0.4894, 0.5319, 0.5775, 0.6262,
    // 0.0 .. 0.9
    0.6781, 0.7334, 0.7922, 0.8545, 0.9205, 0.9902, 1.0637, 1.141, 1.2222, 1.3073,
    // 1.0 .. 1.9
    1.3964, 1.4894, 1.5863, 1.6872, 1.7921, 1.9008, 2.0135, 2.13, 2.2504, 2.3745,
    // 2.0 .. 2.9
    2.5025, 2.6341, 2.7693, 2.9082, 3.0507, 3.1966, 3.346, 3.4988, 3.6549, 3.8143,
    // 3.0 .. 3.9
    3.977, 4.1429, 4.3118, 4.4839, 4.659, 4.8371, 5.0181, 5.202, 5.3888, 5.5784,
    // 4.0 .. 4.9
    5.7707, 5.9658, 6.1636, 6.364, 6.567, 6.7726, 6.9807, 7.1913, 7.4044, 7.62,
    // 5.0 .. 5.9
    7.838, 8.0583, 8.281, 8.5061, 8.7334, 8.963, 9.1949, 9.4289, 9.6652, 9.9037,
    // 6.0 .. 6.9
    10.1443, 10.387, 10.6319, 10.8789, 11.1278, 11.379, 11.6321, 11.8873, 12.1444, 12.4035,
    // 7.0 .. 7.9
    12.6646, 12.9277, 13.1927, 13.4596, 13.7284, 13.9991, 14.2717, 14.5461, 14.8224, 15.1005,
    // 8.0
    15.3805};

// A constant table as a column value of the version's number kind.
template <class K>
Matrix fermi_column(const std::array<double, kFermiTableSize>& t) {
  Matrix m(t.size(), 1, std::is_same_v<K, cplx>);
  for (std::size_t k = 0; k < t.size(); ++k) m.re()[k] = t[k];
  return m;
}

template <class K>
void piezo(Var in[], Var out[]) {
  const Var &N = in[0], &T = in[1], &option = in[2];
  Var& P = out[0];

  // The tables are copied afresh on every call: nothing of a call outlives it.
  const Matrix eta_tab = fermi_column<K>(kFermiEta);
  const Matrix F_tab = fermi_column<K>(kFermiF);

  // line 259: carrier parameters (density-of-states mass ratio, equivalent bands)
  double m, g;
  if (mccIfCondition(eq(use(option, 259), Matrix::scalar(2.0)))) {
    m = 0.55;
    g = 1;
  } else {
    m = 0.33;
    g = 6;
  }
  const double hbar = 4.135e-15 / (mcmPi() * 2);
  const double k = 8.617e-05;

  // line 268
  const Matrix kT = k * use(T, 268);

  // line 271: the integral value that holds N carriers
  const Matrix N_pi2 = use(N, 271) * mcmRealPowerInt(mcmPi(), 2);
  const Matrix root2 = mccTempVectorElement(call1("sqrt", 271, Matrix::scalar(2.0)), 1);
  const Matrix F = (N_pi2 / (g * root2)) * mpower((m * kT) / hbar, 0.5 * -3);

  // Inverse table look-up. The scan stops at the first interval that holds F, or at once when F
  // lies beyond either end; a NaN F fits nowhere and runs off the end of the table, where the
  // read of the missing entry ends the call. The ends of the table, F's comparisons with them and
  // the upper bound of one interval as the lower bound of the next are read once.
  const Matrix F_first = mccTempVectorElement(F_tab, 1);
  const double last = static_cast<double>(mccGetLength(eta_tab));
  const bool below = mccIfCondition(lt(F, F_first));
  const bool above = mccIfCondition(gt(F, mccTempVectorElement(F_tab, last)));
  Matrix eta;
  Matrix F_lo = F_first;
  for (double i = 2;; ++i) {
    Matrix F_hi = mccTempVectorElement(F_tab, i);
    if (mccIfCondition(le(F_lo, F)) && mccIfCondition(le(F, F_hi))) {
      const Matrix eta_lo = mccTempVectorElement(eta_tab, i - 1);
      const Matrix s = (mccTempVectorElement(eta_tab, i) - eta_lo) / (F_hi - F_lo);
      eta = eta_lo + s * (F - F_lo);
      break;
    }
    if (below) {
      eta = mccTempVectorElement(eta_tab, 1);
      break;
    }
    if (above) {
      eta = mccTempVectorElement(eta_tab, last);
      break;
    }
    F_lo = std::move(F_hi);
  }

  // Fermi level from the band edge, eV
  const Matrix Ef = eta * kT;

  // line 302
  const Matrix scale = rdivide(Matrix::scalar(300.0), T.value());
  const Matrix occupied = 1.0 + call1("exp", 302, -Ef / kT);
  const Matrix integral = call1("log", 302, 1.0 + call1("exp", 302, Ef / kT));
  P = scale / (occupied * integral);
}

}  // namespace psens
