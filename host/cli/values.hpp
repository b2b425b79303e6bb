// What the command line does with values besides arithmetic, which is the runtime's: ranges,
// concatenation, subscripted reads, writes and deletions, and the logical operators (built
// from the runtime's comparisons).
#pragma once

#include <string_view>
#include <vector>

#include "runtime/matrix.hpp"

namespace psens::cli {

// a:b and a:s:b over real scalars; an empty 1-by-0 row when the range holds nothing.
Matrix colon_range(const Matrix& first, const Matrix& step, const Matrix& last);

// The elements of a:s:b without storing them (a for loop over a range needs one at a time).
struct Range {
  double first = 0, step = 1, last = 0;
  std::size_t count = 0;
  double element(std::size_t k) const;  // k from 0
};
// Fails with the out-of-memory error when the range would hold max_count elements or more.
Range range_of(const Matrix& first, const Matrix& step, const Matrix& last, double max_count);

// [a, b; c, d]: each row joined side by side, then the rows one under the other, by the
// runtime's rules for empty parts; text joined with anything stays text. With pad_text, rows that
// are all text may differ in length: the shorter ones are padded with blanks, as brackets do.
Matrix concatenate(const std::vector<std::vector<Matrix>>& rows, bool pad_text = false);

// One subscript: ':' or a matrix of positions (from 1).
struct Subscript {
  bool colon = false;
  Matrix positions;
};

// a(s) and a(s1, s2).
Matrix index(const Matrix& a, const std::vector<Subscript>& subs);
// a(s) = v and a(s1, s2) = v; a grows as it must. `a` is unchanged when this fails.
void assign_index(Matrix& a, const std::vector<Subscript>& subs, const Matrix& v);
// a(s) = [] and a(s1, s2) = [].
void delete_elements(Matrix& a, const std::vector<Subscript>& subs);

// ~a, a & b, a | b, element by element, from the runtime's comparisons.
Matrix logical_not(const Matrix& a);
Matrix logical_and(const Matrix& a, const Matrix& b);
Matrix logical_or(const Matrix& a, const Matrix& b);
// The operand of && or ||: a value that reads as one truth value.
bool truth_of(const Matrix& a, const char* op);

// The characters of a text value, as stored (char_of of each code).
inline std::string text_of(const Matrix& a) { return a.to_string(); }

// A name against a pattern of who, clear, save and load: * any run of characters, ? any one.
bool glob_match(std::string_view pattern, std::string_view name);

}  // namespace psens::cli
