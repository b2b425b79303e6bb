// Running an outside program safely: an argument list (no shell), its own folder and process
// group, its output to a file, and a time limit after which the whole group is killed.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace psens::fem {

// A fresh private folder (mkdtemp) that is removed with everything in it when this goes.
class TempDir {
 public:
  explicit TempDir(const std::string& parent);  // throws Error
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The folder temporary folders go in: $TMPDIR when it names a folder, else /tmp.
std::string default_temp_parent();

// The program's full path: `program` itself when it holds a '/', else the first executable of
// that name on PATH; empty when there is none.
std::string find_program(const std::string& program);

struct ProcessResult {
  enum class End { Exited, Signalled, TimedOut } end = End::Exited;
  int code = 0;  // exit status, or the signal number
};

struct ProcessSpec {
  std::vector<std::string> argv;                         // argv[0] is the full path
  std::string directory;                                 // working folder
  std::string log;                                       // stdout and stderr go here
  std::vector<std::pair<std::string, std::string>> env;  // set on top of ours
  std::chrono::milliseconds limit{60000};
};

// Starts the program and waits for it, at most `limit`; throws Error when it cannot start.
ProcessResult run_process(const ProcessSpec& spec);

// The last `count` non-empty lines of a text file (empty when it cannot be read).
std::string last_lines(const std::string& file, int count);

}  // namespace psens::fem
