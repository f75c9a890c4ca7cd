// Test support: this process's environment and local time, for tests that set up a loaded
// library through its environment variables and check file stamps.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace platform::testing {

// Sets one variable of this process's environment; nothing (std::nullopt) removes it.
void SetEnvironment(const std::string& name, const std::optional<std::string>& value);
// The local calendar time of a moment.
std::tm LocalTime(std::time_t t);

}  // namespace platform::testing
