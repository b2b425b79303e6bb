// Outputs pinned to the last bit. Speed work on the runtime, the host and the bodies must not move
// a single result bit; these values were recorded before any of it. A failure prints the new
// value in the same form (run with PSENS_PRINT_PINS=1 to see every value).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/graphics/figure.hpp"
#include "sensor/panel_edge_series.hpp"
#include "support.hpp"

namespace psens {
namespace {

using test::C;
using test::R;
using test::S;

// One pinned number: a label, a function that computes it on a given host, and the exact double it
// must equal. The host is a parameter, so the table can be a static that outlives the host of a
// single test.
struct Pin {
  const char* what;
  std::function<double(host::Host&)> value;
  // Given as a hexadecimal float, which spells the 53 bits of a double directly, so no decimal
  // rounding comes between the table and the value compared.
  double expected;
};

// The one design row that drawn() and study() hand to every study. Changing an element moves the
// pins of all the studies at once.
Matrix design() { return R({15, 1, 5, 1000, 20, 100, 10, 27}); }

// Calls a host function by name and reads the first element of output k, counted from 0. It asks
// for k + 1 outputs because output k exists only if at least that many were requested: k = 1 for
// eps_t requests two and reads the second.
double out(host::Host& h, const char* name, int k, std::vector<Matrix> in, bool imag = false) {
  const auto o = h.call(name, k + 1, in);
  return imag ? o[static_cast<std::size_t>(k)].imag(0) : o[static_cast<std::size_t>(k)].real(0);
}

// Element k (from 0) of series s of the figure a study drew.
double drawn(host::Host& h, const char* study, double choice, std::size_t s, std::size_t k) {
  // A study is called for its drawing, with no outputs requested, so the number has to be fetched
  // from the current figure right after the call. The labels count from 1 and the indices from 0:
  // "opt 1 V(51)" reads series 0, element 50. An index out of range throws from at() instead of
  // reading stray memory.
  h.call(study, 0, {S(choice), design()});
  return psens::host::graphics::current_figure(h).series().at(s).y.at(k);
}

// A 1-by-52 row whose element j is first + step * (j + 1). steps(0, pi/2) runs pi/2, pi, ... up to
// 26 pi, and a zero step gives a constant row: steps(1, 0) is all ones, while steps(kInf, 0) and
// steps(kNaN, 0) fill the row with Inf or NaN.
Matrix steps(double first, double step) {
  Matrix m(1, 52);
  // Each element comes from its own index, not from the one before it. A running sum would round
  // differently and change the last bits of the inputs, and with them the pinned results.
  for (std::size_t j = 0; j < 52; ++j) m.re()[j] = first + step * static_cast<double>(j + 1);
  return m;
}

// The table is built on the first call and then shared by reference. Entries run in order on one
// host, so whatever a call leaves there, such as the current figure, is still present for the next
// entry.
const std::vector<Pin>& pins() {
  static const std::vector<Pin> all = {
      {"disk_linear_field eps_t",
       [](host::Host& h) {
         return out(h, "disk_linear_field", 1, {S(1e5), S(0.5e-3), S(20e-6), S(1e-3)});
       },
       -0x1.c7b02d59d55e5p-12},
      {"disk_membrane_field eps_r",
       [](host::Host& h) {
         return out(h, "disk_membrane_field", 0, {S(1e5), S(0.5e-3), S(20e-6), S(1e-3)});
       },
       -0x1.4a1b03def42ep-16},
      {"panel_linear_field eps_x",
       [](host::Host& h) {
         // The four series rows are the ones panel() supplies by default, so this call has the
         // same inputs as the digest entry "panel_linear_field real x=0.25e-3". A change there
         // should show in both tables.
         return out(h, "panel_linear_field", 0,
                    {S(1e5), S(0.25e-3), S(20e-6), S(1e-3), steps(0, 3.141592653589793 / 2),
                     steps(0, 3.141592653589793 / 2), steps(1, 0), steps(1, 0)});
       },
       -0x1.8d0b9d5583c96p-5},
      {"panel_membrane_field eps_x",
       [](host::Host& h) {
         // The last argument is complex in kind although its imaginary part is 0. Only the real
         // part of the output is compared here; kind and imaginary part are left to the digests.
         return out(h, "panel_membrane_field", 0, {S(0.25e-3), S(20e-6), S(1e-3), C(1e-5, 0)});
       },
       0x1.02b9cb4038019p-12},
      {"panel_membrane_field_b eps_y",
       [](host::Host& h) {
         return out(h, "panel_membrane_field_b", 1, {S(0.25e-3), S(20e-6), S(1e-3), S(689500)});
       },
       -0x1.e4e21c239a823p-12},
      {"piezo 1e19",
       [](host::Host& h) {
         // About 0.8763, which agrees with the closed form 1 / ((1 + e^-eta) ln(1 + e^eta)) at eta
         // = -1.17046 and 300 K.
         return out(h, "piezo", 0, {S(1e19), S(300), S(1)});
       },
       0x1.c0a8f7ad8b15bp-1},
      {"edge series E(3)",
       [](host::Host& h) {
         // panel_edge_series is called directly as a C++ function and not by name through h.call,
         // so the scope on the host is opened here by hand. E.real(2) is the third element, the
         // E(3) of the label.
         host::Host::Scope scope(h);
         return panel_edge_series(S(1e5), S(1e-3), {49, 50, 55, 56}).E.real(2);
       },
       0x1.0064076b58cc6p-11},
      {"bridge_signal 1",
       [](host::Host& h) {
         // The first argument selects the case, 1 to 4. Cases 1 and 2 take 2e-3 as their third
         // argument, cases 3 and 4 take 1e-3. bridge() builds the same ten arguments for the
         // digest entries of the same names.
         return out(h, "bridge_signal", 0,
                    {S(1), S(1e5), S(2e-3), S(20e-6), S(100e-6), S(400), S(646.67), S(5000),
                     C(22.4564), C(-6.7715)});
       },
       0x1.572e7e86f64a5p+4},
      {"bridge_signal 2",
       [](host::Host& h) {
         return out(h, "bridge_signal", 0,
                    {S(2), S(1e5), S(2e-3), S(20e-6), S(100e-6), S(400), S(646.67), S(5000),
                     C(22.4564), C(-6.7715)});
       },
       0x1.378a9860a4abcp+4},
      {"bridge_signal 3",
       [](host::Host& h) {
         return out(h, "bridge_signal", 0,
                    {S(3), S(1e5), S(1e-3), S(20e-6), S(100e-6), S(400), S(646.67), S(5000),
                     C(22.4564), C(-6.7715)});
       },
       0x1.9d8f9aebbd011p+2},
      {"bridge_signal 4",
       [](host::Host& h) {
         return out(h, "bridge_signal", 0,
                    {S(4), S(1e5), S(1e-3), S(20e-6), S(100e-6), S(400), S(646.67), S(5000),
                     C(22.4564), C(-6.7715)});
       },
       0x1.a283c69efc34cp+2},
      {"opt 1 V(51)", [](host::Host& h) { return drawn(h, "opt", 1, 0, 50); },
       0x1.59e22c2db64fep+0},
      {"opt 4 V(26)", [](host::Host& h) { return drawn(h, "opt", 4, 0, 25); },
       0x1.f387ee1fc0548p+2},
      {"linearity_sweep 2 e(5)", [](host::Host& h) { return drawn(h, "linearity_sweep", 2, 0, 4); },
       -0x1.92d9442aba288p-5},
      {"linearity_sweep 3 e(10)",
       [](host::Host& h) { return drawn(h, "linearity_sweep", 3, 0, 9); }, 0x1.86ee9b498ebefp-5},
      {"disk_profile_plot 2 eps_t(20)",
       [](host::Host& h) { return drawn(h, "disk_profile_plot", 2, 1, 19); },
       -0x1.0a2a3e299c958p-13},
      {"panel_profile_plot 1 eps_x(30)",
       [](host::Host& h) { return drawn(h, "panel_profile_plot", 1, 0, 29); },
       -0x1.2aac7da99d908p-13},
      {"panel_profile_plot 2 eps_y(70)",
       [](host::Host& h) { return drawn(h, "panel_profile_plot", 2, 1, 69); },
       -0x1.922469bcd96abp-15},
      {"panel_profile_plot 3 eps_x(101)",
       [](host::Host& h) { return drawn(h, "panel_profile_plot", 3, 0, 100); },
       0x1.1729dd01a150fp-10},
  };
  return all;
}

class PinnedBits : public test::HostTest {};

TEST_F(PinnedBits, ResultsHaveNotMovedByOneBit) {
  // Only the presence of the variable is tested, so an empty value or 0 turns printing on as well.
  const bool print = std::getenv("PSENS_PRINT_PINS") != nullptr;
  for (const auto& p : pins()) {
    const double v = p.value(host);
    // Printed before the comparison and in hexadecimal form, so the number can be pasted into the
    // table whether or not the pin holds.
    if (print) std::printf("%-34s %a\n", p.what, v);
    // The bit patterns are compared, not the doubles: == would accept 0.0 for -0.0 and would
    // reject a NaN identical to the pinned one. Copying with memcpy gets at the bits without
    // breaking the aliasing rules.
    std::uint64_t got, want;
    std::memcpy(&got, &v, 8);
    std::memcpy(&want, &p.expected, 8);
    // A non-fatal check, so one run reports every pin that moved.
    EXPECT_EQ(got, want) << p.what << ": now " << std::hexfloat << v << ", pinned " << p.expected;
  }
}

// Whole outputs pinned by a digest of every bit: shapes, kinds, real and imaginary parts (the sign
// of a zero included), and the text of an error. The cases reach the
// corners the evaluate-once work in the series must keep: both versions, non-finite and zero
// inputs, complex series parameters, a pressure matrix, short tables, non-scalar positions.
std::uint64_t mix(std::uint64_t h, const void* p, std::size_t n) {
  // Reading through unsigned char is allowed for an object of any type and keeps each byte in 0 to
  // 255, with no sign extension into the upper bits of h.
  const auto* b = static_cast<const unsigned char*>(p);
  // The product wraps modulo 2^64, which is well defined for unsigned types. The multiplier is
  // odd, so a step never maps two states to one: two inputs of equal length that differ in a
  // single byte end in different digests. The order of the bytes counts too, and n = 0 returns h
  // unchanged.
  for (std::size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 0x100000001b3ull;
  return h;
}

// Every NaN counts as one: the sign and payload a NaN result carries depend on the operand order
// the compiler picks for a commutative operation, which no source-level order fixes.
std::uint64_t mix_values(std::uint64_t h, const double* v, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    // Only a NaN is replaced. Zeros pass through with their sign, so 0.0 and -0.0 still give
    // different digests.
    const double x = std::isnan(v[k]) ? std::numeric_limits<double>::quiet_NaN() : v[k];
    h = mix(h, &x, sizeof x);
  }
  return h;
}

// Folds a list of matrices into one number by passing the running state from each piece to the
// next, so the order of the outputs matters. An empty list gives the starting value itself.
std::uint64_t digest_of(const std::vector<Matrix>& values) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const Matrix& m : values) {
    // Shape and kind go in ahead of the values, so a 1-by-4 row and a 2-by-2 matrix with the same
    // elements differ, and so do a real result and a complex one whose imaginary part is all zero.
    // The fields are hashed as std::size_t, whose width is therefore part of the digest.
    const std::size_t shape[3] = {m.rows(), m.cols(), m.is_complex() ? 1u : 0u};
    h = mix(h, shape, sizeof shape);
    h = mix_values(h, m.re(), m.numel());
    if (m.is_complex()) h = mix_values(h, m.im(), m.numel());
  }
  return h;
}

