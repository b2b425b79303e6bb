// The solvers as the command line calls them: what they show as they go (against GNU Octave, run
// on the same statements when it is installed), the errors of bad calls and bad functions, and
// where help lists them. Their values against Octave's are in tests/lib/solvers.cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.hpp"

namespace psens::test {
namespace {

// Statements whose only output is what the solver itself shows (Display, and its default
// 'notify' that speaks only when the solver did not converge).
const char* const kShown[] = {
    "fzero(@(x) x.^2 - 2, 1, optimset('Display', 'iter'));",
    "fzero(@(x) exp(x) - 2, 0, optimset('Display', 'iter'));",
    "fzero(@(x) 1 ./ x - 1, [0.1 5], optimset('Display', 'iter'));",
    "fzero(@(x) cos(x) - x, [0 1], optimset('Display', 'final'));",
    "fzero(@tan, [1 2]);",
    "fzero(@(x) x.^2 - 2, [0 2], optimset('MaxIter', 2));",
    "fzero(@(x) x.^2 - 2, [0 2], optimset('Display', 'off', 'MaxIter', 2));",
    "fzero(@(x) x.^2 - 2, [0 2]);",
    "fminsearch(@(x) (x(1) - 1)^2 + (x(2) + 2)^2, [0 0], optimset('Display', 'iter'));",
    "fminsearch(@(x) (x - 1)^2, 5, optimset('Display', 'final'));",
    "fminsearch(@(x) (x - 1)^2, 5, optimset('MaxIter', 4));",
    "fminsearch(@(x) (x - 1)^2, 5, optimset('MaxFunEvals', 7));",
    "fminsearch(@(x) (x - 1)^2, 5);",
    "fminsearch(@(x) (x - 1)^2, 5, optimset('Display', 'off', 'MaxIter', 4));",
};

TEST(Solvers, ShowWhatOctaveShows) {
#ifndef PSENS_OCTAVE_CLI
  GTEST_SKIP() << "octave-cli is not installed";
#else
  const std::string mark = "=== next\n";
  std::string script;
  for (const char* s : kShown) script += std::string(s) + "\nprintf('" + "=== next\\n');\n";
  TempDir dir;
  dir.write("shown.m", script);
  const Result octave =
      run_program(PSENS_OCTAVE_CLI, {"--norc", "--no-history", "shown.m"}, "", dir.path);
  std::vector<std::string> expected;
  for (std::size_t at = 0, next; (next = octave.out.find(mark, at)) != std::string::npos;
       at = next + mark.size())
    expected.push_back(octave.out.substr(at, next - at));
  ASSERT_EQ(expected.size(), std::size(kShown)) << octave.out << octave.err;
  Workspace w;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(kShown[k]);
    EXPECT_EQ(w.shown(kShown[k]), expected[k]);
  }
#endif
}

// A bad call, or a function that gives what a solver cannot use: an error naming the culprit.
TEST(Solvers, BadCallsAndBadFunctionsAreErrorsThatNameThem) {
  struct Row {
    const char* statement;
    const char* named;  // what the message must name
  };
  const Row rows[] = {
      {"r = fzero(@(x) [x x], 1);", "fzero"},
      {"r = fzero(@(x) {x}, 1);", "fzero"},
      {"r = fzero(@(x) x + 1i, [-1 1]);", "fzero"},
      {"r = fzero(@(x) ['a'], 1);", "fzero"},
      {"r = fzero(@(x) x, 'a');", "fzero"},
      {"r = fzero(@(x) x, []);", "fzero"},
      {"r = fzero(@(x) x, {1});", "fzero"},
      {"r = fzero(@(x) x.^2 - 4, [-Inf 0]);", "fzero"},
      {"r = fzero(@(x) x, NaN);", "fzero"},
      {"r = fzero(@(x) x, 1, 5);", "fzero"},
      {"r = fzero(@(x) x, 1, optimset('TolX', 'a'));", "fzero"},
      {"r = fzero(@(x) x, 1, optimset('MaxIter', [1 2]));", "fzero"},
      {"r = fzero(5, 1);", "fzero"},
      {"r = fzero(@(x) no_such_function(x), 1);", "no_such_function"},
      {"r = fzero('no_such_function', 1);", "no_such_function"},
      {"r = fminsearch(@(x) [x x], 1);", "fminsearch"},
      {"r = fminsearch(@(x) struct('a', x), 1);", "fminsearch"},
      {"r = fminsearch(@(x) x, {1});", "fminsearch"},
      {"r = fminsearch(@(x) x, 'ab');", "fminsearch"},
      {"r = fminsearch(@(x) x, 1i);", "fminsearch"},
      {"r = fminsearch(@(x) x, 1, optimset('Display', 3));", "fminsearch"},
      {"r = fminsearch(@(x) x, 1, 'iter');", "fminsearch"},
      {"r = fminsearch({1}, 1);", "fminsearch"},
      {"r = fminsearch(@(x) error('mine:id', 'bad at %g', x), 2);", "bad at 2"},
  };
  Workspace w;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.statement);
    const std::string error = w.run(r.statement);
    EXPECT_NE(error.find(r.named), std::string::npos) << error;
    EXPECT_EQ(w.value("r = 2 + 1;").real(0), 3);
  }
}

// No options, an empty [] and an empty struct all mean the defaults.
TEST(Solvers, EmptyOptionsAreTheDefaults) {
  const char* const calls[] = {
      "fzero(@(x) x.^3 - 2, [0 2]%s)",
      "fzero(@(x) exp(x) - 5, 1%s)",
      "fminsearch(@(x) (x(1) - 1)^2 + (x(2) - 3)^4, [0 0]%s)",
  };
  Workspace w;
  for (const std::string form : calls) {
    SCOPED_TRACE(form);
    auto with = [&](const std::string& options) {
      std::string call = form;
      call.replace(call.find("%s"), 2, options);
      return w.value("r = " + call + ";");
    };
    const Matrix plain = with("");
    for (const char* options : {", []", ", struct()", ", optimset()"}) {
      const Matrix given = with(options);
      ASSERT_EQ(given.numel(), plain.numel()) << options;
      for (std::size_t k = 0; k < plain.numel(); ++k)
        EXPECT_EQ(given.real(k), plain.real(k)) << options;
    }
  }
}

TEST(Solvers, HelpListsThemUnderSolvers) {
  Workspace w;
  const std::string index = w.shown("help");
  const auto from = index.find("\nSolvers:\n");
  ASSERT_NE(from, std::string::npos) << index;
  const std::string group = index.substr(from, index.find("\n\n", from + 1) - from);
  for (const char* name : {"fzero(", "fminsearch(", "fminbnd(", "optimset("})
    EXPECT_NE(group.find(name), std::string::npos) << name << " not in\n" << group;
  for (const char* name : {"fzero", "fminsearch"}) {
    const std::string text = w.shown(std::string("help ") + name);
    EXPECT_EQ(text.rfind("[x, fval, ", 0), 0u) << text;
    EXPECT_NE(text.find("optimset"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace psens::test
