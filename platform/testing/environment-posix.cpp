/*
 * Changes this process's environment through setenv and unsetenv and converts times with
 * localtime_r, which fills the caller's own struct.
 */
#include "platform/testing/environment.h"

#include <stdlib.h>
#include <time.h>

namespace platform::testing {

void SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    // The 1 makes setenv replace an existing value.
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

std::tm LocalTime(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

}  // namespace platform::testing
