// The evaluator: runs the statements of a parsed text over one workspace of variables. All
// arithmetic is the runtime's; every call of a function goes to the host by name, except the
// few commands that act on the session itself (disp, fprintf, format, who, clear, help,
// addpath, error, exit, quit).
#pragma once

#include <csignal>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/cli/ast.hpp"
#include "host/cli/display.hpp"
#include "host/cli/values.hpp"
#include "host/core/host.hpp"

namespace psens::cli {

// `exit` and `quit` end the session with this status; it unwinds like an error but is none.
struct ExitRequest {
  int status = 0;
};

class Interpreter {
 public:
  Interpreter(host::Host& host, std::ostream& out, std::ostream& err);
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Parses and runs a text. Throws ParseError (nothing has run then), host::Error (the
  // statements before the failing one have run, the failing one has changed nothing) or
  // ExitRequest.
  void execute(std::string_view text);
  void run(const Block& program);

  // The workspace.
  bool is_variable(const std::string& name) const { return vars_.count(name) != 0; }
  const Matrix* variable(const std::string& name) const;
  void set_variable(const std::string& name, Matrix value) { vars_[name] = std::move(value); }
  std::vector<std::string> variable_names() const;  // sorted
  void clear_variable(const std::string& name);

  Format format() const { return format_; }
  void set_format(Format f) { format_ = f; }

  // The line of the statement that ran last (the failing one after an error), from 1.
  int line() const { return line_; }

  // A flag set from a SIGINT handler: a running loop or statement list stops with an error.
  void set_interrupt_flag(volatile std::sig_atomic_t* flag) { interrupt_ = flag; }

  host::Host& host() { return host_; }
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }

  // A command of the session: runs with the argument values; it hands back no value.
  using Command = void (*)(Interpreter& in, const std::vector<Matrix>& args);

 private:
  enum class Flow { Normal, Break, Continue, Return };
  struct EndContext {
    const Matrix* value;
    std::size_t position, count;
  };
  struct Call {
    std::vector<Matrix> values;
    bool produced = true;  // false when the function handed back nothing (a study, a plot)
  };

  Flow exec_block(const Block& block);
  Flow exec(const Stmt& s);
  void exec_expression(const Stmt& s);
  void exec_assign(const Stmt& s);
  Flow exec_for(const Stmt& s);
  Flow exec_while(const Stmt& s);
  void exec_command(const Stmt& s);
  void check_interrupt();

  Matrix eval(const Expr& e);
  // The value of an argument, without a copy when it is a variable.
  const Matrix& eval_ref(const Expr& e, Matrix& scratch);
  Matrix eval_binary(const Expr& e);
  Matrix eval_index(const Matrix& value, const std::vector<ExprPtr>& args, std::size_t first);
  std::vector<Subscript> subscripts(const Matrix& value, const std::vector<ExprPtr>& args,
                                    std::size_t first);

  // Calls a function or command by name with the arguments of an expression.
  Call call(const std::string& name, int nlhs, const std::vector<ExprPtr>& args, int line);
  // `command` is the session command of that name, or null for a function of the host.
  Call call_values(const std::string& name, Command command, int nlhs, const Matrix* const* args,
                   std::size_t nargs, int line);
  bool hands_back_nothing(const std::string& name, const Matrix& first);
  [[noreturn]] void undefined(const std::string& name) const;

  void show(const std::string& name, const Matrix& value);

  host::Host& host_;
  std::ostream& out_;
  std::ostream& err_;
  std::unordered_map<std::string, Matrix> vars_;
  std::vector<EndContext> ends_;
  std::unordered_map<std::string, host::Group> builtin_groups_;  // filled on first need
  Format format_ = Format::Short;
  int line_ = 0;
  volatile std::sig_atomic_t* interrupt_ = nullptr;
};

// A command of the session, beside the text `help NAME` shows for it.
struct CommandEntry {
  std::string_view name;  // compared by length first: most names are no command
  Interpreter::Command fn;
  const char* help;
};
std::span<const CommandEntry> commands();

}  // namespace psens::cli
