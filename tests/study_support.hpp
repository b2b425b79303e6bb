// Test doubles for the studies: built-ins that stand in for the graphics, piezo, bridge_signal
// and the strain functions and record what they were called with. A study reaches all of these
// only by name through the host, so a built-in of the same name takes the call.
#pragma once

#include <string>
#include <vector>

#include "support.hpp"

namespace psens::test {

struct Recorded {
  std::string name;
  std::vector<Matrix> args;
  // The argument as text ("" when it is not text).
  std::string text(std::size_t k) const {
    return k < args.size() && args[k].is_text() ? args[k].to_string() : std::string();
  }
};

// Everything the stand-ins saw, in call order, and how they answer.
struct StandIns {
  std::vector<Recorded> calls;
  Matrix piezo_result = Matrix::scalar(1.0);
  // bridge_signal: Vout = bridge_scale * q^bridge_power + bridge_rl * RL (complex), or
  // bridge_result when bridge_fixed is set.
  double bridge_scale = 1e-4;
  int bridge_power = 1;
  double bridge_rl = 0.0;
  bool bridge_fixed = false;
  Matrix bridge_result;
  // Strain stand-ins answer (position, -2 position), or these values when set.
  bool strain_fixed = false;
  Matrix strain_first, strain_second;

  std::vector<const Recorded*> of(const std::string& name) const {
    std::vector<const Recorded*> r;
    for (const auto& c : calls)
      if (c.name == name) r.push_back(&c);
    return r;
  }
  std::vector<std::string> names(const std::vector<std::string>& among) const {
    std::vector<std::string> r;
    for (const auto& c : calls)
      for (const auto& n : among)
        if (c.name == n) r.push_back(n);
    return r;
  }
};

inline StandIns& stand_ins() {
  static StandIns s;
  return s;
}

inline void record(const char* name, int nrhs, const Matrix* const in[]) {
  Recorded r{name, {}};
  for (int k = 0; k < nrhs; ++k) r.args.push_back(*in[k]);
  stand_ins().calls.push_back(std::move(r));
}

template <const char* Name>
void record_only(host::Host&, int, Matrix[], int nrhs, const Matrix* const in[]) {
  record(Name, nrhs, in);
}

inline constexpr char kPlot[] = "plot", kXlabel[] = "xlabel", kYlabel[] = "ylabel",
                      kTitle[] = "title", kLegend[] = "legend";
inline const std::vector<std::string> kGraphics = {"plot", "xlabel", "ylabel", "title", "legend"};

// Graphics stand-ins: they draw nothing and remember every call.
inline void add_graphics_stand_ins(host::Host& h) {
  h.add_builtin("plot", record_only<kPlot>, host::Group::Graphics, "");
  h.add_builtin("xlabel", record_only<kXlabel>, host::Group::Graphics, "");
  h.add_builtin("ylabel", record_only<kYlabel>, host::Group::Graphics, "");
  h.add_builtin("title", record_only<kTitle>, host::Group::Graphics, "");
  h.add_builtin("legend", record_only<kLegend>, host::Group::Graphics, "");
}

inline void piezo_stand_in(host::Host&, int, Matrix out[], int nrhs, const Matrix* const in[]) {
  record("piezo", nrhs, in);
  out[0] = stand_ins().piezo_result;
}

inline void bridge_stand_in(host::Host&, int, Matrix out[], int nrhs, const Matrix* const in[]) {
  record("bridge_signal", nrhs, in);
  const auto& s = stand_ins();
  if (s.bridge_fixed) {
    out[0] = s.bridge_result;
    return;
  }
  const double q = in[1]->real(0), RL = in[4]->real(0);
  out[0] =
      Matrix::scalar(cplx(s.bridge_scale * std::pow(q, s.bridge_power) + s.bridge_rl * RL, 0.0));
}

template <const char* Name, int PositionArg>
void strain_stand_in(host::Host&, int, Matrix out[], int nrhs, const Matrix* const in[]) {
  record(Name, nrhs, in);
  const auto& s = stand_ins();
  if (s.strain_fixed) {
    out[0] = s.strain_first;
    out[1] = s.strain_second;
    return;
  }
  const cplx x = in[PositionArg]->at(0);
  out[0] = Matrix::scalar(x);
  out[1] = Matrix::scalar(-2.0 * x);
}

inline constexpr char kDiskLinear[] = "disk_linear_field", kDiskMembrane[] = "disk_membrane_field",
                      kPanelLinear[] = "panel_linear_field",
                      kPanelMembrane[] = "panel_membrane_field",
                      kPanelMembraneB[] = "panel_membrane_field_b";

inline void add_strain_stand_ins(host::Host& h) {
  h.add_builtin(kDiskLinear, strain_stand_in<kDiskLinear, 1>, host::Group::Strain, "");
  h.add_builtin(kDiskMembrane, strain_stand_in<kDiskMembrane, 1>, host::Group::Strain, "");
  h.add_builtin(kPanelLinear, strain_stand_in<kPanelLinear, 1>, host::Group::Strain, "");
  h.add_builtin(kPanelMembrane, strain_stand_in<kPanelMembrane, 0>, host::Group::Strain, "");
  h.add_builtin(kPanelMembraneB, strain_stand_in<kPanelMembraneB, 0>, host::Group::Strain, "");
}

// A host whose graphics, piezo and bridge_signal are stand-ins; the strain functions are the
// plug-ins unless a test adds their stand-ins too.
class StudyTest : public HostTest {
 protected:
  void SetUp() override {
    stand_ins() = StandIns{};
    add_graphics_stand_ins(host);
    host.add_builtin("piezo", piezo_stand_in, host::Group::Sensor, "");
    host.add_builtin("bridge_signal", bridge_stand_in, host::Group::Sensor, "");
    host.set_counting(true);
  }
  StandIns& seen() { return stand_ins(); }
};

// The design vector of the README's example: 15 psi, one strip pair, 5 um strips, 1000 um
// diaphragm, 20 um thick, 100 ohm per square, 10 um effective length, 27 C.
inline Matrix design_vector() { return R({15, 1, 5, 1000, 20, 100, 10, 27}); }

inline cplx elem(const Matrix& m, std::size_t k) { return m.at(k); }

}  // namespace psens::test
