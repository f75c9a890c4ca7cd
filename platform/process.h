// Facts about the running process: where its program file lies, the working directory it was
// started in, and its environment. The grabber derives its settings, log and temporary file
// names from these, so tests can hand in made-up values instead.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Full path of the running program file (on Linux read from /proc/self/exe).
// Empty when the system cannot tell.
std::string ProgramPath();

// The current working directory, without a trailing separator (except for the root "/").
std::string CurrentDirectory();

// The value of an environment variable; nothing when it is not set.
std::optional<std::string> EnvironmentVariable(const std::string& name);

}  // namespace platform
