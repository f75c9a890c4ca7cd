/*
 * Packet checks and date conversions that work on their arguments alone, taking the byte order as
 * a parameter and handing results back through the caller's places.
 */
#include "emulator/entry_calls.h"

#include "emulator/disk.h"

namespace emulator {

int32_t UnframePacket(const void* data, int32_t length, pvrusb::ByteOrder order, uint32_t& command,
                      const uint8_t*& commandData, int32_t& commandLength) {
  if (data == nullptr || length < pvrusb::kPacketHeaderSize) return 0;
  const auto* p = static_cast<const uint8_t*>(data);
  const int32_t declared = Load16(p, order);
  // A smaller length would make commandLength negative, and a larger one would run the check past
  // the buffer.
  if (declared < pvrusb::kPacketHeaderSize || declared > length) return 0;
  // The check value covers everything after itself: with 12 declared, the 8 bytes from offset 4.
  if (Crc16(p + 4, static_cast<size_t>(declared - 4)) != Load16(p + 2, order)) return 0;
  command = Load32(p + 4, order);
  // This points into the caller's packet, so it lasts only as long as that buffer.
  commandData = p + pvrusb::kPacketHeaderSize;
  commandLength = declared - pvrusb::kPacketHeaderSize;
  return declared;
}

int32_t ExtractMjd(int32_t mjd, uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* weekday) {
  int y = 0, m = 0, d = 0, w = 0;
  DateFromMjd(mjd, y, m, d, w);
  if (year != nullptr) *year = static_cast<uint16_t>(y);
  if (month != nullptr) *month = static_cast<uint8_t>(m);
  if (day != nullptr) *day = static_cast<uint8_t>(d);
  if (weekday != nullptr) *weekday = static_cast<uint8_t>(w);
  return 1;
}

int32_t MakeMjd(int32_t year, int32_t month, int32_t day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
  return MjdFromDate(year, month, day);
}

}  // namespace emulator
