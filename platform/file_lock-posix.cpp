#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_lock.h"

namespace platform {
namespace {

class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override { close(fd_); }  // closing the file releases the lock
  PosixFileLock(const PosixFileLock&) = delete;
  PosixFileLock& operator=(const PosixFileLock&) = delete;

  void Describe(const std::string& text) override {
    if (ftruncate(fd_, 0) != 0) return;
    // Only a hint for the one that waits: a short write costs nothing but the hint.
    [[maybe_unused]] const ssize_t written = pwrite(fd_, text.data(), text.size(), 0);
  }

 private:
  int fd_;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[512];
  for (off_t at = 0; text.size() < 4096;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  return text;
}

}  // namespace

LockResult TryLockFile(const std::string& path, std::unique_ptr<FileLock>& lock, std::string& holder,
                       std::string& error) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return LockResult::kFailed;
  }
  // flock locks belong to the open file, so a second open in the same process is refused too.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int cause = errno;
    if (cause == EWOULDBLOCK) {
      holder = ReadAll(fd);
      close(fd);
      return LockResult::kBusy;
    }
    close(fd);
    error = "cannot lock " + path + ": " + std::strerror(cause);
    return LockResult::kFailed;
  }
  lock = std::make_unique<PosixFileLock>(fd);
  return LockResult::kTaken;
}

long CurrentProcessId() { return static_cast<long>(getpid()); }

}  // namespace platform
