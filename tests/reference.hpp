// The reference values that the C++ tests and the Octave tests share (tests/reference/values.txt,
// made by tests/reference/make_values.m). Arguments and expected values are written in the
// command language, so both suites read them the same way: here the psens command line
// evaluates them after the table's setup.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "cli_support.hpp"

namespace psens::test {

struct ReferenceRow {
  std::string function, label;
  std::vector<Matrix> in;        // the arguments' values
  std::vector<Matrix> expected;  // one per output
  double tolerance = 0, floor = 0;
};

inline void PrintTo(const ReferenceRow& r, std::ostream* os) {
  *os << r.function << " (" << r.label << ")";
}

namespace reference_detail {

inline std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Splits at `sep` outside brackets and parentheses.
inline std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts(1);
  int depth = 0;
  for (const char c : s) {
    depth += (c == '(' || c == '[') - (c == ')' || c == ']');
    if (c == sep && depth == 0)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  for (auto& p : parts) p = trimmed(p);
  return parts;
}

}  // namespace reference_detail

// Every row of the table, in its order.
inline std::vector<ReferenceRow> reference_rows() {
  using reference_detail::split;
  std::ifstream file(PSENS_SOURCE_DIR "/tests/reference/values.txt");
  if (!file) ADD_FAILURE() << "cannot read tests/reference/values.txt";
  Workspace w;
  auto value = [&](const std::string& text) {
    return w.value("reference_value_ = " + text + ";", "reference_value_");
  };
  std::vector<ReferenceRow> rows;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = split(line, '|');
    if (f[0] == "setup") {
      const std::string error = w.run(f.at(1));
      if (!error.empty()) ADD_FAILURE() << "reference setup: " << error;
      continue;
    }
    if (f.size() < 6) {
      ADD_FAILURE() << "reference row with too few fields: " << line;
      continue;
    }
    ReferenceRow r{f[0], f[1], {}, {}, std::stod(f[3]), std::stod(f[4])};
    for (const std::string& arg : split(f[2], ',')) r.in.push_back(value(arg));
    for (std::size_t k = 5; k < f.size(); ++k) r.expected.push_back(value(f[k]));
    rows.push_back(std::move(r));
  }
  return rows;
}

// The rows of one function.
inline std::vector<ReferenceRow> reference_rows(const std::string& function) {
  std::vector<ReferenceRow> all = reference_rows(), mine;
  std::copy_if(all.begin(), all.end(), std::back_inserter(mine),
               [&](const ReferenceRow& r) { return r.function == function; });
  return mine;
}

// One row, by function and label.
inline ReferenceRow reference_row(const std::string& function, const std::string& label) {
  for (ReferenceRow& r : reference_rows(function))
    if (r.label == label) return r;
  ADD_FAILURE() << "no reference row " << function << " (" << label << ")";
  return {};
}

// Whether `got` meets `want` as the table states it: the same shape, and every element within
// tolerance times the larger of the largest expected magnitude and the floor.
inline ::testing::AssertionResult meets(const Matrix& got, const Matrix& want, double tolerance,
                                        double floor) {
  if (got.rows() != want.rows() || got.cols() != want.cols())
    return ::testing::AssertionFailure() << "size " << got.rows() << "x" << got.cols()
                                         << ", expected " << want.rows() << "x" << want.cols();
  double scale = floor;
  for (std::size_t k = 0; k < want.numel(); ++k)
    scale = std::max(scale, std::abs(cplx(want.real(k), want.imag(k))));
  if (scale == 0) scale = 1;
  for (std::size_t k = 0; k < want.numel(); ++k) {
    const cplx g(got.real(k), got.imag(k)), w(want.real(k), want.imag(k));
    if (!(std::abs(g - w) <= tolerance * scale))
      return ::testing::AssertionFailure() << "element " << k + 1 << ": " << g << ", expected " << w
                                           << " within " << tolerance * scale;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace psens::test
