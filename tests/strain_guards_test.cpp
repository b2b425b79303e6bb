// Argument counts and undefined-variable guards of the strain plug-ins: the message a call gets,
// byte for byte, for every input count through the host, and for chosen variables left undefined
// when a body runs directly (guards that trailing missing inputs cannot reach).
#include <stdexcept>
#include <string>
#include <vector>

#include "plate/disk_membrane_field.hpp"
#include "plate/panel_linear_field.hpp"
#include "plate/panel_membrane_field.hpp"
#include "plate/panel_membrane_field_b.hpp"
#include "strain_support.hpp"

namespace psens::test {
namespace {

struct Function {
  std::string name;
  std::vector<const char*> names;
  std::vector<Matrix> valid;  // a full, valid list of inputs
  Body real_body;
};

const std::vector<Function>& functions() {
  static const std::vector<Function> f = {
      {"disk_membrane_field",
       {"q", "r", "h", "a"},
       {S(1e5), S(0), S(20e-6), S(1e-3)},
       disk_membrane_field<double>},
      {"panel_linear_field",
       {"q", "x", "h", "a", "A", "B", "E", "F"},
       {S(1e5), S(0), S(20e-6), S(1e-3), alpha_table(), alpha_table(), filled(0), filled(0)},
       panel_linear_field<double>},
      {"panel_membrane_field",
       {"x", "h", "a", "w0"},
       {S(0), S(20e-6), S(1e-3), S(1e-5)},
       panel_membrane_field<double>},
      {"panel_membrane_field_b",
       {"x", "h", "a", "q"},
       {S(0), S(20e-6), S(1e-3), S(689500)},
       panel_membrane_field_b<double>},
  };
  return f;
}

const Function& fn(const std::string& name) {
  for (const auto& f : functions())
    if (f.name == name) return f;
  throw std::invalid_argument(name);
}

// One row per input count (and the count limits): the first n valid inputs, nlhs outputs.
struct CountCase {
  std::string fn;
  int nin, nlhs;
  std::string message;
};

class StrainGuards : public HostTest {};

TEST_F(StrainGuards, MessageForEveryInputCount) {
  const CountCase cases[] = {
      {"disk_membrane_field", 0, 2, "variable h undefined, line 16"},
      {"disk_membrane_field", 1, 2, "variable h undefined, line 16"},
      {"disk_membrane_field", 2, 2, "variable h undefined, line 16"},
      {"disk_membrane_field", 3, 2, "variable a undefined, line 19"},
      {"disk_membrane_field", 5, 3, "Too many input arguments."},
      {"disk_membrane_field", 4, 3, "Too many output arguments."},
      {"panel_linear_field", 0, 2, "variable h undefined, line 11"},
      {"panel_linear_field", 1, 2, "variable h undefined, line 11"},
      {"panel_linear_field", 2, 2, "variable h undefined, line 11"},
      {"panel_linear_field", 3, 2, "variable a undefined, line 15"},
      {"panel_linear_field", 4, 2, "variable A undefined, line 32"},
      {"panel_linear_field", 5, 2, "variable B undefined, line 32"},
      {"panel_linear_field", 6, 2, "variable E undefined, line 40"},
      {"panel_linear_field", 7, 2, "variable F undefined, line 45"},
      {"panel_linear_field", 9, 3, "Too many input arguments."},
      {"panel_linear_field", 8, 3, "Too many output arguments."},
      {"panel_membrane_field", 0, 2, "variable h undefined, line 12"},
      {"panel_membrane_field", 1, 2, "variable h undefined, line 12"},
      {"panel_membrane_field", 2, 2, "variable w0 undefined, line 16"},
      {"panel_membrane_field", 3, 2, "variable w0 undefined, line 16"},
      {"panel_membrane_field", 5, 3, "Too many input arguments."},
      {"panel_membrane_field", 4, 3, "Too many output arguments."},
      {"panel_membrane_field_b", 0, 2, "variable h undefined, line 13"},
      {"panel_membrane_field_b", 1, 2, "variable h undefined, line 13"},
      {"panel_membrane_field_b", 2, 2, "variable a undefined, line 18"},
      {"panel_membrane_field_b", 3, 2, "variable q undefined, line 28"},
      {"panel_membrane_field_b", 5, 3, "Too many input arguments."},
      {"panel_membrane_field_b", 4, 3, "Too many output arguments."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fn + " with " + std::to_string(c.nin) + " inputs");
    std::vector<Matrix> in = fn(c.fn).valid;
    in.resize(static_cast<std::size_t>(c.nin), S(1));
    EXPECT_EQ(error_of(c.fn, c.nlhs, in), c.message);
  }
}

// Chosen inputs undefined, the rest valid: the first guarded read of an undefined one names it.
struct UndefinedCase {
  std::string fn;
  std::vector<int> undefined;  // input positions, from 0
  std::string message;
};

TEST_F(StrainGuards, FirstUndefinedReadIsNamed) {
  const UndefinedCase cases[] = {
      {"disk_membrane_field", {0, 1, 3}, "variable a undefined, line 19"},
      {"disk_membrane_field", {0, 1}, "variable r undefined, line 20"},
      {"disk_membrane_field", {0}, "variable q undefined, line 25"},
      {"panel_linear_field", {0, 1, 4}, "variable q undefined, line 18"},
      {"panel_linear_field", {1, 4, 5}, "variable A undefined, line 32"},
      {"panel_linear_field", {1, 6}, "variable x undefined, line 34"},
      {"panel_linear_field", {6, 7}, "variable E undefined, line 40"},
      {"panel_membrane_field", {0, 2, 3}, "variable w0 undefined, line 16"},
      {"panel_membrane_field", {0, 2}, "variable a undefined, line 16"},
      {"panel_membrane_field", {0}, "variable x undefined, line 18"},
      {"panel_membrane_field_b", {0, 3}, "variable q undefined, line 28"},
      {"panel_membrane_field_b", {0}, "variable x undefined, line 29"},
  };
  for (const auto& c : cases) {
    const Function& f = fn(c.fn);
    SCOPED_TRACE(c.fn + ": " + c.message);
    EXPECT_EQ(body_error(host, f.real_body, f.names, f.valid, c.undefined), c.message);
  }
}

}  // namespace
}  // namespace psens::test
