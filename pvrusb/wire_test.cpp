// The table-driven check value against a plain bit-by-bit computation of the same CRC.
#include "pvrusb/wire.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pvrusb {
namespace {

uint16_t BitwiseCrc16(const uint8_t* data, size_t count) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < count; ++i) {
    for (int bit = 7; bit >= 0; --bit) {
      const bool top = ((crc >> 15) & 1) != ((data[i] >> bit) & 1);
      crc = static_cast<uint16_t>(crc << 1);
      if (top) crc ^= 0x1021;
    }
  }
  return crc;
}

uint16_t Crc(const std::string& s) { return Crc16(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

TEST(Crc16, KnownVectors) {
  struct Case {
    std::string text;
    uint16_t crc;
  };
  const Case cases[] = {
      {"", 0xFFFF},
      {"A", 0xB915},
      {"123456789", 0x29B1},
      {std::string(1, '\0'), 0xE1F0},
      {std::string(256, 'A'), 0xEA0B},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Crc(c.text), c.crc) << "length " << c.text.size();
    EXPECT_EQ(BitwiseCrc16(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()), c.crc)
        << "length " << c.text.size();
  }
}

TEST(Crc16, EqualsBitwiseOnRandomBuffersOfEveryTailLength) {
  std::mt19937 random(20261215);
  std::vector<uint8_t> buffer(65032 + 17);
  for (uint8_t& b : buffer) b = static_cast<uint8_t>(random());
  // Lengths around the eight-byte groups, and whole packets at odd start addresses.
  for (size_t length = 0; length <= 40; ++length) {
    for (size_t start = 0; start < 9; ++start) {
      ASSERT_EQ(Crc16(buffer.data() + start, length), BitwiseCrc16(buffer.data() + start, length))
          << "start " << start << " length " << length;
    }
  }
  for (size_t length : {size_t{1023}, size_t{4096}, size_t{65028}, size_t{65032}}) {
    for (size_t start : {size_t{0}, size_t{3}, size_t{17}}) {
      ASSERT_EQ(Crc16(buffer.data() + start, length), BitwiseCrc16(buffer.data() + start, length))
          << "start " << start << " length " << length;
    }
  }
}

TEST(Crc16, ChangesWithAnySingleBitFlip) {
  std::vector<uint8_t> buffer(100);
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 7);
  const uint16_t clean = Crc16(buffer.data(), buffer.size());
  for (size_t i = 0; i < buffer.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      buffer[i] ^= static_cast<uint8_t>(1 << bit);
      EXPECT_NE(Crc16(buffer.data(), buffer.size()), clean) << "byte " << i << " bit " << bit;
      buffer[i] ^= static_cast<uint8_t>(1 << bit);
    }
  }
}

TEST(MakePacket, LengthCommandDataAndCheckValue) {
  const uint8_t data[] = {1, 2, 3};
  const std::vector<uint8_t> packet = MakePacket(0x100A, data, sizeof data);
  ASSERT_EQ(packet.size(), 11u);
  EXPECT_EQ(Load16(&packet[0]), 11);
  EXPECT_EQ(Load32(&packet[4]), 0x100Au);
  EXPECT_EQ(packet[8], 1);
  EXPECT_EQ(packet[10], 3);
  EXPECT_EQ(Load16(&packet[2]), BitwiseCrc16(&packet[4], 7));
}

}  // namespace
}  // namespace pvrusb
