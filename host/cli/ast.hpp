// The syntax tree of the command line: expressions and statements, each with the line and
// column it starts at, so that errors can point at it.
#pragma once

#include <cstdint>
#include <functional>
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
  Cell,       // rows of elements between braces
  CellIndex,  // args[0]{args[1...]}
  Field,      // args[0].name
  DynField,   // args[0].(args[1])
  Handle,     // @name
  Anonymous,  // @(params) body: anonymous
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

// @(params) body, shared by every handle made from it (they outlive the text that made them).
struct AnonymousDef {
  std::vector<std::string> params;
  ExprPtr body;
  std::vector<std::string> names;  // the names the body reads, each once
};

struct Expr {
  ExprKind kind;
  Op op = Op::Add;
  int line = 0, col = 0;
  int depth = 1;        // levels of the tree from here down
  bool parens = false;  // written between parentheses (func2str shows them)
  Matrix value;
  std::string name;
  std::vector<ExprPtr> args;
  std::vector<std::vector<ExprPtr>> rows;
  std::shared_ptr<const AnonymousDef> anonymous;

  Expr(ExprKind k, int l, int c) : kind(k), line(l), col(c) {}
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

// One step of a place that is assigned to: x(i, j), x{i}, x.name or x.(expr).
struct Accessor {
  enum Kind : std::uint8_t { Paren, Brace, Field, DynField } kind = Paren;
  std::vector<ExprPtr> args;  // the subscripts, or the expression of a dynamic field name
  std::string field;
};

// One place a value is assigned to: `x`, `x(i, j)`, `s.a{2}.b`, or `~` (a discarded output).
struct Target {
  std::string name;
  bool ignore = false;
  std::vector<Accessor> chain;
  int line = 0, col = 0;
};

struct FunctionDef;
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
  Switch,    // expr: the subject; clauses: case values and bodies; body: otherwise
  Try,       // body: the try block; clauses[0].second: the catch block; name: the error variable
  Function,  // function: a definition
  Global,    // words: the names declared global
};

struct Stmt {
  StmtKind kind;
  int line = 0, col = 0;
  bool print = true;  // not silenced by ';'
  ExprPtr expr;       // Expr; Assign: the right side; For: the values; While: the condition
  std::vector<Target> targets;                     // Assign: one, or several for [a, b] = f(...)
  std::vector<std::pair<ExprPtr, Block>> clauses;  // If: if and elseif conditions and bodies;
                                                   // Global: each name's first value or null
  Block body;                                      // For, While; If: the else body
  std::string name;                                // For: the loop variable; Command: the name
  bool parallel = false;           // For: a parfor, whose iterations run on worker processes
  ExprPtr workers;                 // For: the largest number of workers of parfor (k = r, n)
  std::vector<std::string> words;  // Command: its words; Global: the names
  bool compound = false;           // Assign: x += e and friends (op is the operator)
  bool listed = false;             // Assign: the targets stand between brackets ([s.f] = ...)
  Op op = Op::Add;
  std::shared_ptr<const FunctionDef> function;  // Function

  Stmt(StmtKind k, int l, int c) : kind(k), line(l), col(c) {}
};

// function [outputs] = name(params) ... end
struct FunctionDef {
  std::string name;
  std::vector<std::string> params, outputs;
  Block body;
  int line = 0;
};

// A copy of an expression (x += 1 reads the place it writes). Where `replace` gives an
// expression for a part, the copy holds that instead (parfor's fold of a reduction's terms).
using ExprReplace = std::function<ExprPtr(const Expr&)>;
ExprPtr clone(const Expr& e, const ExprReplace& replace = {});
// The text of an expression as func2str shows it: operators between spaces, a space before the
// parenthesis of a call or index, number literals as written.
std::string expr_text(const Expr& e);

}  // namespace psens::cli
