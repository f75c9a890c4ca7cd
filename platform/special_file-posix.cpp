/*
 * Writes a string into an existing FIFO, device or Unix socket. WriteIntoSpecialFile gets a
 * descriptor from one of two openers, hands it to WriteAll and closes it. The helpers report
 * failure by filling the caller's Status, which stays a success when nothing goes wrong.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/special_file.h"

namespace platform {
namespace {

// Reads errno, so it must run before close or any other call that can overwrite it.
Status Cause(const std::string& what, const std::string& path) {
  return Status::FromError(what, path, std::error_code(errno, std::generic_category()));
}

// A reader that goes away must cost an error, not the process: SIGPIPE is ignored while
// writing and put back afterwards.
class NoBrokenPipeSignal {
 public:
  NoBrokenPipeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    // The setting holds for the whole process, so other threads also see SIGPIPE ignored while the
    // guard lives.
    sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~NoBrokenPipeSignal() { sigaction(SIGPIPE, &saved_, nullptr); }
  NoBrokenPipeSignal(const NoBrokenPipeSignal&) = delete;
  NoBrokenPipeSignal& operator=(const NoBrokenPipeSignal&) = delete;

 private:
  struct sigaction saved_ {};
};

bool WriteAll(int fd, const std::string& path, const std::string& content, Status& error) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    // A signal arrived before any byte was written, so the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = Cause("cannot write to", path);
      return false;
    }
    // A write may take only part of what is offered; done marks where the next one starts.
    done += static_cast<size_t>(n);
  }
  return true;
}

int OpenSocket(const std::string& path, Status& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating zero must fit too: with the 108 bytes Linux gives sun_path, 107 is the longest
  // name accepted.
  if (path.size() >= sizeof address.sun_path) {
    error = Status::Failure(Status::Code::kFailed, "cannot connect to", path, "the name is longer than a socket name may be");
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = Cause("cannot make a socket for", path);
    return -1;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = Cause("cannot connect to", path);
    close(fd);
    return -1;
  }
  return fd;
}

// A FIFO without a reader would block for ever: opened without waiting, it fails at once.
int OpenExisting(const std::string& path, Status& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = errno == ENXIO ? Status::Failure(Status::Code::kFailed, "cannot write to", path, "no process is reading it")
                          : Cause("cannot open", path);
    return -1;
  }
  // Only the open had to be non-blocking. Without this, a full pipe would make write fail with
  // EAGAIN, which WriteAll reports as an error, instead of waiting for the reader.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

Status WriteIntoSpecialFile(const std::string& path, bool socket, const std::string& content) {
  NoBrokenPipeSignal guard;
  Status error;
  const int fd = socket ? OpenSocket(path, error) : OpenExisting(path, error);
  if (fd < 0) return error;
  const bool ok = WriteAll(fd, path, content, error);
  if (socket && ok) shutdown(fd, SHUT_WR);
  // A failing close is reported only after a complete write; otherwise error already holds the
  // earlier cause.
  if (close(fd) != 0 && ok) return Cause("cannot write to", path);
  return error;
}

}  // namespace platform
