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

#include <algorithm>

#include "plate/number_kind.hpp"
#include "plate/side_by_side.hpp"
#include "runtime/var.hpp"

namespace psens {

// The elementary values of the series, each distinct one evaluated once per call. The host's
// functions are pure and element-wise, so one call by name over the arguments of all 26 terms
// side by side gives every term's value to the last bit, as 26 calls would; the statements of a
// term share what they all need (cosh and tanh of alpha_m and beta_m, the hyperbolic values on
// the centre line). Each call names the line of the first statement that needs its values.
template <class K>
class PanelSeriesValues {
 public:
  // What the statements of term m read.
  struct Term {
    Matrix cos_lx;  // cos(lambda_m x)
    K tanh_a, cosh_a;
    Matrix cosh_ly, sinh_ly, cos_my;  // on the centre line
    K cosh_b, tanh_b;
    Matrix cosh_mx, sinh_mx;  // cosh and sinh of mu_m x
  };

  PanelSeriesValues() = default;
  // a and b give lambda_m = m pi / a and mu_m = m pi / b as the loop forms them; A and B are read
  // at the odd m up to 51 that they hold (the loop's own reads fail for the others).
  PanelSeriesValues(const Matrix& a, const Matrix& b, const Matrix& x, const Matrix& A,
                    const Matrix& B, double y) {
    const double pi = mcmPi();
    auto lambda = [&](int m) { return rdivide(Matrix::scalar(m * pi), a); };
    auto mu = [&](int m) { return rdivide(Matrix::scalar(m * pi), b); };
    cos_lx_ = cosine<K>(over_terms([&](int m) { return lambda(m) * x; }), 34);
    const Matrix alpha = odd_elements(A), ly = over_terms([&](int m) { return lambda(m) * y; });
    const Matrix beta = odd_elements(B);
    const Matrix my = over_terms([&](int m) { return mu(m) * y; });
    const Matrix mx = over_terms([&](int m) { return mu(m) * x; });
    evaluate(alpha, ly, beta, my, mx, [](const Matrix& v, auto f) { return once_for_all(v, f); });
  }

  // Every term's values side by side, 1 by 26 each, when x is 1 by 1.
  // The centre-line values (ly, and those of it and of mu_m y) are 1 by 1 when they are one value
  // for all terms, and stand for the row with scalar expansion.
  struct Rows {
    const Matrix &cos_lx, &tanh_a, &cosh_a, &cosh_ly, &sinh_ly, &cos_my, &cosh_b, &tanh_b, &cosh_mx,
        &sinh_mx, &ly, &lx;
  };
  Rows rows() const {
    return {cos_lx_, tanh_a_, cosh_a_,  cosh_ly_, sinh_ly_, cos_my_,
            cosh_b_, tanh_b_, cosh_mx_, sinh_mx_, ly_,      lx_};
  }

  // The same values for the square plate with x 1 by 1, from the row [lambda_1, lambda_3, ...]
  // (each element as the loop forms it): the arguments of all terms are then rows themselves.
  // The square's mu_m are its lambda_m (b is a), so mu_m y and mu_m x are lambda_m y and
  // lambda_m x; on the centre line every term's lambda_m y is one zero, kept as one 1-by-1 value
  // for all.
  struct FromRows {};
  PanelSeriesValues(FromRows, const Matrix& lambda, const Matrix& x, const Matrix& A,
                    const Matrix& B, double y) {
    lx_ = times(lambda, x);
    ly_ = one_value(lambda * y);
    cos_lx_ = cosine<K>(lx_, 34);
    evaluate(odd_elements(A), ly_, odd_elements(B), ly_, lx_,
             [](const Matrix& v, auto f) { return f(v); });
  }

  Term term(int m) const {
    const int j = (m + 1) / 2;
    return {block(cos_lx_, j),      element<K>(tanh_a_, j), element<K>(cosh_a_, j),
            block(cosh_ly_, j),     block(sinh_ly_, j),     block(cos_my_, j),
            element<K>(cosh_b_, j), element<K>(tanh_b_, j), block(cosh_mx_, j),
            block(sinh_mx_, j)};
  }

 private:
  static constexpr int kTerms = 26;  // m = 1, 3, ..., 51

