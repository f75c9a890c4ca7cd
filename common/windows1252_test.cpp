#include "common/windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace common {
namespace {

TEST(Windows1252Upper, MapsAsciiAndWindows1252SmallLettersToCapitals) {
  struct Case { std::string in, want; } cases[] = {
      {"abcxyz", "ABCXYZ"},
      {"abc.Rec", "ABC.REC"},
      {"\xE0\xE9\xFE", "\xC0\xC9\xDE"},        // à é þ
      {"\xF7", "\xF7"},                        // division sign has no capital
      {"\xFF", "\x9F"},                        // ÿ to Ÿ
      {"\x9A\x9C\x9E", "\x8A\x8C\x8E"},        // š œ ž
      {"\xDF\xB5\xC0", "\xDF\xB5\xC0"},        // ß, µ and capitals stay
      {"caf\xE9 \xFF \x9A", "CAF\xC9 \x9F \x8A"},
      {"1<h4>", "1<H4>"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Windows1252Upper(c.in), c.want) << c.in;
}

TEST(Windows1252Upper, EveryByteMapsAsItsCharacterDoes) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    EXPECT_EQ(Windows1252Upper(std::string(1, c)), std::string(1, Windows1252UpperChar(c))) << b;
    // Upper case is settled after one step.
    EXPECT_EQ(Windows1252UpperChar(Windows1252UpperChar(c)), Windows1252UpperChar(c)) << b;
  }
}

// The bytes 0x80-0x9F carry the characters of the code page; the five it leaves undefined
// have none, and every character comes back as its byte.
TEST(Windows1252Character, HighBytesAndTheirWayBack) {
  struct Case { unsigned char byte; char32_t c; } cases[] = {
      {0x80, 0x20AC}, {0x81, 0}, {0x8A, 0x0160}, {0x8D, 0}, {0x8F, 0}, {0x90, 0},
      {0x91, 0x2018}, {0x99, 0x2122}, {0x9D, 0}, {0x9F, 0x0178}, {0x41, U'A'}, {0xE9, 0xE9},
  };
  for (const auto& c : cases) EXPECT_EQ(Windows1252Character(c.byte), c.c) << int{c.byte};
  for (int b = 1; b < 256; ++b) {
    const char32_t c = Windows1252Character(static_cast<unsigned char>(b));
    if (c != 0) {
      EXPECT_EQ(Windows1252Byte(c), b) << b;
    }
  }
  EXPECT_EQ(Windows1252Byte(0x81), -1);    // a C1 control is no character of the code page
  EXPECT_EQ(Windows1252Byte(0x0100), -1);
  EXPECT_EQ(Windows1252Byte(0xFFFD), -1);
}

}  // namespace
}  // namespace common
