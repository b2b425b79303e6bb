#include "host/cli/help.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

namespace psens::cli {

using host::Group;

namespace {

constexpr HelpEntry kEntries[] = {
    // ---- strain ---------------------------------------------------------------------------------
    {"disk_linear_field", Group::Strain,
     R"([eps_r, eps_t] = disk_linear_field(q, r, h, a)

Radial and tangential surface strain of a clamped circular diaphragm under a uniform
pressure, by small-deflection (linear plate) theory. Silicon: E = 1.5e11 Pa, nu = 0.27.

  q      uniform pressure on the diaphragm, Pa
  r      distance of the point from the centre (any length unit, the same for r, h, a)
  h      diaphragm thickness (same unit)
  a      diaphragm radius (same unit)

Returns
  eps_r  radial surface strain at r (dimensionless; negative is compression)
  eps_t  tangential (hoop) surface strain at r

Example: [er, et] = disk_linear_field(1e5, 0.5e-3, 20e-6, 1e-3))"},
    {"disk_membrane_field", Group::Strain,
     R"([eps_r, eps_t] = disk_membrane_field(q, r, h, a)

Radial and tangential surface strain of a clamped circular diaphragm by large-deflection
theory: the centre deflection from the cubic load-deflection relation, the strain as bending
plus mid-plane stretching. Same inputs and outputs as disk_linear_field.

  q      uniform pressure on the diaphragm, Pa
  r      distance of the point from the centre (any length unit, the same for r, h, a)
  h      diaphragm thickness (same unit)
  a      diaphragm radius (same unit)

Returns
  eps_r  radial surface strain at r (dimensionless; negative is compression)
  eps_t  tangential surface strain at r
Both are complex; for real inputs their imaginary part is zero to rounding.)"},
    {"panel_linear_field", Group::Strain,
     R"([eps_x, eps_y] = panel_linear_field(q, x, h, a, A, B, E, F)

Surface strain at a point of the centre line y = 0 of a clamped square diaphragm under a
uniform pressure, by small-deflection theory (series over the odd terms m = 1, 3, ..., 51).

  q      uniform pressure, Pa (any matrix; the outputs take its shape)
  x      position on the centre line from the centre, m (meaningful from -a/2 to a/2)
  h      diaphragm thickness, m
  a      side length of the square, m
  A, B   series parameters alpha_m, beta_m (vectors of at least 51 elements; m*pi/2 for
         the square)
  E, F   coefficients of the edge moments along y = +-b/2 and x = +-a/2, N*m/m (vectors of
         at least 51 elements); all zero gives the simply supported plate

Returns
  eps_x  surface strain along x at (x, 0) on the face z = -h/2 (negative is compression)
  eps_y  surface strain along y at the same point)"},
    {"panel_membrane_field", Group::Strain,
     R"([eps_x, eps_y] = panel_membrane_field(x, h, a, w0)

Membrane part of the surface strain of a square diaphragm under large deflection: the
strain from stretching the mid-plane at a point of the centre line, for a given centre
deflection. Add it to the bending strain of panel_linear_field, output by output.

  x      position on the centre line from the centre (any length unit, the same for x, a, w0)
  h      diaphragm thickness (read, without effect on the results)
  a      side length of the square
  w0     centre deflection

Returns
  eps_x  membrane strain along the centre line (dimensionless)
  eps_y  membrane strain across it)"},
    {"panel_membrane_field_b", Group::Strain,
     R"([eps_x, eps_y] = panel_membrane_field_b(x, h, a, q)

Surface strain on the centre line of a clamped square diaphragm that carries a built-in
biaxial tensile strain of 0.0002, under a uniform pressure (energy balance over 25 x 25
clamped-edge modes). Silicon: E = 150e9 Pa, nu = 0.27.

  x      position on the centre line from the centre, m (any matrix; the outputs take its
         shape; meaningful from -a/2 to a/2)
  h      diaphragm thickness, m
  a      side length of the square, m
  q      uniform pressure, Pa

Returns
  eps_x  surface strain along x at (x, 0) on the face z = -h/2 (negative is compression)
  eps_y  surface strain along y at the same point)"},
    // ---- sensor ---------------------------------------------------------------------------------
    {"piezo", Group::Sensor,
     R"(P = piezo(N, T, option)

Piezoresistance factor of doped silicon: the factor by which the piezoresistive
coefficients of lightly doped silicon at 300 K scale at doping N and temperature T
(0.99098 for light doping at 300 K; it falls as 300/T and with heavy doping).

  N       doping concentration, per cubic centimetre (cm^-3)
  T       absolute temperature, K
  option  carrier type: 2 holes (p-type), any other value electrons (n-type)

Returns
  P       piezoresistance factor (dimensionless))"},
    {"bridge_signal", Group::Sensor,
     R"(Vout = bridge_signal(choice, q, a, h, RL, R_l, R0, V_s, G_par, G_per)

Output voltage of the sensor's Wheatstone bridge at one pressure: the gauge-factor-weighted
surface strain integrated along each gauge resistor, laid from the diaphragm edge inwards.

  choice  1 circular, small deflection; 2 circular, large deflection;
          3 square, small deflection; 4 square, large deflection
  q       uniform pressure, Pa
  a       diaphragm size: diameter of the circular, side of the square diaphragm, m
  h       diaphragm thickness, m
  RL      effective (strained) length of each gauge resistor, m
  R_l     resistance of that effective length, ohm
  R0      resistance of the rest of each gauge, ohm
  V_s     bridge supply voltage (any unit; Vout comes back in the same unit)
  G_par   gauge factor for strain along the resistor
  G_per   gauge factor for strain across the resistor
A complex G_par or G_per (also with a zero imaginary part) runs the complex version.

Returns
  Vout    bridge output voltage, in the unit of V_s)"},
    // ---- studies --------------------------------------------------------------------------------
    {"disk_profile_plot", Group::Studies,
     R"(disk_profile_plot(choice, in)

Plots the radial and tangential surface strain of the circular diaphragm from its centre
to its edge, against the radial position in micrometres. Returns nothing; draws the plot.

  choice  1 small-deflection theory, 2 large-deflection theory
  in      design-parameter vector; this study reads elements 1 to 5:
            in(1) pressure, psi     in(4) diaphragm diameter, um
            in(5) diaphragm thickness, um   (in(2), in(3) are read but unused)

Example: disk_profile_plot(1, [15 1 5 1000 20 100 10 27]); print('profile.png'))"},
    {"panel_profile_plot", Group::Studies,
     R"(panel_profile_plot(choice, in)

Plots the two surface strains along the centre line of the square diaphragm, from its
centre to the middle of an edge, against the position in micrometres. Returns nothing;
draws the plot.

  choice  1 small-deflection theory, 2 large-deflection theory (bending plus membrane),
          3 diaphragm with built-in tension
  in      design-parameter vector; this study reads elements 1 to 5:
            in(1) pressure, psi     in(4) side length, um
            in(5) diaphragm thickness, um   (in(2), in(3) are read but unused))"},
    {"opt", Group::Studies,
     R"(opt(choice, in)

Bridge output voltage at the full pressure for 51 effective resistor lengths, from 0 to
half the diaphragm size, plotted against the effective length in micrometres (output in
millivolts for the supply of 5000). Returns nothing; draws the plot.

  choice  passed to bridge_signal: 1 circular small, 2 circular large, 3 square small,
          4 square large deflection (1 and 3 draw a solid line, 2 and 4 red dash-dot)
  in      design-parameter vector [P n w D h Rs Le T]; this study reads all but in(7):
            in(1) pressure, psi           in(5) diaphragm thickness, um
            in(2) strip count n            in(6) sheet resistance, ohm per square
            in(3) strip width, um          in(8) temperature, degrees Celsius
            in(4) diaphragm size (diameter or side), um

Example: in = [15 1 5 1000 20 100 10 27]; opt(1, in); print('opt.svg'))"},
    {"linearity_sweep", Group::Studies,
     R"(linearity_sweep(choice, in)

Linearity error of the bridge output against pressure: the deviation from the straight
line through zero and the full-scale output, in percent of full scale, at 21 pressures
from the full pressure down to zero, plotted against pressure in psi. Returns nothing;
draws the plot.

  choice  passed to bridge_signal: 1 circular small, 2 circular large, 3 square small,
          4 square large deflection
  in      design-parameter vector [P n w D h Rs Le T]; all eight elements are read:
            in(1) pressure, psi           in(5) diaphragm thickness, um
            in(2) strip count n            in(6) sheet resistance, ohm per square
            in(3) strip width, um          in(7) effective resistor length, um
            in(4) diaphragm size, um       in(8) temperature, degrees Celsius)"},
    // ---- the command line's own commands --------------------------------------------------------
    {"disp", Group::Builtins, "disp(x)  shows x without its name"},
    {"fprintf", Group::Builtins,
     R"(fprintf(format, args...)  prints the arguments by a format
fprintf(1, format, args...)  the same (1 is the standard output, 2 the error output)

Conversions: %d %i %u %f %e %g %x %o %c %s and %% with flags (- + space 0 #), a width and a
precision, e.g. %8.3f or %-10s; escapes \n \t \\. The elements of all arguments are taken
in order, and the format is used again while elements remain.)"},
    {"format", Group::Builtins,
     "format long  shows 16 significant digits\n"
     "format short  shows 5 significant digits (the default); format alone resets it"},
    {"who", Group::Builtins, "who  lists the variables"},
    {"clear", Group::Builtins,
     "clear  removes every variable; clear x y  removes x and y\n"
     "clear a*  removes the variables whose names start with a"},
    {"help", Group::Builtins, "help  lists the functions; help NAME  shows how to call NAME"},
    {"addpath", Group::Builtins,
     "addpath(dir) or addpath dir  searches dir for plug-ins first (as psens --path dir does)"},
    {"error", Group::Builtins,
     "error(format, args...)  raises an error with the formatted message"},
    {"exit", Group::Builtins, "exit, exit(status)  ends psens with the exit status (default 0)"},
    {"quit", Group::Builtins, "quit, quit(status)  ends psens, as exit"},
};

const char* group_title(Group g) {
  switch (g) {
    case Group::Strain:
      return "Strain";
    case Group::Sensor:
      return "Sensor";
    case Group::Studies:
      return "Studies (plots)";
    case Group::FE:
      return "Finite elements (CalculiX)";
    case Group::Builtins:
      return "Built-ins";
    case Group::Graphics:
      return "Graphics";
    case Group::Plugin:
      return "Other plug-ins";
  }
  return "";
}

// The first line of a text, the summary shown in the index.
std::string summary(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

const HelpEntry* help_entries(std::size_t& count) {
  count = std::size(kEntries);
  return kEntries;
}

std::optional<std::string> help_text(host::Host& host, const std::string& name) {
  for (const HelpEntry& e : kEntries)
    if (name == e.name) return std::string(e.text);
  for (const host::FunctionInfo& f : host.functions()) {
    if (f.name != name) continue;
    if (!f.help.empty()) return f.help;
    return name + " is a plug-in without a help text.";
  }
  return std::nullopt;
}

std::string help_index(host::Host& host) {
  const std::vector<host::FunctionInfo> all = host.functions();
  std::map<Group, std::vector<std::pair<std::string, std::string>>> groups;
  auto known = [&](const std::string& name) {
    return std::any_of(all.begin(), all.end(), [&](const auto& f) { return f.name == name; });
  };
  for (const HelpEntry& e : kEntries) {
    std::string line = summary(e.text);
    if (e.group != Group::Builtins && !known(e.name)) line += "   (plug-in not found)";
    groups[e.group].emplace_back(e.name, line);
  }
  for (const host::FunctionInfo& f : all) {
    if (std::any_of(std::begin(kEntries), std::end(kEntries),
                    [&](const HelpEntry& e) { return f.name == e.name; }))
      continue;
    groups[f.group].emplace_back(f.name, f.help.empty() ? f.name : summary(f.help));
  }
  std::string out = "psens functions (help NAME for one of them):\n";
  for (const Group g : {Group::Strain, Group::Sensor, Group::Studies, Group::FE, Group::Builtins,
                        Group::Graphics, Group::Plugin}) {
    auto it = groups.find(g);
    if (it == groups.end()) continue;
    auto& entries = it->second;
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return std::lexicographical_compare(
          a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
          [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
    });
    out += "\n" + std::string(group_title(g)) + ":\n";
    for (const auto& [name, line] : entries) out += "  " + line + "\n";
  }
  return out;
}

}  // namespace psens::cli