  // f(1), f(3), ..., f(51) side by side.
  template <class F>
  static Matrix over_terms(F f) {
    return side_by_side<kTerms>([&](int j) { return f(2 * j - 1); });
  }
  // v(1), v(3), ... as far as v goes (at most to v(51)), with v's kind.
  static Matrix odd_elements(const Matrix& v) {
    const std::size_t n = std::min<std::size_t>((v.numel() + 1) / 2, kTerms);
    Matrix r(n == 0 ? 0 : 1, n, v.is_complex());
    for (std::size_t j = 0; j < n; ++j) {
      r.re()[j] = v.real(2 * j);
      if (v.is_complex()) r.im()[j] = v.imag(2 * j);
    }
    return r;
  }
  static Matrix block(const Matrix& all, int j) { return psens::block<kTerms>(all, j); }

  // The values that follow cos(lambda_m x), at the lines of the statements that first need them.
  // Each distinct value once: on the centre line every term's lambda_m y and mu_m y is the same
  // zero, evaluated once for all terms (`centre` evaluates f over such an argument), and the
  // square's B holds the same parameters as A, whose cosh and tanh then serve both.
  template <class Centre>
  void evaluate(const Matrix& alpha, const Matrix& ly, const Matrix& beta, const Matrix& my,
                const Matrix& mx, Centre centre) {
    tanh_a_ = call1("tanh", 35, alpha);
    cosh_ly_ = centre(ly, [](const Matrix& v) { return call1("cosh", 35, v); });
    cosh_a_ = call1("cosh", 35, alpha);
    sinh_ly_ = centre(ly, [](const Matrix& v) { return call1("sinh", 36, v); });
    const bool b_is_a = same_bits(beta, alpha);
    cosh_b_ = b_is_a ? cosh_a_ : call1("cosh", 45, beta);
    cos_my_ = centre(my, [](const Matrix& v) { return cosine<K>(v, 45); });
    cosh_mx_ = call1("cosh", 46, mx);
    sinh_mx_ = call1("sinh", 46, mx);
    tanh_b_ = b_is_a ? tanh_a_ : call1("tanh", 46, beta);
  }

  Matrix cos_lx_, tanh_a_, cosh_ly_, cosh_a_, sinh_ly_, cosh_b_, cos_my_, cosh_mx_, sinh_mx_,
      tanh_b_, ly_, lx_;
};

// The six sums of the series.
struct PanelSums {
  Matrix S1, S2, S3, S4, S5, S6;
};

// The series term by term, for any shape of x and a (a matrix x gives matrix terms).
template <class K>
PanelSums panel_series_by_term(const Var& x, const Matrix& a, const Matrix& b, const Var& A,
                               const Var& B, const Var& E, const Var& F) {
  constexpr double y = 0;  // the centre line
  const double pi = mcmPi();
  Matrix S1 = Matrix::scalar(0.0), S2 = S1, S3 = S1, S4 = S1, S5 = S1, S6 = S1;
  PanelSeriesValues<K> values;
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

    // line 34: the first term evaluates the values of all of them, once x is read
    if (m == 1) values = PanelSeriesValues<K>(a, b, use(x, 34), A, B, y);
    const typename PanelSeriesValues<K>::Term v = values.term(m);

    // What the statements of the term share, formed once: alpha_m tanh(alpha_m) and the centre-line
    // products in S1 to S4, the moment factors of S3/S4 and S5/S6, mu_m x and its products in S5
    // and S6.
    const K a_tanh = alpha * v.tanh_a, a_tanh_2 = a_tanh + 2.0, two_cosh_a = 2.0 * v.cosh_a;
    const Matrix ly_sinh = ly * v.sinh_ly, two_cosh_ly = 2.0 * v.cosh_ly;
    const Matrix a_tanh_cosh = a_tanh * v.cosh_ly;

    // S1, lines 34-36
    {
      const Matrix bracket = (1.0 - a_tanh_2 * (v.cosh_ly / two_cosh_a)) + ly_sinh / two_cosh_a;
      S1 = S1 - (s_m5 * (lambda2 * v.cos_lx)) * bracket;
    }
    // S2, lines 37-38
    {
      const Matrix bracket = (-(a_tanh_2 * v.cosh_ly) + two_cosh_ly) + ly_sinh;
      S2 = S2 + (((s_m5 * v.cos_lx) * lambda2) / two_cosh_a) * bracket;
    }
    // S3, lines 40-41, and S4, lines 42-43
    const K E_m = element<K>(use(E, 40), m);
    const cplx factor_E = quotient(s_m * E_m, mcmRealPowerInt(m, 2) * v.cosh_a);
    S3 = S3 - ((factor_E * lambda2) * v.cos_lx) * (ly_sinh - a_tanh_cosh);
    S4 = S4 + ((factor_E * v.cos_lx) * lambda2) * ((two_cosh_ly + ly_sinh) - a_tanh_cosh);
    // S5, lines 45-46, and S6, lines 47-48
    const K F_m = element<K>(use(F, 45), m);
    const cplx factor_F = quotient(s_m * F_m, mcmRealPowerInt(m, 2) * v.cosh_b);
    const Matrix mx = mu * x;
    const Matrix mx_sinh = mx * v.sinh_mx, b_tanh_cosh = (beta * v.tanh_b) * v.cosh_mx;
    S5 = S5 + ((factor_F * v.cos_my) * mu2) * ((2.0 * v.cosh_mx + mx_sinh) - b_tanh_cosh);
    S6 = S6 - ((factor_F * mu2) * v.cos_my) * (mx_sinh - b_tanh_cosh);
  }
  return {S1, S2, S3, S4, S5, S6};
}

