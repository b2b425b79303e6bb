#include "plate/panel_membrane_field.hpp"

#include "runtime/entry.hpp"

namespace {
constexpr const char* kIn[] = {"x", "h", "a", "w0"};
constexpr const char* kOut[] = {"eps_x", "eps_y"};
constexpr psens::Signature kSig = psens::signature("panel_membrane_field", kIn, kOut);
constexpr const char* kAbout =
    R"(Membrane part of the surface strain of a square diaphragm under large deflection: the
strain from stretching the mid-plane at a point of the centre line, for a given centre
deflection. Add it to the bending strain of panel_linear_field, output by output.

  x      position on the centre line from the centre (any length unit, the same for x, a, w0)
  h      diaphragm thickness (read, without effect on the results)
  a      side length of the square
  w0     centre deflection

Returns
  eps_x  membrane strain along the centre line (dimensionless)
  eps_y  membrane strain across it)";
}  // namespace

PSENS_PLUGIN(kSig, "Strain", kAbout, psens::panel_membrane_field)
