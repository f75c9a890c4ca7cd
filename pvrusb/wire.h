// Packet framing shared by the emulated library and the component's tests: the byte
// order of multi-byte fields (big-endian, or little-endian, see ByteOrder), the check value
// (CRC-16/CCITT, polynomial 0x1021, start value 0xFFFF, over the bytes after the check
// field) and whole packets built from a command code and data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pvrusb/packet.h"

namespace pvrusb {

// Table k holds the check-value change of byte b followed by k zero bytes, so sixteen bytes
// fold into the value with sixteen independent look-ups instead of 128 shift steps.
inline constexpr int kCrcSlices = 16;

constexpr std::array<std::array<uint16_t, 256>, kCrcSlices> MakeCrcTables() {
  std::array<std::array<uint16_t, 256>, kCrcSlices> t{};
  for (unsigned b = 0; b < 256; ++b) {
    auto crc = static_cast<uint16_t>(b << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    t[0][b] = crc;
  }
  for (int k = 1; k < kCrcSlices; ++k) {
    for (unsigned b = 0; b < 256; ++b) {
      const uint16_t prev = t[k - 1][b];
      t[k][b] = static_cast<uint16_t>((prev << 8) ^ t[0][prev >> 8]);
    }
  }
  return t;
}

inline constexpr std::array<std::array<uint16_t, 256>, kCrcSlices> kCrcTables = MakeCrcTables();

inline uint16_t Crc16(const uint8_t* data, size_t count) {
  const auto& t = kCrcTables;
  uint16_t crc = 0xFFFF;
  size_t i = 0;
  // The register is folded into the first two bytes of each group.
  static_assert(kCrcSlices == 16, "the group below is written out for sixteen tables");
  for (; i + kCrcSlices <= count; i += kCrcSlices) {
    const uint8_t* p = data + i;
    crc = static_cast<uint16_t>(t[15][p[0] ^ (crc >> 8)] ^ t[14][p[1] ^ (crc & 0xFF)] ^ t[13][p[2]] ^ t[12][p[3]] ^
                                t[11][p[4]] ^ t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^
                                t[5][p[10]] ^ t[4][p[11]] ^ t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]]);
  }
  for (; i < count; ++i) crc = static_cast<uint16_t>((crc << 8) ^ t[0][(crc >> 8) ^ data[i]]);
  return crc;
}

inline uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t Load24(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
}
inline uint32_t Load32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
inline uint64_t Load64(const uint8_t* p) { return (static_cast<uint64_t>(Load32(p)) << 32) | Load32(p + 4); }

inline void Store16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void Store24(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 16);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v);
}
inline void Store32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
inline void Store64(uint8_t* p, uint64_t v) {
  Store32(p, static_cast<uint32_t>(v >> 32));
  Store32(p + 4, static_cast<uint32_t>(v));
}

// The packet byte order: big-endian unless the receiver is set to little-endian (a receiver
// family of its own; the component must use the library's Get/Put functions for every field).
enum class ByteOrder { Big, Little };

inline uint16_t Load16(const uint8_t* p, ByteOrder o) {
  return o == ByteOrder::Big ? Load16(p) : static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Load24(const uint8_t* p, ByteOrder o) {
  return o == ByteOrder::Big ? Load24(p) : (p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16));
}
inline uint32_t Load32(const uint8_t* p, ByteOrder o) {
  if (o == ByteOrder::Big) return Load32(p);
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
// A 64-bit field is its high 32 bits followed by its low 32 bits, each in the packet order.
inline uint64_t Load64(const uint8_t* p, ByteOrder o) {
  return (static_cast<uint64_t>(Load32(p, o)) << 32) | Load32(p + 4, o);
}
inline void Store16(uint8_t* p, uint16_t v, ByteOrder o) {
  if (o == ByteOrder::Big) return Store16(p, v);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Store24(uint8_t* p, uint32_t v, ByteOrder o) {
  if (o == ByteOrder::Big) return Store24(p, v);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
}
inline void Store32(uint8_t* p, uint32_t v, ByteOrder o) {
  if (o == ByteOrder::Big) return Store32(p, v);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void Store64(uint8_t* p, uint64_t v, ByteOrder o) {
  Store32(p, static_cast<uint32_t>(v >> 32), o);
  Store32(p + 4, static_cast<uint32_t>(v), o);
}

// Fills in the header of a packet whose data already follows the header: length, command
// code and the check value over everything after the check field.
inline void FinishPacket(uint8_t* packet, size_t size, uint32_t command, ByteOrder o = ByteOrder::Big) {
  Store16(&packet[0], static_cast<uint16_t>(size), o);
  Store32(&packet[4], command, o);
  Store16(&packet[2], Crc16(&packet[4], size - 4), o);
}

// A whole packet: length, check value, command code, data.
inline std::vector<uint8_t> MakePacket(uint32_t command, const uint8_t* data, size_t length,
                                       ByteOrder o = ByteOrder::Big) {
  std::vector<uint8_t> packet(kPacketHeaderSize + length);
  if (length > 0) std::memcpy(&packet[kPacketHeaderSize], data, length);
  FinishPacket(packet.data(), packet.size(), command, o);
  return packet;
}

}  // namespace pvrusb
