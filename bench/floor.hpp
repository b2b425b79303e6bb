// The literal floor: each function's arithmetic in the same order, as plain scalar C++ with no
// Matrix, no host and no plug-in boundary. Kept out of line so nothing is hoisted across calls.
#pragma once

#include <complex>

namespace psens::floor {

using cplx = std::complex<double>;

struct Strains {
  double first, second;
};

[[gnu::noinline]] Strains disk_linear_field(double q, double r, double h, double a);

// The strain functions and the square-plate preparation in the form bridge_signal reaches them
// in: its edge tables and its centre deflection are complex, so the square-plate functions run
// their complex versions, and the roots of a cubic make the large-deflection strains complex.
namespace as_called {

struct ComplexStrains {
  cplx first, second;
};
struct PanelDeflection {
  cplx w0, q_eff;
};
struct EdgeTables {
  double A[53], B[53];  // from index 1, as the tables of the body
  cplx E[53], F[53];
};

[[gnu::noinline]] ComplexStrains disk_membrane_field(double q, double r, double h, double a);
[[gnu::noinline]] PanelDeflection panel_deflection(double q, double a, double h);
[[gnu::noinline]] void panel_edge_series(cplx p, double a, EdgeTables& t);
[[gnu::noinline]] ComplexStrains panel_linear_field(cplx q, cplx x, cplx h, cplx a,
                                                    const EdgeTables& t);
[[gnu::noinline]] ComplexStrains panel_membrane_field(cplx x, cplx h, cplx a, cplx w0);

}  // namespace as_called

// The bridge output, real inputs; the result is complex for the choices whose strains are.
[[gnu::noinline]] cplx bridge_signal(double choice, double q, double a, double h, double RL,
                                     double R_l, double R0, double V_s, double G_par, double G_per);

[[gnu::noinline]] double piezo(double N, double T, double option);

}  // namespace psens::floor
