// The trace file: one line per packet, direction, command code and data length.
#include <cstdio>

#include "emulator/receiver.h"

namespace emulator {

void Receiver::Trace(const char* direction, uint32_t command, size_t length) {
  if (!trace_.is_open()) return;
  char line[64];
  std::snprintf(line, sizeof line, "%s 0x%04x %zu\n", direction, static_cast<unsigned>(command), length);
  trace_ << line;
  trace_.flush();
}

}  // namespace emulator
