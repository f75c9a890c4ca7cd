#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace common {
namespace {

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

TEST(AppendUtf8, OneToFourBytes) {
  struct Case { char32_t c; std::string want; } cases[] = {
      {U'A', "A"}, {0xE9, "\xC3\xA9"}, {0x20AC, "\xE2\x82\xAC"}, {0x1F4FA, "\xF0\x9F\x93\xBA"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    AppendUtf8(c.c, out);
    EXPECT_EQ(out, "x" + c.want) << static_cast<uint32_t>(c.c);
    size_t at = 1;
    char32_t back = 0;
    EXPECT_TRUE(NextUtf8(out, at, back));
    EXPECT_EQ(back, c.c);
  }
}

}  // namespace
}  // namespace common
