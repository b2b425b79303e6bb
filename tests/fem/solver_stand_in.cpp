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
  if (std::strcmp(mode, "silent") == 0) {
    // Success, yet no result file; it tells what it was given.
    char line[256];
    const char* omp = std::getenv("OMP_NUM_THREADS");
    const char* ccx = std::getenv("CCX_NPROC_STIFFNESS");
    std::snprintf(line, sizeof line, "OMP_NUM_THREADS=%s CCX_NPROC_STIFFNESS=%s, deck %s\n",
                  omp ? omp : "unset", ccx ? ccx : "unset",
                  access("plate.inp", R_OK) == 0 ? "found" : "missing");
    say(line);
    return 0;
  }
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
