// Plug-ins that break the usual rules of the MEX interface, and what the host does about each:
// what Octave's MEX layer does. The sanitizer build runs these with the leak check on.
#include <malloc.h>

#include <string>
#include <vector>

#include "cli_support.hpp"
#include "support.hpp"

namespace psens::test {
namespace {

class PluginContract : public HostTest {
 protected:
  PluginContract() { host.add_plugin_dir(PSENS_TEST_PLUGIN_DIR); }
};

TEST_F(PluginContract, HostileCallsEndInTheirOwnError) {
  struct Case {
    const char* plugin;
    std::vector<Matrix> in;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"arrays_then_error", {}, "arrays made, then an error"},
      {"empty_error", {}, "unspecified error"},
      {"calls_with_null", {S(1)}, "mexCallMATLAB: argument 1 of cos is NULL."},
      {"calls_with_null", {S(2)}, "mexCallMATLAB: no function name."},
      {"calls_with_null", {S(3)}, "mexCallMATLAB: no room for the outputs of cos."},
      {"throws_exception",
       {S(1)},
       "throws_exception: the plug-in failed with an exception: the plug-in's own failure"},
      {"throws_exception", {S(2)}, "throws_exception: the plug-in failed with an exception."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    EXPECT_EQ(error_of(c.plugin, 1, c.in), c.message);
  }
  // The host carries on after each.
  EXPECT_TRUE(identical(call("cos", 1, {S(0)})[0], S(1)));
}

// The arrays a failing call made are freed with it; a leak shows as heap that grows with the
// number of calls (and, in the sanitizer build, in the leak check at exit).
TEST_F(PluginContract, ArraysOfAFailedCallAreFreed) {
  const auto in_use = [] { return mallinfo2().uordblks; };
  const auto fail_times = [&](int n) {
    for (int k = 0; k < n; ++k) EXPECT_NE(error_of("arrays_then_error", 0, {}), "");
  };
  fail_times(10);
  const std::size_t before = in_use();
  fail_times(1000);  // about 250 KB a call if its arrays were kept
  EXPECT_LT(in_use(), before + (1u << 20));
}

TEST_F(PluginContract, AnInputHandedBackOrDestroyedStaysTheCallersValue) {
  struct Case {
    const char* plugin;
    Matrix in;
    Matrix expected;
  };
  Matrix complex_row = R({1, -2, 3});
  complex_row.make_complex();
  complex_row.im()[2] = 0.5;
  const std::vector<Case> cases = {
      {"hands_back_input", R({1, 2, 3}), R({1, 2, 3})},
      {"hands_back_input", complex_row, complex_row},
      {"hands_back_input", Matrix::text("abc"), Matrix::text("abc")},
      {"destroys_input", S(3), S(6)},
      {"destroys_input", R({4, 5}), S(8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    const Matrix before = c.in;
    const auto out = call(c.plugin, 1, {c.in});
    EXPECT_TRUE(identical(out[0], c.expected));
    EXPECT_TRUE(identical(c.in, before));
  }
}

// A plug-in reads its inputs where the caller keeps them; one that writes to an input changes its
// own copy, which it may hand back, and never the caller's value.
TEST_F(PluginContract, AWriteToAnInputStaysInTheCall) {
  Matrix complex_row = R({1, -2, 3});
  complex_row.make_complex();
  complex_row.im()[1] = 0.5;
  Matrix doubled_complex_row = R({2, -4, 6});
  doubled_complex_row.make_complex();
  doubled_complex_row.im()[1] = 1;
  const std::vector<std::pair<Matrix, Matrix>> cases = {
      {S(3), S(6)}, {R({4, 5}), R({8, 10})}, {complex_row, doubled_complex_row}};
  for (const auto& [in, expected] : cases) {
    const std::vector<Matrix> args = {in};
    const auto out = call("writes_input", 1, args);
    EXPECT_TRUE(identical(out[0], expected));
    EXPECT_TRUE(identical(args[0], in));
  }
  // The same through the command line, where the input is a variable of the session.
  Workspace w;
  w.host.add_plugin_dir(PSENS_TEST_PLUGIN_DIR);
  EXPECT_EQ(w.shown("x = [4 5]; y = writes_input(x); disp([x; y])"), "    4    5\n    8   10\n");
}

// The call reports how many outputs the callee produced; the command line refuses to assign one
// that is missing, as Octave does.
TEST_F(PluginContract, OutputsNotProducedAreReportedAndNotAssigned) {
  struct Case {
    const char* name;
    int nlhs;
    int produced;
  };
  const Case cases[] = {{"no_result", 0, 0},       {"no_result", 1, 0},   {"no_result", 3, 0},
                        {"entry_probe", 0, 1},     {"entry_probe", 2, 2}, {"cos", 0, 1},
                        {"hands_back_input", 2, 1}};
  const Matrix x = S(1);
  const Matrix* in[] = {&x};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix out[3] = {S(7), S(7), S(7)};
    EXPECT_EQ(host.call(c.name, c.nlhs, out, 1, in), c.produced);
    for (int k = c.produced; k < 3 && k < std::max(c.nlhs, 1); ++k)
      EXPECT_TRUE(identical(out[k], Matrix())) << "output " << k + 1;
  }

  Workspace w;
  w.host.add_plugin_dir(PSENS_TEST_PLUGIN_DIR);
  EXPECT_EQ(w.run("x = no_result()"), "value on right hand side of assignment is not defined");
  EXPECT_EQ(w.run("[a, b] = hands_back_input(1)"), "element number 2 undefined in return list");
  EXPECT_EQ(w.run("no_result(1)"), "");
  EXPECT_EQ(w.out.str(), "");
}

}  // namespace
}  // namespace psens::test
