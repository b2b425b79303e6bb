#include "host/core/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "host/core/host.hpp"

namespace psens::host {

void check_file_name(const std::string& name, const std::string& what) {
  if (name.find('\0') != std::string::npos) fail(what + ": the file name holds a NUL character.");
}

namespace {

[[noreturn]] void cannot_write(const std::string& path, int error) {
  fail("cannot write '" + path + "': " + (error != 0 ? std::strerror(error) : "write error") + ".");
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  check_file_name(path_, "cannot write");
  const std::size_t slash = path_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  // O_EXCL under a fresh name: an existing file or symlink of that name is never opened.
  std::random_device seed;
  std::minstd_rand pick(seed());
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp_ = folder + "." + base + "." + std::to_string(pick()) + ".tmp";
    fd = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) cannot_write(path_, errno);
  f_ = fdopen(fd, "wb");
  if (f_ == nullptr) {
    const int error = errno;
    close(fd);
    unlink(temp_.c_str());
    cannot_write(path_, error);
  }
}

OutputFile::~OutputFile() {
  if (f_ != nullptr) {
    std::fclose(f_);
    unlink(temp_.c_str());
  }
}

void OutputFile::write(const void* data, std::size_t n) {
  if (error_ == 0 && std::fwrite(data, 1, n, f_) != n) error_ = errno != 0 ? errno : EIO;
}

void OutputFile::commit() {
  errno = 0;
  if (std::fflush(f_) != 0 && error_ == 0) error_ = errno;
  if (std::ferror(f_) != 0 && error_ == 0) error_ = EIO;
  const int closed = std::fclose(f_);
  f_ = nullptr;
  if (closed != 0 && error_ == 0) error_ = errno;
  if (error_ == 0 && std::rename(temp_.c_str(), path_.c_str()) != 0) error_ = errno;
  if (error_ != 0) {
    unlink(temp_.c_str());
    cannot_write(path_, error_);
  }
}

}  // namespace psens::host