// The series with x and a 1 by 1, written over the row of terms m = 1:2:51: every quantity of a
// term is a 1-by-26 row formed by the element-wise operations, each element by the same operations
// the term-by-term form gives it (a product or quotient of 1-by-1 values is the element-wise one;
// where the scalar statements mix double and complex<double>, the by-parts forms), and each sum
// adds its terms one by one in increasing m, as the loop does. The plate is square (b is a). The
// reads of A, B, E and F and their guards come first, in the loop's order, so that an undefined or
// short argument fails as it does there.
template <class K>
PanelSums panel_series_by_rows(const Var& x, const Matrix& a, const Var& A, const Var& B,
                               const Var& E, const Var& F) {
  constexpr double y = 0;  // the centre line
  constexpr std::size_t kTerms = 26;
  const double pi = mcmPi();
  // What depends on m alone, the same in every call.
  struct OfM {
    Matrix m, s_m, s_m5, m2;
  };
  static const OfM of_m = [] {
    OfM r;
    r.m = Matrix(1, kTerms);
    for (std::size_t j = 0; j < kTerms; ++j) r.m.re()[j] = static_cast<double>(2 * j + 1);
    r.s_m = power(Matrix::scalar(cplx(-1.0, 0.0)), (r.m - 1.0) * 0.5);
    r.s_m5 = rdivide(r.s_m, power(r.m, Matrix::scalar(5.0)));
    r.m2 = power(r.m, Matrix::scalar(2.0));
    return r;
  }();
  const Matrix &m = of_m.m, &s_m = of_m.s_m, &s_m5 = of_m.s_m5, &m2 = of_m.m2;
  // The plate is square, b is a: mu_m = m pi / b is lambda_m, and what is formed of it the same
  // (mu_m^2, mu_m x, mu_m y below are those of lambda_m).
  const Matrix lambda = rdivide(m * pi, a);

  // The first pass of the loop reads A(1) and B(1) (line 32), x (line 34, where the elementary
  // values of all terms are formed), E(1) (line 40) and F(1) (line 45); the later passes read
  // A(m), B(m), E(m), F(m) in turn.
  Matrix alpha(1, kTerms, is_complex_kind<K>), beta = alpha, E_m = alpha, F_m = alpha;
  auto put = [](Matrix& row, std::size_t j, K v) {
    if constexpr (is_complex_kind<K>) {
      row.re()[j] = v.real();
      row.im()[j] = v.imag();
    } else {
      row.re()[j] = v;
    }
  };
  PanelSeriesValues<K> values;
  for (std::size_t j = 0; j < kTerms; ++j) {
    const int k = static_cast<int>(2 * j + 1);
    put(alpha, j, element<K>(use(A, 32), k));
    put(beta, j, element<K>(use(B, 32), k));
    if (j == 0)
      values = PanelSeriesValues<K>(typename PanelSeriesValues<K>::FromRows{}, lambda, use(x, 34),
                                    A, B, y);
    put(E_m, j, element<K>(use(E, 40), k));
    put(F_m, j, element<K>(use(F, 45), k));
  }
  const typename PanelSeriesValues<K>::Rows v = values.rows();

  const Matrix lambda2 = power(lambda, Matrix::scalar(2.0));
  const Matrix& mu2 = lambda2;
  const Matrix& ly = v.ly;

  const Matrix a_tanh = times_by_parts(alpha, v.tanh_a),
               a_tanh_2 = plus_by_parts(a_tanh, Matrix::scalar(2.0));
  const Matrix two_cosh_a = times_by_parts(Matrix::scalar(2.0), v.cosh_a);
  const Matrix ly_sinh = times(ly, v.sinh_ly), two_cosh_ly = 2.0 * v.cosh_ly;
  const Matrix a_tanh_cosh = times(a_tanh, v.cosh_ly);

  // S1, lines 34-36
  const Matrix bracket1 =
      (1.0 - times(a_tanh_2, rdivide(v.cosh_ly, two_cosh_a))) + rdivide(ly_sinh, two_cosh_a);
  const Matrix S1 = difference_in_order(Matrix::scalar(0.0),
                                        times(times(s_m5, times(lambda2, v.cos_lx)), bracket1));
  // S2, lines 37-38
  const Matrix bracket2 = (-times(a_tanh_2, v.cosh_ly) + two_cosh_ly) + ly_sinh;
  const Matrix S2 =
      sum_in_order(Matrix::scalar(0.0),
                   times(rdivide(times(times(s_m5, v.cos_lx), lambda2), two_cosh_a), bracket2));
  // S3, lines 40-41, and S4, lines 42-43
  const Matrix factor_E = rdivide(times_by_parts(s_m, E_m), times_by_parts(m2, v.cosh_a));
  const Matrix S3 = difference_in_order(
      Matrix::scalar(0.0), times(times(times(factor_E, lambda2), v.cos_lx), ly_sinh - a_tanh_cosh));
  const Matrix S4 = sum_in_order(
      Matrix::scalar(0.0),
      times(times(times(factor_E, v.cos_lx), lambda2), (two_cosh_ly + ly_sinh) - a_tanh_cosh));
  // S5, lines 45-46, and S6, lines 47-48
  const Matrix factor_F = rdivide(times_by_parts(s_m, F_m), times_by_parts(m2, v.cosh_b));
  const Matrix& mx = v.lx;  // mu_m x is lambda_m x
  const Matrix mx_sinh = times(mx, v.sinh_mx);
  const Matrix b_tanh_cosh = times(times_by_parts(beta, v.tanh_b), v.cosh_mx);
  const Matrix S5 = sum_in_order(
      Matrix::scalar(0.0),
      times(times(times(factor_F, v.cos_my), mu2), (2.0 * v.cosh_mx + mx_sinh) - b_tanh_cosh));
  const Matrix S6 = difference_in_order(
      Matrix::scalar(0.0), times(times(times(factor_F, mu2), v.cos_my), mx_sinh - b_tanh_cosh));
  return {S1, S2, S3, S4, S5, S6};
}

template <class K>
void panel_linear_field(Var in[], Var out[]) {
  const Var &q = in[0], &x = in[1], &h = in[2], &a = in[3];
  const Var &A = in[4], &B = in[5], &E = in[6], &F = in[7];
  Var &eps_x = out[0], &eps_y = out[1];
  constexpr double twelve_one_minus_nu2 = (1 - 0.27 * 0.27) * 12;  // 11.1252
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

  // The series, over the row of terms when x and a are 1 by 1.
  const PanelSums s = x.defined() && x.value().is_scalar() && a.value().is_scalar()
                          ? panel_series_by_rows<K>(x, a.value(), A, B, E, F)
                          : panel_series_by_term<K>(x, a.value(), b, A, B, E, F);
  const auto& [S1, S2, S3, S4, S5, S6] = s;

  eps_x = ((S1 * c1 + S3 * c2) + S5 * c3) * (-z);
  eps_y = ((S2 * c1 + S4 * c2) + S6 * c3) * (-z);
}

}  // namespace psens
