#include "platform/ansi_text.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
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

}  // namespace
}  // namespace platform
