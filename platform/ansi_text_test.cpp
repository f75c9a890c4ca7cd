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

// One character at a time; a sequence that is not well-formed is refused and leaves the
// position where it was, so a caller can replace one byte and go on.
TEST(NextUtf8, ReadsWellFormedSequencesAndRefusesTheRest) {
  struct Case {
    std::string text;
    bool ok;
    char32_t c;
    size_t after;
  } cases[] = {
      {"A", true, U'A', 1},
      {"\xC3\xA9", true, 0xE9, 2},                // é
      {"\xE2\x80\x98x", true, 0x2018, 3},        // ‘ then more text
      {"\xF0\x9F\x93\xBA", true, 0x1F4FA, 4},   // a four-byte character
      {"\xF4\x8F\xBF\xBF", true, 0x10FFFF, 4},  // the last code point
      {"\xC3", false, 0, 0},                     // cut short at the end
      {"\xC3(", false, 0, 0},                    // no continuation byte
      {"\x80", false, 0, 0},                     // a stray continuation byte
      {"\xC0\xAF", false, 0, 0},                // overlong "/"
      {"\xE0\x80\xAF", false, 0, 0},           // overlong, three bytes
      {"\xED\xA0\x80", false, 0, 0},           // a surrogate
      {"\xF4\x90\x80\x80", false, 0, 0},      // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", false, 0, 0}, // five-byte form
      {"\xE9", false, 0, 0},                     // Windows-1252 é is no UTF-8
  };
  for (const auto& c : cases) {
    size_t at = 0;
    char32_t got = 0;
    EXPECT_EQ(NextUtf8(c.text, at, got), c.ok) << c.text;
    EXPECT_EQ(at, c.after) << c.text;
    if (c.ok) {
      EXPECT_EQ(got, c.c) << c.text;
    }
  }
}

}  // namespace
}  // namespace platform
