/*
 * Packs a date and time into 32 bits and unpacks it by the same shifts, losing the odd second on
 * the way.
 */
#include "common/file_time.h"

namespace common {

uint32_t PackFileTime(const LocalDateTime& t) {
  if (t.year < 1980 || t.year > 2107) return 0;
  // Only the year is checked; another field beyond its range would spill into its neighbour's
  // bits.
  const uint32_t date = static_cast<uint32_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
  const uint32_t time = static_cast<uint32_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
  return (date << 16) | time;
}

// A stamp of 0 comes out as month 0, day 0, which IsValid refuses.
LocalDateTime UnpackFileTime(uint32_t packed) {
  LocalDateTime t;
  const uint32_t date = packed >> 16;
  const uint32_t time = packed & 0xFFFF;
  t.year = static_cast<int>(1980 + (date >> 9));
  t.month = static_cast<int>((date >> 5) & 15);
  t.day = static_cast<int>(date & 31);
  t.hour = static_cast<int>(time >> 11);
  t.minute = static_cast<int>((time >> 5) & 63);
  t.second = static_cast<int>((time & 31) * 2);
  return t;
}

}  // namespace common
