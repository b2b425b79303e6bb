// The syntax tree of the command line: expressions and statements, each with the line and
// column it starts at, so that errors can point at it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/matrix.hpp"

namespace psens::cli {

enum class Op : std::uint8_t {
  // binary
  Add,
  Sub,
  Mul,
  Div,
  LDiv,
  Pow,
  EMul,
  EDiv,
  ELDiv,
  EPow,
  Eq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  And,
  Or,
  AndAnd,
  OrOr,
  // unary prefix and postfix
  Neg,
  Plus,
  Not,
  Transpose,
  CTranspose,
};

const char* op_text(Op op);

enum class ExprKind : std::uint8_t {
  Number,     // value
  String,     // value (text)
  Name,       // name: a variable, or a function called without arguments
  Colon,      // a lone ':' subscript
  End,        // 'end' inside a subscript
  Matrix,     // rows of elements
  Range,      // args: first, last or first, step, last
  Unary,      // op, args[0]
  Postfix,    // op, args[0]
  Binary,     // op, args[0], args[1]
  NameIndex,  // name(args...): indexing a variable or calling a function
  Index,      // args[0](args[1...]): indexing the value of an expression
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
  ExprKind kind;
  Op op = Op::Add;
  int line = 0, col = 0;
  int depth = 1;  // levels of the tree from here down
  Matrix value;
  std::string name;
  std::vector<ExprPtr> args;
  std::vector<std::vector<ExprPtr>> rows;

  Expr(ExprKind k, int l, int c) : kind(k), line(l), col(c) {}
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

// One place a value is assigned to: `x`, `x(i, j)`, or `~` (a discarded output).
struct Target {
  std::string name;
  bool ignore = false;
  bool indexed = false;
  std::vector<ExprPtr> index;
  int line = 0, col = 0;
};

enum class StmtKind : std::uint8_t {
  Expr,
  Assign,
  If,
  For,
  While,
  Break,
  Continue,
  Return,
  Command,
};

struct Stmt {
  StmtKind kind;
  int line = 0, col = 0;
  bool print = true;  // not silenced by ';'
  ExprPtr expr;       // Expr; Assign: the right side; For: the values; While: the condition
  std::vector<Target> targets;                     // Assign: one, or several for [a, b] = f(...)
  std::vector<std::pair<ExprPtr, Block>> clauses;  // If: if and elseif conditions and bodies
  Block body;                                      // For, While; If: the else body
  std::string name;                                // For: the loop variable; Command: the name
  std::vector<std::string> words;                  // Command: its words

  Stmt(StmtKind k, int l, int c) : kind(k), line(l), col(c) {}
};

}  // namespace psens::cli
