#include "host/lib/solvers.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

#include "host/core/host.hpp"

namespace psens::host::lib {

namespace {

// Octave's sign: NaN stays NaN, so that a NaN never passes for a sign change.
double sign(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : v == 0 ? 0.0 : v; }

// printf's %W.Pg or %W.Pe as Octave prints it: NaN and Inf by those names.
std::string number(const char* format, int width, double v) {
  char text[64];
  if (std::isnan(v) || std::isinf(v)) {
    const char* name = std::isnan(v) ? "NaN" : v > 0 ? "Inf" : "-Inf";
    std::snprintf(text, sizeof text, "%*s", width, name);
  } else {
    std::snprintf(text, sizeof text, format, v);
  }
  return text;
}

}  // namespace

Minimum fminbnd(const std::function<double(double)>& f, double a, double b,
                const MinimumOptions& options) {
  const double eps = std::numeric_limits<double>::epsilon();
  const double c = 0.5 * (3 - std::sqrt(5.0));
  Minimum m;
  double v = a + c * (b - a), w = v, x = v;
  double e = 0, d = 0;
  m.evaluations = 1;
  double fv = f(x), fw = fv, fx = fv;
  while (m.iterations < options.max_iter && m.evaluations < options.max_fun_evals) {
    const double xm = 0.5 * (a + b);
    const double tol = 2 * eps * std::fabs(x) + options.tol_x / 3;
    if (std::fabs(x - xm) <= 2 * tol - 0.5 * (b - a)) {
      m.info = 1;
      break;
    }
    bool golden = true;
    if (std::fabs(e) > tol) {
      // The minimum of the parabola through x, w and v.
      double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2 * (q - r);
      p *= -sign(q);
      q = std::fabs(q);
      r = e;
      e = d;
      if (std::fabs(p) < std::fabs(0.5 * q * r) && p > q * (a - x) && p < q * (b - x)) {
        golden = false;
        d = p / q;
        const double u = x + d;
        // Not too close to the ends of the interval.
        if (std::fmin(u - a, b - u) < 2 * tol) d = tol * (sign(xm - x) + (xm == x ? 1 : 0));
      }
    }
    if (golden) {
      e = x >= xm ? a - x : b - x;
      d = c * e;
    }
    // Not too close to x either.
    const double u = x + std::fmax(std::fabs(d), tol) * (sign(d) + (d == 0 ? 1 : 0));
    const double fu = f(u);
    ++m.evaluations;
    ++m.iterations;
    if (fu < fx) {
      (u < x ? b : a) = x;
      v = w;
      fv = fw;
      w = x;
      fw = fx;
      x = u;
      fx = fu;
    } else {
      (u < x ? a : b) = u;
      if (fu <= fw || w == x) {
        v = w;
        fv = fw;
        w = u;
        fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
  m.x = x;
  m.fval = fx;
  return m;
}

Root fzero(const std::function<double(double)>& f, double a, std::optional<double> b_given,
           const RootOptions& options, std::ostream& out) {
  const double eps = std::numeric_limits<double>::epsilon();
  const bool trace = options.display == Display::Iter;
  Root r;
  int nfev = 0;
  auto fun = [&](double x) {
    ++nfev;
    return f(x);
  };
  double fa = fun(a), b = 0, fb = 0;
  if (b_given) {
    b = *b_given;
    fb = fun(b);
  } else {
    auto search_row = [&](const char* what) {
      out << " " << number("%4.0f", 4, nfev) << "   " << number("%13.6g", 13, a) << " "
          << number("%13.6g", 13, fa) << " " << number("%13.6g", 13, b) << " "
          << number("%13.6g", 13, fb) << "   " << what << "\n";
    };
    if (trace) {
      out << "\nSearch for an interval around " << number("%g", 0, a)
          << " containing a sign change:\n"
          << " Func-count    a          f(a)             b          f(b)        Procedure\n";
      b = a;
      fb = fa;
      search_row("initial interval");
    }
    // Relative steps, absolute ones near zero, ever wider on alternate sides.
    const double aa = std::fabs(a) < 0.001 ? (a == 0 ? 0.1 : sign(a) * 0.1) : a;
    for (const double step : {-.01, +.025, -.05, +.10, -.25, +.50, -1.0, +2.5, -5.0, +10.0, -50.0,
                              +100.0, -500.0, +1000.0}) {
      b = aa + aa * step;
      fb = fun(b);
      if (trace) search_row("search");
      if (sign(fa) * sign(fb) <= 0) break;
    }
  }
  if (b < a) {
    std::swap(a, b);
    std::swap(fa, fb);
  }
  if (!(sign(fa) * sign(fb) <= 0)) fail("fzero: not a valid initial bracketing");

  auto step_row = [&](double x, double fx, const char* what) {
    out << " " << number("%4.0f", 4, nfev) << "   " << number("%13.6g", 13, x) << " "
        << number("%13.6g", 13, fx) << "        " << what << "\n";
  };
  if (trace) {
    out << "\nSearch for a zero in the interval [" << number("%g", 0, a) << ", "
        << number("%g", 0, b) << "]:\n"
        << " Func-count    x          f(x)             Procedure\n";
  }
  const double slope0 = (fb - fa) / (b - a);
  if (fa == 0) {
    b = a;
    fb = fa;
  } else if (fb == 0) {
    a = b;
    fa = fb;
  }
  int itype = 1;
  double u = std::fabs(fa) < std::fabs(fb) ? a : b;
  double fu = std::fabs(fa) < std::fabs(fb) ? fa : fb;
  if (trace) step_row(u, fu, "initial");
  double d = u, e = u, fd = fu, fe = fu;
  const double mu = 0.5;
  double mba = mu * (b - a);
  double c = 0;
  int niter = 0;
  int info = 0;
  double x = std::nan(""), fval = std::nan("");
  while (niter < options.max_iter && nfev < options.max_fun_evals) {
    switch (itype) {
      case 1:
        if (b - a <= 2 * (2 * std::fabs(u) * eps + options.tol_x)) {
          x = u;
          fval = fu;
          info = 1;
          break;
        }
        if (std::fabs(fa) <= 1e3 * std::fabs(fb) && std::fabs(fb) <= 1e3 * std::fabs(fa))
          c = u - (a - b) / (fa - fb) * fu;  // secant
        else
          c = 0.5 * (a + b);
        d = u;
        fd = fu;
        itype = 5;
        break;
      case 2:
      case 3: {
        // Distinct values (NaN differs from everything, itself included).
        const std::array<double, 4> values{fa, fb, fd, fe};
        int distinct = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
          bool seen = false;
          for (std::size_t j = 0; j < i; ++j) seen = seen || values[j] == values[i];
          distinct += seen ? 0 : 1;
        }
        if (distinct == 4) {
          // Inverse cubic interpolation.
          const double q11 = (d - e) * fd / (fe - fd);
          const double q21 = (b - d) * fb / (fd - fb);
          const double q31 = (a - b) * fa / (fb - fa);
          const double d21 = (b - d) * fd / (fd - fb);
          const double d31 = (a - b) * fb / (fb - fa);
          const double q22 = (d21 - q11) * fb / (fe - fb);
          const double q32 = (d31 - q21) * fa / (fd - fa);
          const double d32 = (d31 - q21) * fd / (fd - fa);
          const double q33 = (d32 - q22) * fa / (fe - fa);
          c = a + q31 + q32 + q33;
        }
        if (distinct < 4 || sign(c - a) * sign(c - b) > 0) {
          // Quadratic interpolation with Newton steps.
          const double a0 = fa;
          const double a1 = (fb - fa) / (b - a);
          const double a2 = ((fd - fb) / (d - b) - a1) / (d - a);
          c = a - a0 / a1;
          if (a2 != 0) {
            for (int i = 1; i <= itype; ++i) {
              const double pc = a0 + (a1 + a2 * (c - b)) * (c - a);
              const double pdc = a1 + a2 * (2 * c - a - b);
              if (pdc == 0) {
                c = a - a0 / a1;
                break;
              }
              c -= pc / pdc;
            }
          }
        }
        itype += 1;
        break;
      }
      case 4:
        // Double secant, a bisection when that goes too far.
        c = u - 2 * (b - a) / (fb - fa) * fu;
        if (std::fabs(c - u) > 0.5 * (b - a)) c = 0.5 * (b + a);
        itype = 5;
        break;
      case 5:
        c = 0.5 * (b + a);
        itype = 2;
        break;
    }
    if (info == 1) break;

    // Not too close to a or b.
    const double delta = 2 * 0.7 * (2 * std::fabs(u) * eps + options.tol_x);
    if (b - a <= 2 * delta)
      c = (a + b) / 2;
    else
      c = std::max(a + delta, std::min(b - delta, c));

    x = c;
    const double fc = fun(c);
    fval = fc;
    niter += 1;
    if (trace) step_row(x, fc, "interpolation");

    // A point that breaks monotonicity turns the inverse cubic step off.
    if (sign(fc - fa) * sign(fc - fb) >= 0) {
      fe = fc;
    } else {
      e = d;
      fe = fd;
    }
    if (sign(fa) * sign(fc) < 0) {
      d = b;
      fd = fb;
      b = c;
      fb = fc;
    } else if (sign(fb) * sign(fc) < 0) {
      d = a;
      fd = fa;
      a = c;
      fa = fc;
    } else if (fc == 0) {
      a = b = c;
      fa = fb = fc;
      info = 1;
      break;
    } else {
      fail("fzero: zero point is not bracketed");
    }

    if (std::fabs(fa) < std::fabs(fb)) {
      u = a;
      fu = fa;
    } else {
      u = b;
      fu = fb;
    }
    if (b - a <= 2 * (2 * std::fabs(u) * eps + options.tol_x)) {
      info = 1;
      break;
    }
    // No bisection after a step that shrank the bracket enough.
    if (itype == 5 && (b - a) <= mba) itype = 2;
    if (itype == 2) mba = mu * (b - a);
  }

  // A slope far steeper than the first one's is a pole, not a zero.
  if (info == 1 && b - a != 0 &&
      std::fabs((fb - fa) / (b - a) / slope0) > std::max(1e6, 0.5 / (eps + options.tol_x)))
    info = -5;

  if (options.display != Display::Off) {
    if (info == 1) {
      if (options.display != Display::Notify) out << "\nAlgorithm converged.\n\n";
    } else if (info == -5) {
      out << "\nAlgorithm seemingly converged to a singular point.\n\n";
    } else {
      out << "\nMaximum number of iterations or function evaluations reached.\n\n";
    }
  }
  r.x = x;
  r.fval = fval;
  r.info = info;
  r.iterations = niter;
  r.evaluations = nfev;
  r.a = a;
  r.b = b;
  r.fa = fa;
  r.fb = fb;
  return r;
}

namespace {

// The order Octave's fminsearch keeps its vertices in: by value, largest first (the values are
// negated, so the smallest objective comes first), NaN before all, ties the later one first.
std::vector<std::size_t> best_first(const std::vector<double>& f) {
  std::vector<std::size_t> j(f.size());
  std::iota(j.begin(), j.end(), std::size_t{0});
  std::stable_sort(j.begin(), j.end(), [&](std::size_t p, std::size_t q) {
    return std::isnan(f[q]) ? !std::isnan(f[p]) : f[p] < f[q];
  });
  std::reverse(j.begin(), j.end());
  return j;
}

}  // namespace

Simplex fminsearch(const std::function<double(const std::vector<double>&)>& fun,
                   std::vector<double> x0, std::size_t length, const SimplexOptions& options,
                   std::ostream& out) {
  using Vector = std::vector<double>;
  const std::size_t n = x0.size();
  const double tol = options.tol_x, tol_f = options.tol_fun;
  const double max_fun_evals = options.max_fun_evals.value_or(200.0 * static_cast<double>(length));
  const double max_iter = options.max_iter.value_or(200.0 * static_cast<double>(length));
  const bool trace = options.display == Display::Iter;
  // The search maximises -f, as Octave's does, so that ties and NaN order as there.
  const double dirn = -1;
  auto g = [&](const Vector& x) { return dirn * fun(x); };

  std::vector<Vector> V(n + 1, x0);
  Vector f(n + 1, 0.0);
  f[0] = g(x0);
  double fmax_old = f[0];
  int nf = 1;
  if (trace) out << "f(x0) = " << number("%9.4e", 9, dirn * f[0]) << "\n";

  // A regular simplex: every edge of the same length.
  double inf_norm = 0;
  for (double v : x0) inf_norm = std::max(inf_norm, std::fabs(v));
  const double scale = std::max(inf_norm, 1.0);
  const double dn = static_cast<double>(n);
  const double alpha1 = scale / (dn * std::sqrt(2.0)) * (std::sqrt(dn + 1) - 1 + dn);
  const double alpha2 = scale / (dn * std::sqrt(2.0)) * (std::sqrt(dn + 1) - 1);
  for (std::size_t j = 1; j <= n; ++j) {
    for (std::size_t i = 0; i < n; ++i) V[j][i] = x0[i] + alpha2;
    V[j][j - 1] = x0[j - 1] + alpha1;
    f[j] = g(V[j]);
  }
  nf += static_cast<int>(n);
  std::string how = "initial  ";

  auto order = [&] {
    const std::vector<std::size_t> j = best_first(f);
    std::vector<Vector> V2(n + 1);
    Vector f2(n + 1);
    for (std::size_t k = 0; k <= n; ++k) {
      V2[k] = V[j[k]];
      f2[k] = f[j[k]];
    }
    V = std::move(V2);
    f = std::move(f2);
  };
  order();

  Simplex s;
  int k = 0;
  std::string msg;
  char text[256];
  const double alpha = 1, beta = 0.5, gamma = 2;
  while (true) {
    ++k;
    if (k > max_iter) {
      msg = "Exceeded maximum iterations\n";
      break;
    }
    const double fmax = f[0];
    if (trace) {
      std::snprintf(text, sizeof text, "Iter. %2.0f,  how = %-11s", static_cast<double>(k),
                    (how + ",").c_str());
      out << text;
      std::snprintf(text, sizeof text, "nf = %3.0f,  f = ", static_cast<double>(nf));
      out << text << number("%9.4e", 9, dirn * fmax) << "  ("
          << number("%2.1f", 2,
                    100 * (fmax - fmax_old) /
                        (std::fabs(fmax_old) + std::numeric_limits<double>::epsilon()))
          << "%)\n";
    }
    fmax_old = fmax;
    if (nf >= max_fun_evals) {
      msg = "Exceeded maximum number of function evaluations\n";
      break;
    }
    // Converged: the simplex is small relative to its best vertex, and so are the steps in f.
    double size = 0, v1_norm = 0, step_f = std::nan("");
    for (std::size_t j = 1; j <= n; ++j) {
      double column = 0;
      for (std::size_t i = 0; i < n; ++i) column += std::fabs(V[j][i] - V[0][i]);
      size = std::max(size, column);
      const double step = std::fabs(f[0] - f[j]);
      if (!std::isnan(step) && !(step <= step_f)) step_f = step;
    }
    for (double v : V[0]) v1_norm += std::fabs(v);
    const double size_simplex = size / std::max(1.0, v1_norm);
    if (size_simplex <= tol && step_f <= tol_f) {
      std::snprintf(text, sizeof text, "%s <= %s and step in function value %s <= %s\n",
                    number("%9.4e", 9, size_simplex).c_str(), number("%9.4e", 9, tol).c_str(),
                    number("%9.4e", 9, step_f).c_str(), number("%9.4e", 9, tol_f).c_str());
      msg = std::string("Algorithm converged.  Simplex size ") + text;
      s.exitflag = 1;
      break;
    }

    // One Nelder-Mead step: reflect the worst vertex, then expand, contract or shrink.
    Vector vbar(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) vbar[i] += V[j][i];
      vbar[i] /= dn;
    }
    auto blend = [&](double p, const Vector& v, double q, const Vector& w) {
      Vector r(n);
      for (std::size_t i = 0; i < n; ++i) r[i] = p * v[i] + q * w[i];
      return r;
    };
    const Vector vr = blend(1 + alpha, vbar, -alpha, V[n]);
    const double fr = g(vr);
    ++nf;
    Vector vk = vr;
    double fk = fr;
    how = "reflect";
    if (fr > f[n - 1]) {
      if (fr > f[0]) {
        const Vector ve = blend(gamma, vr, 1 - gamma, vbar);
        const double fe = g(ve);
        ++nf;
        if (fe > f[0]) {
          vk = ve;
          fk = fe;
          how = "expand";
        }
      }
    } else {
      Vector vt = V[n];
      double ft = f[n];
      if (fr > ft) {
        vt = vr;
        ft = fr;
      }
      const Vector vc = blend(beta, vt, 1 - beta, vbar);
      const double fc = g(vc);
      ++nf;
      if (fc > f[n - 1]) {
        vk = vc;
        fk = fc;
        how = "contract";
      } else {
        for (std::size_t j = 1; j < n; ++j) {
          for (std::size_t i = 0; i < n; ++i) V[j][i] = (V[0][i] + V[j][i]) / 2;
          f[j] = g(V[j]);
        }
        nf += static_cast<int>(n) - 1;
        vk = Vector(n);
        for (std::size_t i = 0; i < n; ++i) vk[i] = (V[0][i] + V[n][i]) / 2;
        fk = g(vk);
        ++nf;
        how = "shrink";
      }
    }
    V[n] = vk;
    f[n] = fk;
    order();
  }
  if (options.display == Display::Iter || options.display == Display::Final ||
      (options.display == Display::Notify && s.exitflag != 1))
    out << msg;
  s.x = V[0];
  s.fval = dirn * f[0];
  s.iterations = k;
  s.evaluations = nf;
  s.message = msg;
  return s;
}

namespace {

constexpr const char* kOptionNames[] = {
    "AutoScaling", "ComplexEqn", "Display",   "FinDiffType", "FunValCheck", "GradObj",  "Jacobian",
    "MaxFunEvals", "MaxIter",    "OutputFcn", "TolFun",      "TolX",        "TypicalX", "Updating"};

// An option of an optimset struct, or null when it is absent or empty (then the default holds).
const Value* option(const Value* options, const char* name) {
  if (options == nullptr) return nullptr;
  const StructArray& s = options->structure();
  const std::ptrdiff_t f = s.field(name);
  if (f < 0 || s.numel() == 0) return nullptr;
  const Value& v = s.at(0, static_cast<std::size_t>(f));
  return v.empty() ? nullptr : &v;
}

std::optional<double> number_option(const char* fn, const Value* options, const char* name) {
  const Value* v = option(options, name);
  if (v == nullptr) return std::nullopt;
  if (!v->is_array() || v->is_char() || v->numel() != 1 || v->matrix().is_complex())
    fail(std::string(fn) + ": OPTIONS." + name + " must be a real scalar");
  return v->matrix().real(0);
}

Display display_option(const char* fn, const Value* options) {
  const Value* v = option(options, "Display");
  if (v == nullptr) return Display::Notify;
  if (!v->is_char()) fail(std::string(fn) + ": OPTIONS.Display must be a string");
  const std::string d = v->matrix().to_string();
  return d == "iter"     ? Display::Iter
         : d == "final"  ? Display::Final
         : d == "notify" ? Display::Notify
                         : Display::Off;
}

const Value* options_arg(const char* fn, const Value* options) {
  if (options == nullptr || (options->empty() && !options->is_struct())) return nullptr;
  if (!options->is_struct()) fail(std::string(fn) + ": OPTIONS must be a struct made by optimset");
  return options;
}

Value row(std::initializer_list<double> values) {
  return Value(Matrix::row(std::vector<double>(values)));
}

Value output_struct(std::initializer_list<std::pair<const char*, Value>> fields) {
  StructArray s;
  for (const auto& [name, value] : fields) s.at(0, s.add_field(name)) = value;
  return Value(std::move(s));
}

// The first result of the user's function as one real number; `real_part` drops an imaginary
// part (as fminsearch does), otherwise a complex value is an error.
double scalar_result(const char* fn, const Value& v, bool real_part) {
  if (!v.is_array() || v.is_char() || v.numel() != 1 ||
      (!real_part && v.matrix().is_complex() && v.matrix().imag(0) != 0))
    fail(std::string(fn) + ": FUN must return a real scalar, not " + v.kind_name());
  return v.matrix().real(0);
}

const Matrix& point_arg(const char* fn, const Value& x0) {
  if (!x0.is_array() || x0.is_char() || x0.matrix().is_complex())
    fail(std::string(fn) + ": X0 must be a real numeric array");
  return x0.matrix();
}

}  // namespace

std::string option_name(const std::string& name) {
  auto lower = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  for (const char* known : kOptionNames)
    if (lower(known) == lower(name)) return known;
  return name;
}

std::vector<Value> fzero_values(const PointCall& call, const Value& x0, const Value* options_in,
                                int nargout, std::ostream& out) {
  const char* fn = "fzero";
  const Matrix& x = point_arg(fn, x0);
  if (x.empty()) fail("fzero: X0 must be a scalar or a bracket [A B]");
  // An infinite end never shrinks: the bisection would run for ever.
  for (std::size_t k = 0; k < std::min<std::size_t>(x.numel(), 2); ++k)
    if (!std::isfinite(x.real(k))) fail("fzero: X0 must be finite");
  const Value* options = options_arg(fn, options_in);
  RootOptions o;
  o.tol_x = number_option(fn, options, "TolX").value_or(o.tol_x);
  o.max_iter = number_option(fn, options, "MaxIter").value_or(o.max_iter);
  o.max_fun_evals = number_option(fn, options, "MaxFunEvals").value_or(o.max_fun_evals);
  o.display = display_option(fn, options);
  const Root r =
      fzero([&](double at) { return scalar_result(fn, call(Value(Matrix::scalar(at))), false); },
            x.real(0), x.numel() > 1 ? std::optional<double>(x.real(1)) : std::nullopt, o, out);
  std::vector<Value> results{Value(Matrix::scalar(r.x)), Value(Matrix::scalar(r.fval)),
                             Value(Matrix::scalar(r.info))};
  if (nargout > 3)
    results.push_back(output_struct({{"iterations", Value(Matrix::scalar(r.iterations))},
                                     {"funcCount", Value(Matrix::scalar(r.evaluations))},
                                     {"algorithm", Value(Matrix::text("bisection, interpolation"))},
                                     {"bracketx", row({r.a, r.b})},
                                     {"brackety", row({r.fa, r.fb})}}));
  return results;
}

std::vector<Value> fminsearch_values(const PointCall& call, const Value& x0,
                                     const Value* options_in, int nargout, std::ostream& out) {
  const char* fn = "fminsearch";
  const Matrix& shape = point_arg(fn, x0);
  const Value* options = options_arg(fn, options_in);
  SimplexOptions o;
  o.tol_x = number_option(fn, options, "TolX").value_or(o.tol_x);
  o.tol_fun = number_option(fn, options, "TolFun").value_or(o.tol_fun);
  o.max_iter = number_option(fn, options, "MaxIter");
  o.max_fun_evals = number_option(fn, options, "MaxFunEvals");
  o.display = display_option(fn, options);
  // The function sees x in the shape of x0.
  auto at = [&](const std::vector<double>& v) {
    Matrix m(shape.rows(), shape.cols());
    std::copy(v.begin(), v.end(), m.re());
    return Value(std::move(m));
  };
  const std::size_t length = shape.empty() ? 0 : std::max(shape.rows(), shape.cols());
  const Simplex s =
      fminsearch([&](const std::vector<double>& v) { return scalar_result(fn, call(at(v)), true); },
                 std::vector<double>(shape.re(), shape.re() + shape.numel()), length, o, out);
  std::vector<Value> results{at(s.x)};
  if (nargout < 2) return results;
  // Octave evaluates the function once more at the answer for fval.
  results.push_back(call(at(s.x)));
  results.push_back(Value(Matrix::scalar(s.exitflag)));
  if (nargout > 3)
    results.push_back(
        output_struct({{"iterations", Value(Matrix::scalar(s.iterations))},
                       {"funcCount", Value(Matrix::scalar(s.evaluations))},
                       {"algorithm", Value(Matrix::text("Nelder-Mead simplex direct search"))},
                       {"message", Value(Matrix::text(s.message))}}));
  return results;
}

}  // namespace psens::host::lib
