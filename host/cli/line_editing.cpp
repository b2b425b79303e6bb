// The terminal's line reader: libedit's readline when psens is built with it (arrow keys,
// history of the session), else plain lines with a prompt.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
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

// SIGINT is blocked while libedit runs and let in only while it waits for a key: ppoll swaps
// the mask atomically, so a Ctrl-C that lands after the prompt is written but before the read
// still ends the read (a plain read would block until the next key).
volatile std::sig_atomic_t* g_interrupted = nullptr;
sigset_t g_waiting_mask;

int read_key(FILE*) {
  for (;;) {
    if (g_interrupted != nullptr && *g_interrupted != 0) return EOF;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int ready = ppoll(&in, 1, nullptr, &g_waiting_mask);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return EOF;
    unsigned char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return EOF;
  }
}

class EditLineReader : public LineReader {
 public:
  explicit EditLineReader(volatile std::sig_atomic_t* interrupted) : interrupted_(interrupted) {
    // Ctrl-C goes to psens's own handler; a read that it interrupts comes back empty, and the
    // line typed so far is dropped.
    rl_catch_signals = 0;
    g_interrupted = interrupted;
    rl_getc_function = read_key;  // before libedit starts up, which picks it up once
    using_history();
  }
  std::optional<std::string> read_line(const std::string& prompt) override {
    sigset_t sigint, outside;
    sigemptyset(&sigint);
    sigaddset(&sigint, SIGINT);
    pthread_sigmask(SIG_BLOCK, &sigint, &outside);
    g_waiting_mask = outside;
    sigdelset(&g_waiting_mask, SIGINT);
    char* line = readline(prompt.c_str());
    pthread_sigmask(SIG_SETMASK, &outside, nullptr);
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
