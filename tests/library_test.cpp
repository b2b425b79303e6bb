// The built-ins of the library against GNU Octave: every line of a case file in tests/lib runs in
// psens, and its results (r, r2, r3) must be what Octave gave for the same line, as
// tests/lib/expect.m recorded it in the .expected file beside it. A line that fails in Octave must
// fail in psens with a message that starts as Octave's does (the function's name, or Octave's
// "Invalid call to NAME").
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_support.hpp"

// Under AddressSanitizer an allocation no machine could make must come back as null (as it does
// without the sanitizer), so that the out-of-memory path is what runs.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace psens::test {
namespace {

struct Value {
  std::string name, kind;
  std::size_t rows = 0, cols = 0;
  std::vector<double> re, im;
};

struct Case {
  std::string line;
  bool expect_error = false;
  std::string error;  // Octave's message
  std::vector<Value> values;
};

std::vector<Case> read_expected(const std::string& group) {
  std::ifstream in(std::string(PSENS_SOURCE_DIR) + "/tests/lib/" + group + ".expected");
  std::vector<Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("case ", 0) == 0) {
      Case c;
      c.line = line.substr(5);
      c.expect_error = !c.line.empty() && c.line[0] == '!';
      if (c.expect_error) c.line.erase(0, 1);
      cases.push_back(c);
    } else if (line.rfind("error ", 0) == 0) {
      cases.back().error = line.substr(6);
    } else if (line == "no error") {
      cases.back().error = "(none)";
    } else {
      std::istringstream fields(line);
      Value v;
      fields >> v.name >> v.rows >> v.cols >> v.kind;
      std::string number;
      std::vector<double> all;
      // Octave's missing value NA is a NaN.
      while (fields >> number)
        all.push_back(number == "NA" ? std::nan("") : std::strtod(number.c_str(), nullptr));
      const std::size_t n = v.rows * v.cols;
      v.re.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
      if (v.kind == "complex") v.im.assign(all.begin() + static_cast<std::ptrdiff_t>(n), all.end());
      cases.back().values.push_back(v);
    }
  }
  return cases;
}

// A trailing "% tol T" widens the tolerance of a case: relative, absolute below 1.
double tolerance(const std::string& line) {
  const auto at = line.find("% tol ");
  return at == std::string::npos ? 1e-12 : std::strtod(line.c_str() + at + 6, nullptr);
}

bool close(double a, double b, double tol) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  if (a == b) return true;
  return std::fabs(a - b) <= tol * std::max({std::fabs(a), std::fabs(b), 1.0});
}

// The part of a message before its first ':' or '.', in lower case.
std::string head(const std::string& message) {
  std::string h = message.substr(0, message.find_first_of(":."));
  std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::tolower(c); });
  return h;
}

void check(Workspace& w, const Case& c) {
  w.run("clear");
  const std::string error = w.run(c.line);
  if (c.expect_error) {
    ASSERT_FALSE(c.error.empty() || c.error == "(none)") << "Octave raised no error";
    ASSERT_FALSE(error.empty()) << "psens raised no error; Octave: " << c.error;
    const std::string ours = head(error), octave = head(c.error);
    EXPECT_TRUE(!ours.empty() && (octave == ours || octave.rfind(ours + " ", 0) == 0))
        << "psens: " << error << "\nOctave: " << c.error;
    return;
  }
  ASSERT_EQ(error, "") << "Octave: " << c.error;
  const double tol = tolerance(c.line);
  for (const Value& v : c.values) {
    const Matrix* got = w.interp.variable(v.name);
    ASSERT_NE(got, nullptr) << v.name << " was not set";
    ASSERT_EQ(got->rows(), v.rows) << v.name;
    ASSERT_EQ(got->cols(), v.cols) << v.name;
    EXPECT_EQ(got->is_text(), v.kind == "text") << v.name;
    EXPECT_EQ(got->is_complex(), v.kind == "complex") << v.name;
    for (std::size_t k = 0; k < v.re.size(); ++k) {
      EXPECT_TRUE(close(got->real(k), v.re[k], tol))
          << v.name << "(" << k + 1 << ") = " << got->real(k) << ", Octave " << v.re[k];
      if (!v.im.empty()) {
        EXPECT_TRUE(close(got->imag(k), v.im[k], tol))
            << "imag " << v.name << "(" << k + 1 << ") = " << got->imag(k) << ", Octave "
            << v.im[k];
      }
    }
  }
}

