/*
 * Maps bytes to characters and back through one table for 0x80-0x9F, the other bytes being their
 * own character, and raises letters to capitals by fixed distances between byte values.
 */
#include "common/windows1252.h"

#include <array>

namespace common {
namespace {

// The characters of 0x80-0x9F; 0 marks the bytes the code page leaves undefined.
constexpr std::array<char32_t, 32> kHighCharacters{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

}  // namespace

char32_t Windows1252Character(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kHighCharacters[byte - 0x80] : byte;
}

int Windows1252Byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  if (c == 0) return -1;
  // The position in the table is the byte's distance from 0x80. A C1 control such as 0x81 is not
  // in the table and ends at -1.
  for (size_t k = 0; k < kHighCharacters.size(); ++k) {
    if (kHighCharacters[k] == c) return static_cast<int>(0x80 + k);
  }
  return -1;
}

char Windows1252UpperChar(char c) {
  // A plain char may be signed, and 0xE9 would then be negative and miss the ranges.
  const auto u = static_cast<unsigned char>(c);
  if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) return static_cast<char>(u - 0x20);
  // Subtracting 0x20 here would give 0xDF, the sharp s.
  if (u == 0xFF) return static_cast<char>(0x9F);
  if (u == 0x9A || u == 0x9C || u == 0x9E) return static_cast<char>(u - 0x10);
  return c;
}

std::string Windows1252Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = Windows1252UpperChar(c);
  return upper;
}

}  // namespace common
