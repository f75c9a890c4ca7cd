#include "common/wildcard.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(WildcardMatch, Table) {
  struct Case { const char* text; const char* mask; bool want; } cases[] = {
      {"abc", "ab?", true},   // "?" also accepts the end of the text
      {"ab", "ab?", true},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"c", "*c", true},
      {"bab", "*b", true},    // "*" goes back when a later part fails
      {"Aflevering 11", "*1", true},
      {"", "", true},
      {"x", "", false},
      {"", "*", true},
      {"anything", "*", true},
      {"Test", "T*t", true},
      {"Test", "t*", false},  // case-sensitive
      {"abcabd", "*abd", true},
      {"abXcd", "ab*cd", true},
      {"a?c", "*?c", true},
      {"abc", "*?c", true},   // "?" is a wildcard wherever it stands
      {"ac", "*?c", true},
      {"c", "*?c", false},
      {"a*b", "a**b", true},
      {"*/", "*", true},      // a "*" in the mask stays a wildcard where the text has one too
      {"x*y", "x*", true},
      {"ab", "a**b", true},
      {"ab", "a*x", false},
      {"abc", "abc", true},
      {"abcd", "abc", false},
      {"ab", "abc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.text, c.mask), c.want) << c.text << " vs " << c.mask;
}

// With UTF-8 names "?" takes one letter, whatever its bytes, and "*" never stops inside one;
// byte names keep a byte a character (a receiver's Windows-1252 name).
TEST(WildcardMatch, Utf8CharactersAreOneCharacterEach) {
  struct Case { const char* text; const char* mask; bool utf8; bool bytes; } cases[] = {
      {"caf\xC3\xA9.rec", "caf?.rec", true, false},
      {"caf\xC3\xA9.rec", "caf??.rec", false, true},  // two characters where the name has one
      {"caf\xC3\xA9x.rec", "caf??.rec", true, false},
      {"\xC3\x84.rec", "?.rec", true, false},
      {"\xE6\x97\xA5\xE6\x9C\xAC.rec", "??.rec", true, false},
      {"\xE6\x97\xA5\xE6\x9C\xAC.rec", "*\xE6\x9C\xAC.rec", true, true},
      {"\xF0\x9F\x93\xBA.ts", "?.ts", true, false},   // four bytes, one character
      {"a\xC3\xA9" "b", "a*b", true, true},
      {"a\xFF" "b", "a?b", true, true},                 // a stray byte is a character of its own
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesMask(c.text, c.mask, Characters::kUtf8), c.utf8) << c.text << " / " << c.mask;
    EXPECT_EQ(MatchesMask(c.text, c.mask, Characters::kBytes), c.bytes) << c.text << " / " << c.mask;
  }
  EXPECT_EQ(CharacterLength("\xC3\xA9", 0, Characters::kUtf8), 2u);
  EXPECT_EQ(CharacterLength("\xC3\xA9", 0, Characters::kBytes), 1u);
  EXPECT_EQ(CharacterLength("\xC3", 0, Characters::kUtf8), 1u);
}

TEST(MatchesMask, Table) {
  struct Case { const char* name; const char* mask; bool want; } cases[] = {
      {"abc", "*.*", true},
      {"abc", "*.rec", false},
      {"Test.rec", "t*.rec", false},
      {"Test.rec", "T*.rec", true},
      {"Test.rec", "*.*", true},
      {"Test.rec", "abc*", false},
      {"abcdef.txt", "abc*", true},  // "*" takes the rest, the dot too
      {"a.b.rec", "*.rec", true},
      {"a.b.rec", "a.b.*", true},
      {"Test.rec", "Test.rec", true},
      {"Test.REC", "Test.rec", false},
      {"Journaal 20:00.rec", "Journaal*.rec", true},
      {"Aflevering 11.rec", "*1.rec", true},
      {"Aflevering 12.rec", "*1.rec", false},
      {"Test.rec", "*.*", true},   {"Test", "*.*", true},       {"Test", "*", true},
      {"Test.rec", "*.rec", true}, {"Test.rec", "*.txt", false}, {"Test.rec", "T??t.rec", true},
      {"Test.rec", "Test.rec", true}, {"Test.rec", "test.rec", false}, {"a.b.rec", "*.rec", true},
      {"abc", "ab?", true},        {"ab", "ab?", true},          {"Test.rec", "T*c", true},
      {"Test.rec", "x*", false},   {"Journaal 20:00.rec", "Journaal*", true},
      // A name holding "*" itself: the pattern's "*" stays the wildcard.
      {"*/", "*", true},           {"*x.rec", "*.rec", true},    {"a*b", "a*", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.want) << c.name << " vs " << c.mask;
}

}  // namespace
}  // namespace common
