// The command line's parser: recursive descent for statements, precedence climbing for
// expressions with MATLAB's operator priorities from one {left, right} table.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/cli/ast.hpp"
#include "host/cli/lexer.hpp"

namespace psens::cli {

// Names known to be variables before the text runs. A statement that starts with a variable's
// name is never command syntax: with `x = 3`, `x -1` is 2, not x('-1').
using IsVariable = std::function<bool(const std::string&)>;

// Parses a whole text (a script, a -e argument, an interactive entry). Throws ParseError.
Block parse(std::string_view source, const IsVariable& is_variable = {});

// Nesting deeper than this (parentheses, brackets, blocks) is refused, so that no input can
// exhaust the stack of the parser or of the evaluator.
inline constexpr int kMaxNesting = 200;
// A syntax tree deeper than this is refused with the same error: evaluating and freeing a tree
// recurse once a level, and a flat chain (1+1+...+1, x(1)(1)..., 1'''...) is as deep as it is
// long. Refusing keeps the evaluator plain recursion; no hand-written formula comes near.
inline constexpr int kMaxDepth = 1000;

}  // namespace psens::cli
