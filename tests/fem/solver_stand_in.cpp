// Programs that take the solver's place and misbehave in one way each (STAND_IN_MODE).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void say(const char* text) { (void)!write(1, text, std::strlen(text)); }

}  // namespace

int main() {
  const char* mode = STAND_IN_MODE;
  say("stand-in solver: reading the deck\n");
  if (std::strcmp(mode, "fail") == 0) {
    say("stand-in solver: the deck has no *STEP card\n");
    return 3;
  }
  if (std::strcmp(mode, "crash") == 0) {
    say("stand-in solver: going down\n");
    std::abort();
  }
  if (std::strcmp(mode, "silent") == 0) return 0;  // success, yet no result file
  // hang: a helper in the same group hangs too; the time limit must end both.
  const pid_t helper = fork();
  if (helper == 0) {
    for (;;) pause();
  }
  char line[64];
  std::snprintf(line, sizeof line, "stand-in solver: helper %d started\n",
                static_cast<int>(helper));
  say(line);
  for (;;) pause();
}
