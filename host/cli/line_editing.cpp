// The terminal's line reader: libedit's readline when psens is built with it (arrow keys,
// history of the session), else plain lines with a prompt.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "host/cli/session.hpp"

#ifdef PSENS_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace psens::cli {

#ifdef PSENS_HAVE_LIBEDIT
namespace {

class EditLineReader : public LineReader {
 public:
  explicit EditLineReader(volatile std::sig_atomic_t* interrupted) : interrupted_(interrupted) {
    // Ctrl-C goes to psens's own handler; a read that it interrupts comes back empty, and the
    // line typed so far is dropped.
    rl_catch_signals = 0;
    using_history();
  }
  std::optional<std::string> read_line(const std::string& prompt) override {
    char* line = readline(prompt.c_str());
    if (line == nullptr && interrupted_ != nullptr && *interrupted_ != 0) {
      *interrupted_ = 0;
      cut_ = true;
      std::fputs("\n", stdout);
      return std::string();
    }
    if (line == nullptr) return std::nullopt;
    std::string text(line);
    std::free(line);
    if (text.find_first_not_of(" \t") != std::string::npos) add_history(text.c_str());
    return text;
  }
  bool cut() override { return std::exchange(cut_, false); }

 private:
  bool cut_ = false;
  volatile std::sig_atomic_t* interrupted_;
};

}  // namespace

bool have_line_editing() { return true; }
std::unique_ptr<LineReader> terminal_reader(volatile std::sig_atomic_t* interrupted) {
  return std::make_unique<EditLineReader>(interrupted);
}
#else
bool have_line_editing() { return false; }
std::unique_ptr<LineReader> terminal_reader(volatile std::sig_atomic_t*) {
  return stream_reader(std::cin, &std::cout);
}
#endif

}  // namespace psens::cli
