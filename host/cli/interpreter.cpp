#include "host/cli/interpreter.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "host/cli/help.hpp"
#include "host/cli/parser.hpp"
#include "host/cli/printf.hpp"
#include "host/cli/values.hpp"
#include "host/core/files.hpp"
#include "runtime/hooks.hpp"
#include "runtime/ops.hpp"

namespace psens::cli {

using host::fail;

namespace {

// ---- the session's commands ---------------------------------------------------------------------

std::string text_arg(const char* command, const Matrix& m) {
  if (!m.is_text()) fail(std::string(command) + ": the argument must be text.");
  return text_of(m);
}

void cmd_disp(Interpreter& in, const std::vector<Matrix>& args) {
  if (args.size() != 1) fail("disp: takes exactly one input.");
  in.out() << disp_text(args[0], in.format());
}

void cmd_fprintf(Interpreter& in, const std::vector<Matrix>& args) {
  if (args.empty()) fail("fprintf: Not enough input arguments.");
  std::size_t first = 0;
  std::ostream* stream = &in.out();
  if (!args[0].is_text() && args.size() >= 2 && args[0].is_scalar()) {
    const double fid = args[0].real(0);
    if (fid == 1) {
      stream = &in.out();
    } else if (fid == 2) {
      stream = &in.err();
    } else {
      fail("fprintf: invalid stream number; use 1 (output) or 2 (errors).");
    }
    first = 1;
  }
  if (!args[first].is_text()) fail("fprintf: the format must be text.");
  const std::vector<Matrix> values(args.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                                   args.end());
  *stream << format_text(text_of(args[first]), values);
}

void cmd_format(Interpreter& in, const std::vector<Matrix>& args) {
  if (args.size() > 1) fail("format: Too many input arguments.");
  if (args.empty()) {
    in.set_format(Format::Short);
    return;
  }
  std::string mode = text_arg("format", args[0]);
  std::transform(mode.begin(), mode.end(), mode.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (mode == "long")
    in.set_format(Format::Long);
  else if (mode == "short")
    in.set_format(Format::Short);
  else
    fail("format: unrecognized format state '" + text_of(args[0]) + "'");
}

void cmd_who(Interpreter& in, const std::vector<Matrix>& args) {
  if (!args.empty()) fail("who: takes no inputs.");
  const std::vector<std::string> names = in.variable_names();
  if (names.empty()) return;
  // Names in columns, filled column by column, as wide as the longest name and two spaces.
  std::size_t width = 0;
  for (const auto& n : names) width = std::max(width, n.size());
  width += 2;
  const std::size_t per_row = std::max<std::size_t>(1, 80 / width);
  const std::size_t rows = (names.size() + per_row - 1) / per_row;
  std::string out = "Variables visible from the current scope:\n\n";
  for (std::size_t r = 0; r < rows; ++r) {
    std::string line;
    for (std::size_t k = r; k < names.size(); k += rows) {
      line += names[k];
      if (k + rows < names.size()) line += std::string(width - names[k].size(), ' ');
    }
    out += line + "\n";
  }
  in.out() << out << "\n";
}

// `*` stands for any run of characters, `?` for one.
bool glob_match(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*')
    return glob_match(pattern.substr(1), name) ||
           (!name.empty() && glob_match(pattern, name.substr(1)));
  return !name.empty() && (pattern[0] == '?' || pattern[0] == name[0]) &&
         glob_match(pattern.substr(1), name.substr(1));
}

void cmd_clear(Interpreter& in, const std::vector<Matrix>& args) {
  std::vector<std::string> patterns;
  for (const Matrix& a : args) patterns.push_back(text_arg("clear", a));
  const bool all =
      patterns.empty() || std::any_of(patterns.begin(), patterns.end(), [](const auto& p) {
        return p == "all" || p == "-all" || p == "-a" || p == "variables" || p == "-v";
      });
  for (const std::string& name : in.variable_names()) {
    const bool hit = all || std::any_of(patterns.begin(), patterns.end(),
                                        [&](const auto& p) { return glob_match(p, name); });
    if (hit) in.clear_variable(name);
  }
}

void cmd_help(Interpreter& in, const std::vector<Matrix>& args) {
  if (args.size() > 1) fail("help: Too many input arguments.");
  if (args.empty()) {
    in.out() << help_index(in.host());
    return;
  }
  const std::string name = text_arg("help", args[0]);
  const auto text = help_text(in.host(), name);
  if (!text) fail("help: '" + name + "' not found");
  in.out() << *text << "\n";
}

void cmd_addpath(Interpreter& in, const std::vector<Matrix>& args) {
  if (args.empty()) fail("addpath: Not enough input arguments.");
  // Checked first, so that a bad directory adds none of them.
  std::vector<std::string> dirs;
  for (const Matrix& a : args) {
    const std::string dir = text_arg("addpath", a);
    host::check_file_name(dir, "addpath");
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) fail("addpath: " + dir + ": not a directory");
    dirs.push_back(std::filesystem::absolute(dir, ec).lexically_normal().string());
  }
  // The first argument ends up first in the search order.
  for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) in.host().add_plugin_dir(*it);
}

void cmd_error(Interpreter&, const std::vector<Matrix>& args) {
  if (args.empty()) fail("error: Not enough input arguments.");
  const std::string format = text_arg("error", args[0]);
  if (args.size() == 1) fail(format);
  fail(format_text(format, std::vector<Matrix>(args.begin() + 1, args.end()), "error"));
}

void cmd_exit(Interpreter&, const std::vector<Matrix>& args) {
  if (args.size() > 1) fail("exit: Too many input arguments.");
  int status = 0;
  if (!args.empty()) {
    const Matrix& a = args[0];
    // `exit 2` arrives as text; "force" ends as exit does, "cancel" (of a pending exit) does
    // nothing here, and no other text is an option.
    const std::string text = a.is_text() ? text_of(a) : "";
    if (text == "force") throw ExitRequest{0};
    if (text == "cancel") return;
    char* end = nullptr;
    double v = a.is_text() ? std::strtod(text.c_str(), &end) : (a.empty() ? 0 : a.real(0));
    if (a.is_text() && (text.empty() || *end != '\0'))
      fail("quit: option must be string \"cancel\" or \"force\"");
    if (!a.is_text() && !a.is_scalar()) fail("exit: the status must be a number.");
    if (!(v >= 0 && v <= 255) || v != static_cast<int>(v))
      fail("exit: the status must be an integer from 0 to 255.");
    status = static_cast<int>(v);
  }
  throw ExitRequest{status};
}

constexpr CommandEntry kCommands[] = {
    {"disp", cmd_disp, "disp(x)  shows x without its name"},
    {"fprintf", cmd_fprintf,
     R"(fprintf(format, args...)  prints the arguments by a format
fprintf(1, format, args...)  the same (1 is the standard output, 2 the error output)

Conversions: %d %i %u %f %e %g %x %o %c %s and %% with flags (- + space 0 #), a width and a
precision, e.g. %8.3f or %-10s; escapes \n \t \\. The elements of all arguments are taken
in order, and the format is used again while elements remain.)"},
    {"format", cmd_format,
     "format long  shows 16 significant digits\n"
     "format short  shows 5 significant digits (the default); format alone resets it"},
    {"who", cmd_who, "who  lists the variables"},
    {"clear", cmd_clear,
     "clear  removes every variable; clear x y  removes x and y\n"
     "clear a*  removes the variables whose names start with a"},
    {"help", cmd_help, "help  lists the functions; help NAME  shows how to call NAME"},
    {"addpath", cmd_addpath,
     "addpath(dir) or addpath dir  searches dir for plug-ins first (as psens --path dir does)"},
    {"error", cmd_error, "error(format, args...)  raises an error with the formatted message"},
    {"exit", cmd_exit, "exit, exit(status)  ends psens with the exit status (default 0)"},
    {"quit", cmd_exit, "quit, quit(status)  ends psens, as exit"},
};

Interpreter::Command command_of(const std::string& name) {
  for (const CommandEntry& c : kCommands)
    if (std::string_view(name) == c.name) return c.fn;
  return nullptr;
}

// Arithmetic on the command line drops an all-zero imaginary part, as MATLAB does; complex()
// and values handed back by functions keep theirs.
Matrix narrowed(Matrix m) {
  m.drop_zero_imag();
  return m;
}

bool is_empty_brackets(const Expr& e) { return e.kind == ExprKind::Matrix && e.rows.empty(); }

}  // namespace

std::span<const CommandEntry> commands() { return kCommands; }

// ---- the interpreter
// ------------------------------------------------------------------------------

Interpreter::Interpreter(host::Host& host, std::ostream& out, std::ostream& err)
    : host_(host), out_(out), err_(err) {
  // The command line's arithmetic runs on its own copy of the runtime: its long operations stop
  // at a Ctrl-C as the host's do.
  set_interrupt_poll(host::check_interrupt);
}

const Matrix* Interpreter::variable(const std::string& name) const {
  auto it = vars_.find(name);
  return it == vars_.end() ? nullptr : &it->second;
}

std::vector<std::string> Interpreter::variable_names() const {
  std::vector<std::string> names;
  for (const auto& [name, value] : vars_) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

void Interpreter::clear_variable(const std::string& name) { vars_.erase(name); }

void Interpreter::execute(std::string_view text) {
  const Block program = parse(text, [this](const std::string& n) { return is_variable(n); });
  run(program);
}

void Interpreter::run(const Block& program) {
  ends_.clear();
  exec_block(program);
}

void Interpreter::check_interrupt() {
  if (interrupt_ != nullptr && *interrupt_ != 0) {
    *interrupt_ = 0;
    fail("Interrupted.");
  }
}

void Interpreter::show(const std::string& name, const Matrix& value) {
  out_ << display(name, value, format_);
}

[[noreturn]] void Interpreter::undefined(const std::string& name) const {
  fail("Undefined function or variable '" + name + "'.");
}

Interpreter::Flow Interpreter::exec_block(const Block& block) {
  for (const StmtPtr& s : block) {
    const Flow f = exec(*s);
    if (f != Flow::Normal) return f;
  }
  return Flow::Normal;
}

Interpreter::Flow Interpreter::exec(const Stmt& s) {
  line_ = s.line;
  check_interrupt();
  switch (s.kind) {
    case StmtKind::Expr:
      exec_expression(s);
      return Flow::Normal;
    case StmtKind::Assign:
      exec_assign(s);
      return Flow::Normal;
    case StmtKind::Command:
      exec_command(s);
      return Flow::Normal;
    case StmtKind::If:
      for (const auto& [condition, body] : s.clauses) {
        line_ = s.line;
        if (mccIfCondition(eval(*condition))) return exec_block(body);
      }
      return exec_block(s.body);
    case StmtKind::For:
      return exec_for(s);
    case StmtKind::While:
      return exec_while(s);
    case StmtKind::Break:
      return Flow::Break;
    case StmtKind::Continue:
      return Flow::Continue;
    case StmtKind::Return:
      return Flow::Return;
  }
  return Flow::Normal;
}

void Interpreter::exec_expression(const Stmt& s) {
  const Expr& e = *s.expr;
  // A bare variable shows under its own name and leaves ans alone.
  if (e.kind == ExprKind::Name) {
    if (const Matrix* v = variable(e.name)) {
      if (s.print) show(e.name, *v);
      return;
    }
  }
  // A call as a statement asks for no output: a function that hands back nothing sets no ans.
  if ((e.kind == ExprKind::Name || e.kind == ExprKind::NameIndex) && !is_variable(e.name)) {
    static const std::vector<ExprPtr> none;
    Call c = call(e.name, 0, e.kind == ExprKind::Name ? none : e.args, e.line);
    if (!c.produced) return;
    vars_["ans"] = std::move(c.values[0]);
    if (s.print) show("ans", vars_["ans"]);
    return;
  }
  Matrix v = eval(e);
  vars_["ans"] = std::move(v);
  if (s.print) show("ans", vars_["ans"]);
}

void Interpreter::exec_assign(const Stmt& s) {
  const Expr& rhs = *s.expr;
  if (s.targets.size() == 1 && !s.targets[0].ignore) {
    const Target& t = s.targets[0];
    if (!t.indexed) {
      Matrix v = eval(rhs);
      vars_[t.name] = std::move(v);
    } else {
      auto it = vars_.find(t.name);
      static const Matrix kEmpty;
      const Matrix& current = it == vars_.end() ? kEmpty : it->second;
      std::vector<Subscript> subs = subscripts(current, t.index, 0);
      if (is_empty_brackets(rhs)) {
        if (it == vars_.end()) undefined(t.name);
        delete_elements(it->second, subs);
      } else {
        Matrix scratch;
        const Matrix& v = eval_ref(rhs, scratch);
        if (it == vars_.end()) {
          Matrix fresh;
          assign_index(fresh, subs, v);
          vars_[t.name] = std::move(fresh);
        } else if (&v == &it->second) {
          const Matrix copy = v;  // x(2) = x
          assign_index(it->second, subs, copy);
        } else {
          assign_index(it->second, subs, v);
        }
      }
    }
    if (s.print) show(t.name, vars_[t.name]);
    return;
  }
  // [a, b] = f(...): every output is computed and every target prepared before any is changed.
  const int nlhs = static_cast<int>(s.targets.size());
  std::vector<Matrix> values;
  if (rhs.kind == ExprKind::Name || rhs.kind == ExprKind::NameIndex) {
    if (is_variable(rhs.name)) {
      if (nlhs > 1) fail("Too many output arguments.");
      values.push_back(eval(rhs));
    } else {
      static const std::vector<ExprPtr> none;
      Call c = call(rhs.name, nlhs, rhs.kind == ExprKind::Name ? none : rhs.args, rhs.line);
      values = std::move(c.values);
      if (!c.produced) fail("value on right hand side of assignment is not defined");
    }
  } else {
    if (nlhs > 1) fail("Too many output arguments.");
    values.push_back(eval(rhs));
  }
  if (static_cast<int>(values.size()) < nlhs)
    fail("element number " + std::to_string(values.size() + 1) + " undefined in return list");
  std::vector<std::pair<const Target*, Matrix>> staged;
  for (int k = 0; k < nlhs; ++k) {
    const Target& t = s.targets[static_cast<std::size_t>(k)];
    if (t.ignore) continue;
    if (!t.indexed) {
      staged.emplace_back(&t, std::move(values[static_cast<std::size_t>(k)]));
      continue;
    }
    const Matrix* current = variable(t.name);
    // An earlier target of the same statement may have staged a new value for this name.
    for (const auto& [other, value] : staged)
      if (other->name == t.name) current = &value;
    Matrix target = current != nullptr ? *current : Matrix();
    std::vector<Subscript> subs = subscripts(target, t.index, 0);
    assign_index(target, subs, values[static_cast<std::size_t>(k)]);
    staged.emplace_back(&t, std::move(target));
  }
  for (auto& [t, value] : staged) vars_[t->name] = std::move(value);
  if (s.print)
    for (const auto& [t, value] : staged) show(t->name, vars_[t->name]);
}

Interpreter::Flow Interpreter::exec_for(const Stmt& s) {
  // for k = a:s:b takes one element at a time: 1:1e9 needs no 8 GB row.
  if (s.expr->kind == ExprKind::Range) {
    const Expr& e = *s.expr;
    const Matrix first = eval(*e.args[0]);
    const Matrix second = eval(*e.args[1]);
    const Range range = e.args.size() == 2
                            ? range_of(first, Matrix::scalar(1.0), second, 9007199254740992.0)
                            : range_of(first, second, eval(*e.args[2]), 9007199254740992.0);
    for (std::size_t k = 0; k < range.count; ++k) {
      check_interrupt();
      vars_[s.name] = Matrix::scalar(range.element(k));
      const Flow f = exec_block(s.body);
      if (f == Flow::Break) break;
      if (f == Flow::Return) return f;
    }
    return Flow::Normal;
  }
  const Matrix values = eval(*s.expr);
  const std::size_t m = values.rows(), n = values.empty() ? 0 : values.cols();
  for (std::size_t j = 0; j < n; ++j) {
    check_interrupt();
    Matrix column(m, 1, values.is_complex());
    for (std::size_t i = 0; i < m; ++i) {
      column.re()[i] = values.real(j * m + i);
      if (values.is_complex()) column.im()[i] = values.imag(j * m + i);
    }
    column.set_text(values.is_text());
    vars_[s.name] = std::move(column);
    const Flow f = exec_block(s.body);
    if (f == Flow::Break) break;
    if (f == Flow::Return) return f;
  }
  return Flow::Normal;
}

Interpreter::Flow Interpreter::exec_while(const Stmt& s) {
  for (;;) {
    line_ = s.line;
    check_interrupt();
    if (!mccIfCondition(eval(*s.expr))) break;
    const Flow f = exec_block(s.body);
    if (f == Flow::Break) break;
    if (f == Flow::Return) return f;
  }
  return Flow::Normal;
}

void Interpreter::exec_command(const Stmt& s) {
  if (is_variable(s.name))
    fail("'" + s.name + "' is a variable: write " + s.name +
         "(...) to index it, or an operator "
         "with spaces on both sides");
  const Command command = command_of(s.name);
  if (command == nullptr && !host_.is_function(s.name)) undefined(s.name);
  std::vector<Matrix> words;
  for (const std::string& w : s.words) words.push_back(Matrix::text(w));
  std::vector<const Matrix*> args;
  for (const Matrix& w : words) args.push_back(&w);
  Call c = call_values(s.name, command, 0, args.data(), args.size(), s.line);
  if (!c.produced) return;
  vars_["ans"] = std::move(c.values[0]);
  if (s.print) show("ans", vars_["ans"]);
}

// ---- expressions
// ----------------------------------------------------------------------------------

const Matrix& Interpreter::eval_ref(const Expr& e, Matrix& scratch) {
  if (e.kind == ExprKind::Name) {
    auto it = vars_.find(e.name);
    if (it != vars_.end()) return it->second;
  }
  scratch = eval(e);
  return scratch;
}

Matrix Interpreter::eval(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Number:
      return narrowed(e.value);
    case ExprKind::String:
      return e.value;
    case ExprKind::Name: {
      if (const Matrix* v = variable(e.name)) return *v;
      static const std::vector<ExprPtr> none;
      Call c = call(e.name, 1, none, e.line);
      if (!c.produced) fail("value on right hand side of assignment is not defined");
      return std::move(c.values[0]);
    }
    case ExprKind::NameIndex: {
      auto it = vars_.find(e.name);
      if (it != vars_.end()) return eval_index(it->second, e.args, 0);
      Call c = call(e.name, 1, e.args, e.line);
      if (!c.produced) fail(e.name + ": returns no value");
      return std::move(c.values[0]);
    }
    case ExprKind::Index: {
      const Matrix target = eval(*e.args[0]);
      return eval_index(target, e.args, 1);
    }
    case ExprKind::Colon:
      fail("a lone ':' is only valid as a subscript");
    case ExprKind::End: {
      if (ends_.empty()) fail("'end' is only valid in a subscript of a variable");
      const EndContext& c = ends_.back();
      const Matrix& v = *c.value;
      double extent;
      if (c.count == 1)
        extent = static_cast<double>(v.numel());
      else if (c.position == 0)
        extent = static_cast<double>(v.rows());
      else if (c.position == 1)
        extent = static_cast<double>(v.cols());
      else
        extent = 1;
      return Matrix::scalar(extent);
    }
    case ExprKind::Matrix: {
      std::vector<std::vector<Matrix>> rows;
      rows.reserve(e.rows.size());
      for (const auto& row : e.rows) {
        std::vector<Matrix> values;
        values.reserve(row.size());
        for (const ExprPtr& x : row) values.push_back(eval(*x));
        rows.push_back(std::move(values));
      }
      if (rows.size() == 1 && rows[0].size() == 1) return std::move(rows[0][0]);
      return concatenate(rows);
    }
    case ExprKind::Range: {
      const Matrix first = eval(*e.args[0]);
      const Matrix second = eval(*e.args[1]);
      if (e.args.size() == 2) return colon_range(first, Matrix::scalar(1.0), second);
      return colon_range(first, second, eval(*e.args[2]));
    }
    case ExprKind::Unary: {
      Matrix x = eval(*e.args[0]);
      switch (e.op) {
        case Op::Neg:
          return narrowed(uminus(x));
        case Op::Not:
          return logical_not(x);
        default:
          x.set_text(false);
          return narrowed(std::move(x));
      }
    }
    case ExprKind::Postfix: {
      const Matrix x = eval(*e.args[0]);
      return narrowed(e.op == Op::Transpose ? transpose(x) : ctranspose(x));
    }
    case ExprKind::Binary:
      return eval_binary(e);
  }
  fail("unknown expression");
}

Matrix Interpreter::eval_binary(const Expr& e) {
  if (e.op == Op::AndAnd) {
    if (!truth_of(eval(*e.args[0]), "&&")) return Matrix::scalar(0.0);
    return Matrix::scalar(truth_of(eval(*e.args[1]), "&&") ? 1.0 : 0.0);
  }
  if (e.op == Op::OrOr) {
    if (truth_of(eval(*e.args[0]), "||")) return Matrix::scalar(1.0);
    return Matrix::scalar(truth_of(eval(*e.args[1]), "||") ? 1.0 : 0.0);
  }
  Matrix left_scratch, right_scratch;
  const Matrix& a = eval_ref(*e.args[0], left_scratch);
  const Matrix& b = eval_ref(*e.args[1], right_scratch);
  switch (e.op) {
    case Op::Add:
      return narrowed(plus(a, b));
    case Op::Sub:
      return narrowed(minus(a, b));
    case Op::Mul:
      return narrowed(mtimes(a, b));
    case Op::Div:
      return narrowed(mrdivide(a, b));
    case Op::LDiv:
      return narrowed(mldivide(a, b));
    case Op::Pow:
      return narrowed(mpower(a, b));
    case Op::EMul:
      return narrowed(times(a, b));
    case Op::EDiv:
      return narrowed(rdivide(a, b));
    case Op::ELDiv:
      return narrowed(ldivide(a, b));
    case Op::EPow:
      return narrowed(power(a, b));
    case Op::Eq:
      return eq(a, b);
    case Op::Ne:
      return ne(a, b);
    case Op::Lt:
      return lt(a, b);
    case Op::Le:
      return le(a, b);
    case Op::Gt:
      return gt(a, b);
    case Op::Ge:
      return ge(a, b);
    case Op::And:
      return logical_and(a, b);
    case Op::Or:
      return logical_or(a, b);
    default:
      break;
  }
  fail(std::string("operator ") + op_text(e.op) + " is not a binary operator");
}

std::vector<Subscript> Interpreter::subscripts(const Matrix& value,
                                               const std::vector<ExprPtr>& args,
                                               std::size_t first) {
  std::vector<Subscript> subs;
  const std::size_t count = args.size() - first;
  subs.reserve(count);
  for (std::size_t k = first; k < args.size(); ++k) {
    const Expr& a = *args[k];
    if (a.kind == ExprKind::Colon) {
      subs.push_back({true, Matrix()});
      continue;
    }
    ends_.push_back({&value, k - first, count});
    struct Pop {
      std::vector<EndContext>& ends;
      ~Pop() { ends.pop_back(); }
    } pop{ends_};
    subs.push_back({false, eval(a)});
  }
  return subs;
}

Matrix Interpreter::eval_index(const Matrix& value, const std::vector<ExprPtr>& args,
                               std::size_t first) {
  return index(value, subscripts(value, args, first));
}

// ---- calls
// -----------------------------------------------------------------------------------------

// A call that asks for no output cannot tell "handed back nothing" from "handed back []" by the
// value alone: a plug-in that hands back nothing (a study) and a graphics function (plot)
// leave an empty slot, so an empty value from them means no value.
bool Interpreter::hands_back_nothing(const std::string& name, const Matrix& first) {
  if (!(first.rows() == 0 && first.cols() == 0 && !first.is_complex() && !first.is_text()))
    return false;
  if (builtin_groups_.empty())
    for (const host::FunctionInfo& f : host_.functions())
      if (f.group == host::Group::Builtins || f.group == host::Group::Graphics)
        builtin_groups_[f.name] = f.group;
  auto it = builtin_groups_.find(name);
  return it == builtin_groups_.end() || it->second == host::Group::Graphics;
}

Interpreter::Call Interpreter::call(const std::string& name, int nlhs,
                                    const std::vector<ExprPtr>& args, int line) {
  const Command command = command_of(name);
  if (command == nullptr && !host_.is_function(name)) undefined(name);
  // Most calls take a few arguments: their values and pointers live on the stack.
  constexpr std::size_t kInline = 8;
  const std::size_t n = args.size();
  std::array<Matrix, kInline> inline_scratch;
  std::array<const Matrix*, kInline> inline_values;
  std::vector<Matrix> more_scratch(n > kInline ? n : 0);
  std::vector<const Matrix*> more_values(n > kInline ? n : 0);
  Matrix* scratch = n > kInline ? more_scratch.data() : inline_scratch.data();
  const Matrix** values = n > kInline ? more_values.data() : inline_values.data();
  for (std::size_t k = 0; k < n; ++k) {
    const Expr& a = *args[k];
    if (a.kind == ExprKind::Colon) {
      scratch[k] = Matrix::text(":");
      values[k] = &scratch[k];
    } else if (a.kind == ExprKind::End) {
      fail("'end' is only valid in a subscript of a variable, not in the arguments of " + name);
    } else {
      values[k] = &eval_ref(a, scratch[k]);
    }
  }
  return call_values(name, command, nlhs, values, n, line);
}

Interpreter::Call Interpreter::call_values(const std::string& name, Command command, int nlhs,
                                           const Matrix* const* args, std::size_t nargs, int line) {
  Call c;
  if (command != nullptr) {
    if (nlhs > 0) fail(name + ": returns no value");
    std::vector<Matrix> copies;
    copies.reserve(nargs);
    for (std::size_t k = 0; k < nargs; ++k) copies.push_back(*args[k]);
    command(*this, copies);
    c.produced = false;
    return c;
  }
  c.values.resize(static_cast<std::size_t>(std::max(nlhs, 1)));
  host_.call(name, nlhs, c.values.data(), static_cast<int>(nargs), args, line);
  if (nlhs == 0 && hands_back_nothing(name, c.values[0])) c.produced = false;
  return c;
}

}  // namespace psens::cli
