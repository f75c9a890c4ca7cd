/*
 * Starts a program with posix_spawnp, reads its output through a pipe and collects its exit
 * status. Wait, Stop and Running all go through Impl::Reap, which keeps the status once waitpid
 * has delivered it. ReadLine collects bytes in pending and cuts lines from them. The destructor
 * stops the child before it closes the pipe.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>

#include "platform/testing/child_process.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace platform::testing {

struct ChildProcess::Impl {
  pid_t pid = -1;
  int out = -1;  // read end of the child's standard output, or -1
  // Bytes read but not yet returned: possibly several lines, or part of one.
  std::string pending;
  bool outputEnded = false;
  std::optional<int> status;

  // Gives the exit status, or nothing while the child runs; block waits for the end. A child can
  // be collected only once and its pid may then be reused, so later calls answer from status. A
  // child killed by SIGTERM (15) reports 143.
  std::optional<int> Reap(bool block) {
    if (status) return status;
    int raw = 0;
    const pid_t r = waitpid(pid, &raw, block ? 0 : WNOHANG);
    if (r == pid) {
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    return status;
  }
};

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& environment,
                           bool captureStdout)
    : impl_(std::make_unique<Impl>()) {
  if (argv.empty()) throw std::runtime_error("ChildProcess: no program");
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // The map holds one value per name, so an entry given here replaces the inherited one.
  for (const auto& [name, value] : environment) env[name] = value;
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken only once envStrings is complete, since a growing vector moves its strings
  // and would leave them dangling.
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args(argv);
  std::vector<char*> argp;
  for (auto& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);

  int fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (captureStdout) {
    // O_CLOEXEC closes both pipe ends in the started program; the copy that dup2 makes as
    // descriptor 1 stays open.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("ChildProcess: pipe failed");
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  }
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must go, or read would never report the end of the output.
  if (captureStdout) close(fds[1]);
  // posix_spawnp returns the error number itself, which is why strerror gets rc and not errno.
  if (rc != 0) {
    if (captureStdout) close(fds[0]);
    throw std::runtime_error("ChildProcess: cannot start " + argv[0] + ": " + strerror(rc));
  }
  impl_->pid = pid;
  impl_->out = captureStdout ? fds[0] : -1;
}

ChildProcess::~ChildProcess() {
  // Stopped first, so that the child does not write into a pipe without a reader while it ends.
  Stop(2000);
  if (impl_->out >= 0) close(impl_->out);
}

std::optional<std::string> ChildProcess::ReadLine(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Buffered lines are served before the clock is looked at, so even a timeout of 0 returns one
    // that is already here.
    const size_t nl = impl_->pending.find('\n');
    if (nl != std::string::npos) {
      std::string line = impl_->pending.substr(0, nl);
      impl_->pending.erase(0, nl + 1);
      return line;
    }
    if (impl_->out < 0 || impl_->outputEnded) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{impl_->out, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    char buf[4096];
    const ssize_t n = read(impl_->out, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The next pass still looks through pending, then returns nothing.
      impl_->outputEnded = true;
      continue;
    }
    impl_->pending.append(buf, static_cast<size_t>(n));
  }
}

std::optional<int> ChildProcess::Wait(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Checked before the deadline, so a timeout of 0 still asks once.
    if (auto s = impl_->Reap(false)) return s;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int ChildProcess::Stop(int graceMs) {
  if (impl_->pid <= 0) return -1;
  if (!impl_->Reap(false)) {
    kill(impl_->pid, SIGTERM);
    if (!Wait(graceMs)) {
      kill(impl_->pid, SIGKILL);
      // SIGKILL cannot be caught or ignored, so this wait without a time limit comes to an end.
      impl_->Reap(true);
    }
  }
  return impl_->status.value_or(-1);
}

bool ChildProcess::Running() { return !impl_->Reap(false).has_value(); }

}  // namespace platform::testing