class Library : public ::testing::TestWithParam<const char*> {};

TEST_P(Library, GivesWhatOctaveGives) {
  const std::vector<Case> cases = read_expected(GetParam());
  ASSERT_FALSE(cases.empty()) << "no cases read for " << GetParam();
  TempDir dir;
  std::error_code ec;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  Workspace w;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    check(w, c);
  }
  std::filesystem::current_path(previous, ec);
}

INSTANTIATE_TEST_SUITE_P(Groups, Library,
                         ::testing::Values("numbers", "text", "files", "graphics", "solvers"));

// Octave 7 has no writematrix and readmatrix: what they write must read back as the matrix
// written, through a header line and any delimiter.
TEST(LibraryFiles, WritematrixReadsBackAsWritten) {
  const char* rows[] = {
      "writematrix(M, 'm.csv'); r = readmatrix('m.csv');",
      "writematrix(M, 'm.txt', 'Delimiter', 'tab'); r = dlmread('m.txt', '\\t');",
      "writematrix(M, 'm.csv'); r = csvread('m.csv');",
      "f = fopen('m.csv', 'w'); fprintf(f, 't_um,V_out\\n'); fclose(f); "
      "writematrix(M, 'm.csv', 'WriteMode', 'append'); r = readmatrix('m.csv');",
  };
  TempDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  Workspace w;
  for (const char* statements : rows) {
    SCOPED_TRACE(statements);
    ASSERT_EQ(w.run(std::string("M = [1.5 -2e-7; pi 1e300; 0 -4];") + statements), "");
    const Matrix &m = *w.interp.variable("M"), &r = *w.interp.variable("r");
    ASSERT_EQ(r.rows(), m.rows());
    ASSERT_EQ(r.cols(), m.cols());
    for (std::size_t k = 0; k < m.numel(); ++k) EXPECT_TRUE(close(r.real(k), m.real(k), 1e-14));
  }
  std::error_code ec;
  std::filesystem::current_path(previous, ec);
}

// A write that fails (here: the name is a directory's) names the file and leaves no temporary
// file behind.
TEST(LibraryFiles, AFailedWriteLeavesNothingHalfWritten) {
  TempDir dir;
  std::filesystem::create_directory(dir / "taken");
  const std::string writers[] = {"csvwrite('%s', [1 2])", "dlmwrite('%s', [1 2])",
                                 "writematrix([1 2], '%s')"};
  Workspace w;
  for (const std::string& form : writers) {
    const std::string target = (dir / "taken").string();
    std::string statement = form;
    statement.replace(statement.find("%s"), 2, target);
    SCOPED_TRACE(statement);
    const std::string error = w.run(statement);
    EXPECT_NE(error.find(target), std::string::npos) << error;
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1) << "a temporary file was left behind";
    EXPECT_TRUE(std::filesystem::is_empty(dir / "taken"));
  }
}

}  // namespace
}  // namespace psens::test

namespace psens::test {
namespace {

std::string after_first_line(const std::string& text) { return text.substr(text.find('\n') + 1); }

// psens saves the variables of tests/lib/save_cases.m as Octave saved them there (the same text
// after the header line), and loads Octave's file back to the same values.
TEST(LibraryFiles, SaveWritesWhatOctaveWritesAndLoadReadsIt) {
  const std::string dir = std::string(PSENS_SOURCE_DIR) + "/tests/lib/";
  std::ifstream script(dir + "save_cases.m");
  std::string line, statements, save;
  while (std::getline(script, line)) {
    if (line.empty() || line[0] == '%') continue;
    (line.rfind("save ", 0) == 0 ? save : statements) += line + "\n";
  }
  ASSERT_FALSE(save.empty());
  TempDir tmp;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(tmp.path);
  Workspace w;
  ASSERT_EQ(w.run(statements + save), "");
  EXPECT_EQ(after_first_line(read_file(tmp / "saved_by_octave.txt")),
            after_first_line(read_file(dir + "saved_by_octave.txt")));
  Workspace fresh;
  ASSERT_EQ(fresh.run("load('" + dir + "saved_by_octave.txt')"), "");
  for (const std::string& name : w.interp.variable_names()) {
    SCOPED_TRACE(name);
    const Matrix* loaded = fresh.interp.variable(name);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(identical(*loaded, *w.interp.variable(name)));
  }
  std::error_code ec;
  std::filesystem::current_path(previous, ec);
}

}  // namespace
}  // namespace psens::test
