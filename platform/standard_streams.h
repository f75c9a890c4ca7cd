// The standard streams of a process are not guaranteed: a scheduler or a shell (`>&-`) may
// start a program with descriptor 0, 1 or 2 closed. The first file the program opens would
// then take that number, and whatever it prints would land in that file. Call
// OpenClosedStandardStreams() first thing in main, before any file is opened.
#pragma once

namespace platform {

// Which of the three standard streams were closed when the process started.
struct ClosedStandardStreams {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Opens the null device on every standard stream that is closed, so it takes the stream's
// number and no file of the program can, and says which ones were closed (a program whose
// result goes to standard output tells its user when that stream was closed).
ClosedStandardStreams OpenClosedStandardStreams();

}  // namespace platform
