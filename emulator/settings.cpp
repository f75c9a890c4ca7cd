// The emulated receiver's settings, read from the environment at each InitDevice.
#include "emulator/settings.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

namespace emulator {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

}  // namespace

// An unset variable and an empty one look the same here, and both leave the default in place.
Settings ReadSettings() {
  Settings s;
  s.disk = Env("PVRSIM_DISK");
  s.trace = Env("PVRSIM_TRACE");
  const std::string part = Env("PVRSIM_LIST_PART");
  if (!part.empty()) {
    const unsigned long n = std::strtoul(part.c_str(), nullptr, 10);
    // Zero, which strtoul also gives for text that is no number, keeps the default. A larger count
    // is cut to what one packet can hold.
    if (n >= 1) s.listPartEntries = std::min<size_t>(n, kMaxListEntries);
  }
  std::stringstream faults(Env("PVRSIM_FAULTS"));
  std::string item;
  // For "crc=3,drop=5" the two passes set crcEvery to 3 and dropEvery to 5. Items without "=" and
  // unknown keys are skipped.
  while (std::getline(faults, item, ',')) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = item.substr(0, eq);
    const uint64_t value = std::strtoull(item.c_str() + eq + 1, nullptr, 10);
    if (key == "crc") s.crcEvery = value;
    if (key == "drop") s.dropEvery = value;
    if (key == "unplug-after") s.unplugAfter = value;
    // Zero leaves unplugAt unset, whereas "unplug-after=0" does set its limit.
    if (key == "unplug-at" && value > 0) s.unplugAt = value;
    if (key == "data-ms") s.dataDelayMs = value;
  }
  if (Env("PVRSIM_BYTEORDER") == "little") s.order = ByteOrder::Little;
  return s;
}

}  // namespace emulator
