// A stop request from outside: Ctrl+C, a termination request or the terminal closing (SIGINT,
// SIGTERM, SIGHUP on Linux; Ctrl+C, Ctrl+Break and the console window closing on Windows).
// The run polls Raised() where it would honour the user's Exit, and then ends in order.
// While the object lives, a closed pipe is no signal on Linux (SIGPIPE is ignored): the write
// into it fails with EPIPE, and the program treats that failed write as it decides.
#pragma once

#include <memory>

namespace platform {

class StopSignal {
 public:
  virtual ~StopSignal() = default;
  // True once a stop has been asked for since the object was made.
  virtual bool Raised() const = 0;
};

// Catches the stop requests for the life of the returned object and gives the previous
// handling back when it goes. The first request only sets the flag; a second one ends the
// process the ordinary way, so a run stuck in a request can still be stopped. One object at a
// time: making a second while one lives throws std::logic_error.
std::unique_ptr<StopSignal> InstallStopSignal();

}  // namespace platform
