/*
 * Runs another program under a time limit and tells how it ended. run_process starts the child at
 * the head of a new process group, wait_until watches it without reaping it, then the group is
 * killed, and only after that is the child reaped and its status decoded. This order keeps the
 * process id, which is also the group id, from being reused before the kill. The helpers find the
 * program, provide its temporary folder and read the tail of its log.
 */
#include "fem/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fem/deck.hpp"

extern char** environ;

namespace psens::fem {

namespace {

bool is_executable_file(const std::string& path) {
  struct stat st {};
  // access alone would also accept a folder, whose execute bit means it may be searched.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Our environment with the given names set anew.
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry(*e);
    const auto name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [key, value] : changes) replaced = replaced || key == name;
    // The old entry is dropped rather than followed by a second one, since with duplicates the
    // value a program sees depends on its lookup. Names are compared whole, up to the '='.
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [key, value] : changes) env.push_back(key + "=" + value);
  return env;
}

// The pointers lead into `strings`, which must stay alive and unchanged until the spawn call has
// returned. The closing null ends the list, as exec requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Waits until the child has ended or the deadline has passed; true when it ended. The child is
// left unreaped, so that its process group cannot be taken by another process meanwhile.
bool wait_until(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  // The descriptor becomes readable when the child ends, so poll wakes at once. Where the kernel
  // lacks this call the result is negative and the loop sleeps in steps of at most 10 ms instead.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    siginfo_t info{};
    const int got = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    // With WNOHANG a child still running also gives 0, but leaves si_pid at zero. An error other
    // than EINTR counts as ended, since waiting further could not succeed.
    if ((got == 0 && info.si_pid == pid) || (got < 0 && errno != EINTR)) {
      if (pidfd >= 0) ::close(pidfd);
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Tested after the child's state, so a child that has already ended is not reported as timed
    // out, even with a limit of zero.
    if (left.count() <= 0) {
      if (pidfd >= 0) ::close(pidfd);
      return false;
    }
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
  }
}

}  // namespace

TempDir::TempDir(const std::string& parent) {
  std::string pattern = parent + "/psens-fe-XXXXXX";
  // mkdtemp replaces the X characters in place, so `pattern` holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw Error("cannot make a temporary folder in " + parent + ": " + std::strerror(errno));
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string default_temp_parent() {
  const char* t = std::getenv("TMPDIR");
  std::error_code ec;
  if (t != nullptr && *t != '\0' && std::filesystem::is_directory(t, ec)) return t;
  return "/tmp";
}

std::string find_program(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos)
    return is_executable_file(program) ? program : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    // For "/a:/b" the pieces are 0 to 2 and 3 to 5; start then becomes 6, past the size of 5, and
    // the loop ends. Empty entries are skipped, not taken as the current folder.
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + program;
      if (is_executable_file(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

ProcessResult run_process(const ProcessSpec& spec) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, spec.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // Duplicating the descriptor makes both streams share one file position, so neither overwrites
  // the other's output. File actions run in the order added, so this must follow the opening of
  // the log.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, spec.directory.c_str());
  // Its own process group, so that the time limit can end it with everything it started; the
  // signals our host handles or ignores are back to their defaults there.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGQUIT}) sigaddset(&defaults, s);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Zero makes the child's own id the group id, which the kill of -pid below relies on.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);

  std::vector<std::string> args = spec.argv;
  std::vector<std::string> env = child_environment(spec.env);
  auto argp = pointers(args);
  auto envp = pointers(env);
  pid_t pid = 0;
  // Taken before the spawn, so the time needed to start counts towards the limit.
  const auto deadline = std::chrono::steady_clock::now() + spec.limit;
  const int rc = posix_spawn(&pid, argp[0], &actions, &attr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns its error code directly, so errno is not consulted.
  if (rc != 0) throw Error("cannot start " + spec.argv[0] + ": " + std::strerror(rc));

  ProcessResult result;
  if (!wait_until(pid, deadline)) result.end = ProcessResult::End::TimedOut;
  // The group goes whole: on expiry the program and what it started, after a normal end
  // whatever it left running.
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The status now shows our own SIGKILL, which must not be reported as the program's signal.
  if (result.end == ProcessResult::End::TimedOut) return result;
  if (WIFSIGNALED(status)) {
    result.end = ProcessResult::End::Signalled;
    result.code = WTERMSIG(status);
  } else {
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return result;
}

std::string last_lines(const std::string& file, int count) {
  std::ifstream in(file);
  std::deque<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    lines.push_back(line);
    // Only a window of `count` lines is kept while reading: with 2, the lines a, b, c give b and
    // c.
    if (static_cast<int>(lines.size()) > count) lines.pop_front();
  }
  std::string out;
  for (const auto& l : lines) out += (out.empty() ? "" : "\n") + l;
  return out;
}

}  // namespace psens::fem
