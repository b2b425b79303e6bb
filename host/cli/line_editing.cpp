// The terminal's line reader: libedit's readline when psens is built with it (arrow keys,
// history of the session), else plain lines with a prompt.
#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "host/cli/session.hpp"

#ifdef PSENS_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace psens::cli {

#ifdef PSENS_HAVE_LIBEDIT
namespace {

class EditLineReader : public LineReader {
 public:
  EditLineReader() { using_history(); }
  std::optional<std::string> read_line(const std::string& prompt) override {
    errno = 0;
    char* line = readline(prompt.c_str());
    if (line == nullptr) {
      // Ctrl-C at the prompt drops the line being typed, as in a shell; only the end of the
      // input (Ctrl-D) ends the session.
      if (errno == EINTR) {
        std::cout << "\n";
        return std::string();
      }
      return std::nullopt;
    }
    std::string text(line);
    std::free(line);
    if (text.find_first_not_of(" \t") != std::string::npos) add_history(text.c_str());
    return text;
  }
};

}  // namespace

bool have_line_editing() { return true; }
std::unique_ptr<LineReader> terminal_reader() { return std::make_unique<EditLineReader>(); }
#else
bool have_line_editing() { return false; }
std::unique_ptr<LineReader> terminal_reader() { return stream_reader(std::cin, &std::cout); }
#endif

}  // namespace psens::cli
