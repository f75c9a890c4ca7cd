/*
 * Answers questions about the running process with Linux and POSIX calls. The functions share no
 * state and keep nothing, so each call asks the system afresh. Where an answer may outgrow its
 * buffer, the call is repeated with one twice as large; a lookup that fails comes back empty.
 */
#include <errno.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/process.h"

namespace platform {

std::string ProgramPath() {
  std::vector<char> buf(PATH_MAX + 1);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::string();
    // readlink cuts a long target off without an error and adds no terminating zero, so only a
    // count below the buffer size proves that the whole path arrived.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string CurrentDirectory() {
  std::vector<char> buf(PATH_MAX + 1);
  for (;;) {
    if (getcwd(buf.data(), buf.size()) != nullptr) {
      std::string dir(buf.data());
      while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
      return dir;
    }
    if (errno != ERANGE) return std::string();
    buf.resize(buf.size() * 2);
  }
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const char* value = getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool ErrorStreamIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void SetStandardOutputBinary() {}

bool UsesXdgFolders() { return true; }

std::string UserHomeFolder() {
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // Doubling ends at 1048576 bytes: if that size still gives ERANGE, found stays null and the
  // result is empty.
  while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr) return {};
  return found->pw_dir;
}

}  // namespace platform
