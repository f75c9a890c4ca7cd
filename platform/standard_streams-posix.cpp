#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/standard_streams.h"

namespace platform {
namespace {

// Opens /dev/null on the descriptor when it is closed; true when it was closed.
bool FillWhenClosed(int descriptor, int mode) {
  if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) return false;
  const int opened = open("/dev/null", mode | O_CLOEXEC);
  if (opened < 0) return true;  // nothing to put there; the stream stays closed
  if (opened != descriptor) {
    // A lower standard descriptor was open and this one is not the lowest free number:
    // place the null device on it explicitly (dup2 clears close-on-exec, as a standard
    // stream must not have it).
    dup2(opened, descriptor);
    close(opened);
  } else {
    fcntl(descriptor, F_SETFD, 0);
  }
  return true;
}

}  // namespace

ClosedStandardStreams OpenClosedStandardStreams() {
  ClosedStandardStreams closed;
  // In order, so each open takes the lowest free number, which is the closed stream's.
  closed.input = FillWhenClosed(0, O_RDONLY);
  closed.output = FillWhenClosed(1, O_WRONLY);
  closed.error = FillWhenClosed(2, O_WRONLY);
  return closed;
}

}  // namespace platform