// Starts from a different value than the digest of matrices, so an empty message and an empty list
// of outputs do not give the same number.
std::uint64_t digest_of(const std::string& message) {
  return mix(0x84222325cbf29ce4ull, message.data(), message.size());
}

// Everything the call hands back, or its error message.
std::uint64_t outputs(host::Host& h, const char* name, int nlhs, const std::vector<Matrix>& in) {
  // A host error is an expected result here, not a test failure: its message is hashed in place of
  // the outputs. A call that starts or stops failing therefore shows up as a changed digest.
  try {
    return digest_of(h.call(name, nlhs, in));
  } catch (const host::Error& e) {
    return digest_of(e.message);
  }
}

// The studies' plot arguments as drawn, imaginary parts included.
std::vector<Matrix>& plotted() {
  static std::vector<Matrix> args;
  return args;
}
// Stands in for the host's plot. It receives no context pointer, so it stores into the static list
// behind plotted(). The matrices are copied because the pointers are the caller's. Several plot
// calls append to one list, without a mark where one call ends.
void capture_plot(host::Host&, int, Matrix[], int nrhs, const Matrix* const in[]) {
  for (int k = 0; k < nrhs; ++k) plotted().push_back(*in[k]);
}

std::uint64_t study(host::Host& h, const char* name, double choice) {
  // From here on plot on this host goes to capture_plot, and nothing puts the former function
  // back. A later entry on the same host must not count on plot drawing into a figure.
  h.add_builtin("plot", capture_plot, host::Group::Graphics, "");
  // The list is shared by all studies. Without this, the digest of "opt 2" would also cover the
  // arguments plotted by "opt 1" and would depend on the order of the table.
  plotted().clear();
  try {
    h.call(name, 0, {S(choice), design()});
  } catch (const host::Error& e) {
    // After an error the arguments captured so far are left out; the digest covers the message
    // alone.
    return digest_of(e.message);
  }
  return digest_of(plotted());
}

