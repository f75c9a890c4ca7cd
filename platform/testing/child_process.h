// Test support: another program started as a child process, with its standard output readable
// line by line, stopped (SIGTERM, then SIGKILL) when the object goes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::testing {

class ChildProcess {
 public:
  // Starts argv[0] (searched in PATH when it has no slash) with the given arguments; the
  // environment is this process's one with `environment` entries set on top. Throws
  // std::runtime_error when the program cannot be started.
  explicit ChildProcess(const std::vector<std::string>& argv,
                        const std::vector<std::pair<std::string, std::string>>& environment = {},
                        bool captureStdout = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // One line of standard output without its line end, or nothing when the program ended its
  // output or none came within the time (only with captureStdout).
  std::optional<std::string> ReadLine(int timeoutMs);
  // Waits for the program to end; its exit status (128 + signal when killed), or nothing when
  // it still runs after the time.
  std::optional<int> Wait(int timeoutMs);
  // Asks the program to end (SIGTERM), kills it if it is still there after the time, and
  // returns its exit status.
  int Stop(int graceMs = 2000);
  bool Running();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::testing
