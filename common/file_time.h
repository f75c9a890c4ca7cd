// Packed file time, the stamp both a PC folder's search and the receiver's disk use.
#pragma once

#include <cstdint>

#include "common/calendar.h"

namespace common {

// Date in the high word ((year-1980)<<9 | month<<5 | day), time in the low word
// (hour<<11 | minute<<5 | second/2). Years outside 1980-2107 give 0.
uint32_t PackFileTime(const LocalDateTime& t);
LocalDateTime UnpackFileTime(uint32_t packed);

}  // namespace common