struct DigestPin {
  const char* what;
  std::function<std::uint64_t(host::Host&)> value;
  std::uint64_t expected;
};

Matrix halves() { return steps(0, 3.141592653589793 / 2); }
Matrix ones() { return steps(1, 0); }
// Works on its own copy and gives element k the imaginary part im * (k % 3). With 0.25 that is 0,
// 0.25, 0.5, 0, ..., so terms with and without an imaginary part are mixed in one row.
Matrix with_imag(Matrix m, double im) {
  // The imaginary part has to exist before the loop writes to it.
  m.make_complex();
  for (std::size_t k = 0; k < m.numel(); ++k) m.im()[k] = im * static_cast<double>(k % 3);
  return m;
}
// A copy cut to a 1-by-n row, used to make series rows shorter than the usual 52 elements.
Matrix first(const Matrix& m, std::size_t n) {
  Matrix r = m;
  r.resize_linear(1, n);
  return r;
}
// The eight arguments of panel_linear_field in call order. Defaults can only be left off from the
// right, so an entry that changes F must spell out A, B and E as well.
std::vector<Matrix> panel(Matrix q, Matrix x, Matrix h, Matrix a, Matrix A = halves(),
                          Matrix B = halves(), Matrix E = ones(), Matrix F = ones()) {
  return {q, x, h, a, A, B, E, F};
}
std::vector<Matrix> bridge(double choice, Matrix q, double a, double RL = 100e-6) {
  return {S(choice), q, S(a), S(20e-6), S(RL), S(400), S(646.67), S(5000), C(22.4564), C(-6.7715)};
}
std::uint64_t edge_tables(host::Host& h, Matrix p, Matrix a) {
  // Opened outside the try block, so it is still in place when the handler hashes the message.
  host::Host::Scope scope(h);
  try {
    const EdgeTables t = panel_edge_series(p, a, {49, 50, 55, 56});
    return digest_of({t.A, t.B, t.E, t.F});
  } catch (const host::Error& e) {
    return digest_of(e.message);
  }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Equal expected values in this table mean equal results. The a=0 entry and its complex twin share
// a digest, so both must agree in shape, kind and values, or in their error text.
const std::vector<DigestPin>& digest_pins() {
  static const std::vector<DigestPin> all = {
      {"panel_linear_field real x=0.25e-3",
       [](host::Host& h) {
         return outputs(h, "panel_linear_field", 2, panel(S(1e5), S(0.25e-3), S(20e-6), S(1e-3)));
       },
       0xa0c1384227c2ce5bull},
      {"panel_linear_field real x=-0.5e-3",
       [](host::Host& h) {
         return outputs(h, "panel_linear_field", 2, panel(S(1e5), S(-0.5e-3), S(20e-6), S(1e-3)));
       },
       0x73bbc762017afb1bull},
      {"panel_linear_field complex q",
       [](host::Host& h) {
         return outputs(h, "panel_linear_field", 2,
                        panel(C(1e5, 3e3), S(0.25e-3), S(20e-6), S(1e-3)));
       },
       0xceb5f7b249f53dbbull},
      {"panel_linear_field complex series",
       [](host::Host& h) {
         return outputs(h, "panel_linear_field", 2,
                        panel(S(1e5), S(0.1e-3), S(20e-6), S(1e-3), with_imag(halves(), 0.25),
                              halves(), with_imag(ones(), -0.5), ones()));
       },
       0xf1876733b9391860ull},
      {"panel_linear_field complex x",
       [](host::Host& h) {
         return outputs(h, "panel_linear_field", 2,
                        panel(S(1e5), C(0.1e-3, 1e-5), S(20e-6), S(1e-3)));
       },
       0xcded7635328f4c16ull},
      {"panel_linear_field negative a complex",
       [](host::Host& h) {
         return outputs(h, "panel_linear_field", 2, panel(C(1e5), S(0.1e-3), S(20e-6), S(-1e-3)));
       },
       0xc1a1d99e47a09eabull},
      {"panel_linear_field a=0",
       [](host::Host& h) {
         return outputs(h, "panel_linear_field", 2, panel(S(1e5), S(0), S(20e-6), S(0)));
       },
       0xde8a370c572663e5ull},
      {"panel_linear_field a=0 complex",
       [](host::Host& h) {
         return outputs(h, "panel_linear_field", 2, panel(C(1e5), S(0), S(20e-6), S(0)));
       },
       0xde8a370c572663e5ull},
      {"panel_linear_field h=0",
       [](host::Host& h) {
         return outputs(h, "panel_linear_field", 2, panel(S(1e5), S(1e-4), S(0), S(1e-3)));
       },
       0xde8a370c572663e5ull},
      {"panel_linear_field x=NaN",
       [](host::Host& h) {
         return outputs(h, "panel_linear_field", 2, panel(S(1e5), S(kNaN), S(20e-6), S(1e-3)));
       },
       0xde8a370c572663e5ull},
      {"panel_linear_field x=Inf complex",
       [](host::Host& h) {
         return outputs(h, "panel_linear_field", 2, panel(C(1e5), S(kInf), S(20e-6), S(1e-3)));
       },
       0xde8a370c572663e5ull},
      {"panel_linear_field a=Inf",
       [](host::Host& h) {
         return outputs(h, "panel_linear_field", 2, panel(S(1e5), S(1e-4), S(20e-6), S(kInf)));
       },
       0xde8a370c572663e5ull},
      {"panel_linear_field a=-Inf complex",
       [](host::Host& h) {
         return outputs(h, "panel_linear_field", 2, panel(C(1e5), S(1e-4), S(20e-6), S(-kInf)));
       },
       0xde8a370c572663e5ull},
      {"panel_linear_field A=Inf",
       [](host::Host& h) {
         return outputs(h, "panel_linear_field", 2,
                        panel(S(1e5), S(1e-4), S(20e-6), S(1e-3), steps(kInf, 0)));
       },
       0xde8a370c572663e5ull},
      {"panel_linear_field B=NaN complex",
       [](host::Host& h) {
         return outputs(h, "panel_linear_field", 2,
                        panel(C(1e5), S(1e-4), S(20e-6), S(1e-3), halves(), steps(kNaN, 0)));
       },
       0xde8a370c572663e5ull},
      {"panel_linear_field q row",
       [](host::Host& h) {
         // One row holds a positive, a negative and a zero pressure, so a single digest covers all
         // three signs.
         return outputs(h, "panel_linear_field", 2,
                        panel(R({1e5, -2e5, 0}), S(1e-4), S(20e-6), S(1e-3)));
       },
       0x3751aa96bf2aeb21ull},
      {"panel_linear_field x square",
       [](host::Host& h) {
         Matrix x(2, 2);
         x.re()[0] = 1e-4, x.re()[1] = 2e-4, x.re()[2] = -1e-4, x.re()[3] = 3e-4;
         return outputs(h, "panel_linear_field", 2, panel(S(1e5), x, S(20e-6), S(1e-3)));
       },
       0x0193c38624b6422bull},
      {"panel_linear_field a square complex",
       [](host::Host& h) {
         Matrix a(2, 2);
         a.re()[0] = 1e-3, a.re()[1] = 2e-4, a.re()[2] = 0, a.re()[3] = 1e-3;
         return outputs(h, "panel_linear_field", 2, panel(C(1e5), S(1e-4), S(20e-6), a));
       },
       0x2670c00a0806f785ull},
      {"panel_linear_field x row (error)",
       [](host::Host& h) {
         // Two bad inputs at once: a row for x and an A of one element. The digest differs from
         // the one the short-table entries share, so the message pinned here is not theirs.
         return outputs(h, "panel_linear_field", 2,
                        panel(S(1e5), R({1e-4, 2e-4}), S(20e-6), S(1e-3), first(halves(), 1)));
       },
       0x1fadaaf95e45c7afull},
      {"panel_linear_field short A (error)",
       [](host::Host& h) {
         return outputs(h, "panel_linear_field", 2,
                        panel(S(1e5), S(1e-4), S(20e-6), S(1e-3), first(halves(), 50)));
       },
       0x06a76884df9555dbull},
      {"panel_linear_field short F (error)",
       [](host::Host& h) {
         return outputs(h, "panel_linear_field", 2,
                        panel(C(1e5), S(1e-4), S(20e-6), S(1e-3), halves(), halves(), ones(),
                              first(ones(), 20)));
       },
       0x06a76884df9555dbull},
      {"panel_linear_field empty A, no B (error)",
       [](host::Host& h) {
         // Written out because panel() would fill in B, E and F. The digest equals that of the
         // short A entry, so the empty A has to be reported, with that same message, before the
         // missing B is noticed.
         return outputs(h, "panel_linear_field", 2, {S(1e5), S(1e-4), S(20e-6), S(1e-3), Matrix()});
       },
       0x06a76884df9555dbull},
      {"panel_membrane_field complex",
       [](host::Host& h) {
         return outputs(h, "panel_membrane_field", 2,
                        {S(0.25e-3), S(20e-6), S(1e-3), C(1e-5, 1e-7)});
       },
       0x01750e1c6ac3dd62ull},
      {"panel_membrane_field a=0",
       [](host::Host& h) {
         return outputs(h, "panel_membrane_field", 2, {S(0.25e-3), S(20e-6), S(0), S(1e-5)});
       },
       0x127bc4ae23ae1035ull},
      {"panel_membrane_field_b complex",
       [](host::Host& h) {
         return outputs(h, "panel_membrane_field_b", 2,
                        {S(0.1e-3), S(20e-6), S(1e-3), C(689500, 10)});
       },
       0xac89e2d1f9213b59ull},
      {"panel_membrane_field_b real x=NaN",
       [](host::Host& h) {
         return outputs(h, "panel_membrane_field_b", 2, {S(kNaN), S(20e-6), S(1e-3), S(689500)});
       },
       0xde8a370c572663e5ull},
      {"panel_membrane_field_b a=0 complex",
       [](host::Host& h) {
         return outputs(h, "panel_membrane_field_b", 2, {S(0.1e-3), S(20e-6), S(0), C(689500)});
       },
       0xde8a370c572663e5ull},
      {"disk_membrane_field complex",
       [](host::Host& h) {
         return outputs(h, "disk_membrane_field", 2, {C(1e5, 10), S(0.5e-3), S(20e-6), S(1e-3)});
       },
       0x3f288f2ada6bb500ull},
      {"disk_linear_field row",
       [](host::Host& h) {
         // Three positions in one call: 0, half of the last argument, and equal to it.
         return outputs(h, "disk_linear_field", 2,
                        {S(1e5), R({0, 0.5e-3, 1e-3}), S(20e-6), S(1e-3)});
       },
       0x52b77fcaf0084d62ull},
      {"piezo holes",
       [](host::Host& h) {
         return outputs(h, "piezo", 1, {S(3e18), S(350), S(2)});
       },
       0x6bc005ab3f03804full},
      {"edge series 1e5", [](host::Host& h) { return edge_tables(h, S(1e5), S(1e-3)); },
       0x2cdb47d2a6491aaaull},
      {"edge series complex p", [](host::Host& h) { return edge_tables(h, C(1e5, 2e3), S(1e-3)); },
       0x39c5cf7c48f4d86eull},
      {"edge series NaN", [](host::Host& h) { return edge_tables(h, S(kNaN), S(1e-3)); },
       0x9b23df2194b9ee89ull},
      {"edge series a=0", [](host::Host& h) { return edge_tables(h, S(1e5), S(0)); },
       0xba20a455ff2307ffull},
      {"bridge_signal 1",
       [](host::Host& h) { return outputs(h, "bridge_signal", 1, bridge(1, S(1e5), 2e-3)); },
       0x915f776532cc3f02ull},
      {"bridge_signal 2",
       [](host::Host& h) { return outputs(h, "bridge_signal", 1, bridge(2, S(1e5), 2e-3)); },
       0xadc594ab284b094cull},
      {"bridge_signal 3",
       [](host::Host& h) { return outputs(h, "bridge_signal", 1, bridge(3, S(1e5), 1e-3)); },
       0x63587c68a36da6f4ull},
      {"bridge_signal 4",
       [](host::Host& h) { return outputs(h, "bridge_signal", 1, bridge(4, S(1e5), 1e-3)); },
       0x5231485c438e6d0eull},
      {"bridge_signal 3 RL=0",
       [](host::Host& h) { return outputs(h, "bridge_signal", 1, bridge(3, S(1e5), 1e-3, 0)); },
       0x80eb9eed63b017c4ull},
      {"bridge_signal 4 q=-1e5",
       [](host::Host& h) { return outputs(h, "bridge_signal", 1, bridge(4, S(-1e5), 1e-3)); },
       0xec4cf44962cd04b8ull},
      {"bridge_signal 3 complex q",
       [](host::Host& h) { return outputs(h, "bridge_signal", 1, bridge(3, C(1e5, 5e3), 1e-3)); },
       0xc5443f323ec6cf6dull},
      {"opt 1", [](host::Host& h) { return study(h, "opt", 1); }, 0x8f1b455ae9238544ull},
      {"opt 2", [](host::Host& h) { return study(h, "opt", 2); }, 0xc92f982b029f84f8ull},
      {"opt 3", [](host::Host& h) { return study(h, "opt", 3); }, 0x64f8b0efa318ef6cull},
      {"opt 4", [](host::Host& h) { return study(h, "opt", 4); }, 0x82d4dc0a35c75c49ull},
      {"linearity_sweep 1", [](host::Host& h) { return study(h, "linearity_sweep", 1); },
       0x3647b4eae0edd955ull},
      {"linearity_sweep 2", [](host::Host& h) { return study(h, "linearity_sweep", 2); },
       0x3d36c376433f0ea0ull},
      {"linearity_sweep 3", [](host::Host& h) { return study(h, "linearity_sweep", 3); },
       0x2dd61d1a224a4725ull},
      {"linearity_sweep 4", [](host::Host& h) { return study(h, "linearity_sweep", 4); },
       0x308da4f22484bd00ull},
      {"disk_profile_plot 1", [](host::Host& h) { return study(h, "disk_profile_plot", 1); },
       0x5ca2e6da97f3a41cull},
      {"disk_profile_plot 2", [](host::Host& h) { return study(h, "disk_profile_plot", 2); },
       0x32276a6dfa038431ull},
      {"panel_profile_plot 1", [](host::Host& h) { return study(h, "panel_profile_plot", 1); },
       0x75c109bacd131d6dull},
      {"panel_profile_plot 2", [](host::Host& h) { return study(h, "panel_profile_plot", 2); },
       0xf72485d774786eadull},
      {"panel_profile_plot 3", [](host::Host& h) { return study(h, "panel_profile_plot", 3); },
       0xa662b477fff55d3full},
  };
  return all;
}

TEST_F(PinnedBits, WholeOutputsHaveNotMovedByOneBit) {
  const bool print = std::getenv("PSENS_PRINT_PINS") != nullptr;
  for (const auto& p : digest_pins()) {
    const std::uint64_t v = p.value(host);
    // The cast makes the argument match %llx where std::uint64_t is unsigned long. Padding to 16
    // digits and the ull suffix give the form used in the table, leading zeros included.
    if (print) std::printf("%-44s 0x%016llxull\n", p.what, static_cast<unsigned long long>(v));
    EXPECT_EQ(v, p.expected) << p.what << ": now 0x" << std::hex << v;
  }
}

}  // namespace
}  // namespace psens
