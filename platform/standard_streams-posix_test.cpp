#include "platform/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <initializer_list>

namespace platform {
namespace {

// Each case runs in a child process (a death test), as it closes this process's streams.
// Exit codes: 0 all held; 10 + n the n-th check failed.
void CloseAndCheck(std::initializer_list<int> toClose, bool input, bool output, bool error) {
  for (int descriptor : toClose) close(descriptor);
  const ClosedStandardStreams closed = OpenClosedStandardStreams();
  if (closed.input != input || closed.output != output || closed.error != error) _Exit(11);
  for (int descriptor : {0, 1, 2}) {
    if (fcntl(descriptor, F_GETFD) == -1) _Exit(12);  // every standard stream is open again
    if (fcntl(descriptor, F_GETFD) & FD_CLOEXEC) _Exit(13);  // and passed on to children
  }
  // The first file the program opens gets a number above the standard streams.
  const int file = open("/dev/null", O_RDONLY);
  if (file <= 2) _Exit(14);
  // What goes to a stream that was closed goes nowhere, and the write succeeds.
  if (output && write(1, "guide", 5) != 5) _Exit(15);
  _Exit(0);
}

TEST(StandardStreamsDeathTest, ClosedStreamsGetTheNullDeviceAndTheirNumbers) {
  EXPECT_EXIT(CloseAndCheck({1}, false, true, false), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(CloseAndCheck({0, 2}, true, false, true), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(CloseAndCheck({0, 1, 2}, true, true, true), ::testing::ExitedWithCode(0), "");
  // Only stream 0 closed while 1 and 2 are open: the null device must still land on 0.
  EXPECT_EXIT(CloseAndCheck({0}, true, false, false), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(CloseAndCheck({2}, false, false, true), ::testing::ExitedWithCode(0), "");
}

TEST(StandardStreams, OpenStreamsAreLeftAsTheyAre) {
  const ClosedStandardStreams closed = OpenClosedStandardStreams();
  EXPECT_FALSE(closed.input || closed.output || closed.error);
}

}  // namespace
}  // namespace platform
