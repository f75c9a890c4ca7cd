/*
 * Pins down the string rules with tables of inputs and expected results, where a failing row
 * mostly prints its input text. The SplitString tests with a single SplitFlag carry it through
 * successive calls on purpose, since the moment it is cleared is part of what they check.
 */
#include "grabber/parse/string_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>


namespace grabber {
namespace {

// The split flag SplitString reads and clears.
struct SplitFlag {
  bool KeepDoubleSlash = false;
};

// The last pair guards against folding by a fixed offset: 0xD7 and 0xF7 lie 0x20 apart just as
// 0xC9 and 0xE9 do, yet only the latter are two cases of one letter.
TEST(Contains, IgnoresLetterCaseIncludingAccentedLetters) {
  EXPECT_TRUE(Contains("<H4>zaterdag", "<h4>"));
  EXPECT_TRUE(Contains("Caf\xC9", "caf\xE9"));
  EXPECT_TRUE(Contains("abc", ""));
  EXPECT_FALSE(Contains("", "a"));
  EXPECT_FALSE(Contains("Genre", "Genre:"));
  EXPECT_FALSE(Contains("\xF7", "\xD7"));  // ÷ and × are not case partners
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanningAndKeepsTextBytes) {
  // The same text runs with exactly off and on to show that only the former also takes "<br>". In
  // "e.a. E.A. x" both occurrences go and the two blanks that followed them stay.
  struct Case { std::string text, pattern, replacement; bool exactly; std::string want; } cases[] = {
      {"a<BR>b<br>c", "<BR>", " ", false, "a b c"},
      {"a<BR>b<br>c", "<BR>", " ", true, "a b<br>c"},
      {"aaa", "aa", "b", false, "ba"},                   // occurrences do not overlap
      {"xAx", "a", "aa", false, "xaax"},                 // inserted text is not searched again
      {"Tom & Jerry", "&", "&amp;", true, "Tom &amp; Jerry"},
      {"e.a. E.A. x", "e.a.", "", false, "  x"},
      {"abc", "", "z", false, "abc"},
      {"", "a", "b", false, ""},
      {"Mi\xC9l and mi\xE9l", "\xE9", "e", false, "Miel and miel"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement, c.exactly), c.want) << c.text;
  }
}

TEST(SplitString, CutsAtFirstSeparatorAndDropsComment) {
  // In "a=b  //c//d" the first "//" starts the comment, so both parts behind it go, and then the
  // two blanks before it. "x=//" leaves nothing to trim, which covers the empty text in
  // DelSpacesRightSide.
  struct Case { std::string text, sep, before, after; } cases[] = {
      {"a=b=c", "=", "a", "b=c"},
      {"abc", "=", "abc", ""},
      {"1=NED1 //eerste net", "=", "1", "NED1"},
      {"x=//", "=", "x", ""},
      {"", "=", "", ""},
      {"=", "=", "", ""},
      {"20:30 - 21:15", "-", "20:30 ", " 21:15"},
      {"a=b  //c//d", "=", "a", "b"},
      {"//a=b", "=", "//a", "b"},   // only the part after the separator loses its comment
      {"a=  //", "=", "a", " "},    // the trim keeps the first character
  };
  for (const auto& c : cases) {
    SplitFlag state;
    // The outputs start as "junk" so that a row without a separator also proves that after is
    // emptied rather than left alone.
    std::string before = "junk", after = "junk";
    SplitString(state.KeepDoubleSlash, c.text, c.sep, before, after);
    EXPECT_EQ(before, c.before) << c.text;
    EXPECT_EQ(after, c.after) << c.text;
  }
}

TEST(SplitString, KeepDoubleSlashKeepsCommentOnceAndIsCleared) {
  SplitFlag state;
  std::string before, after;
  // The flag is set before the call and must come back false, so that it protects one split only.
  state.KeepDoubleSlash = true;
  SplitString(state.KeepDoubleSlash, "1=NED1 //eerste net", "=", before, after);
  EXPECT_EQ(before, "1");
  EXPECT_EQ(after, "NED1 //eerste net");
  EXPECT_FALSE(state.KeepDoubleSlash);
}

TEST(SplitString, SeparatorAbsentLeavesKeepDoubleSlashSetForNextCall) {
  SplitFlag state;
  std::string before, after;
  state.KeepDoubleSlash = true;
  // No separator is found, so the call returns before it touches the flag. The second call then
  // still keeps "//x"; with a cleared flag it would give "http:".
  SplitString(state.KeepDoubleSlash, "abc", "=", before, after);
  EXPECT_TRUE(state.KeepDoubleSlash);
  SplitString(state.KeepDoubleSlash, "a=http://x", "=", before, after);
  EXPECT_EQ(after, "http://x");
  EXPECT_FALSE(state.KeepDoubleSlash);
}

TEST(SplitString, ResultsMayAliasTheInput) {
  SplitFlag state;
  std::string text = "naam=waarde";
  std::string after;
  SplitString(state.KeepDoubleSlash, text, "=", text, after);
  EXPECT_EQ(text, "naam");
  EXPECT_EQ(after, "waarde");

  // This is how a list is consumed: the rest is both input and after, and each call takes one item
  // off the front.
  std::string rest = "1,2,3,";
  std::string number;
  SplitString(state.KeepDoubleSlash, rest, ",", number, rest);
  EXPECT_EQ(number, "1");
  EXPECT_EQ(rest, "2,3,");
}

TEST(SplitString, SeparatorInOtherCaseOnlyCutsAtThatOccurrence) {
  SplitFlag state;
  std::string before, after;
  // The exact search for "<img" fails, so the cut falls at position 5, where "<IMG" stands, and
  // after begins four bytes later.
  SplitString(state.KeepDoubleSlash, "Weer <IMG src=x>", "<img", before, after);
  EXPECT_EQ(before, "Weer ");
  EXPECT_EQ(after, " src=x>");
}

// Three spaces shrink to one, not to nothing, because the first character is kept even when it is
// a space. A tab at the end stops the trim.
TEST(DelSpacesRightSide, TrimsSpacesOnlyAndKeepsFirstCharacter) {
  struct Case { std::string in, want; } cases[] = {
      {"abc   ", "abc"},
      {"   ", " "},
      {"abc\t", "abc\t"},
      {"", ""},
      {"a", "a"},
      {" a ", " a"},
      {"x ", "x"},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    DelSpacesRightSide(text);
    EXPECT_EQ(text, c.want) << "'" << c.in << "'";
  }
}

TEST(LinesOfText, EveryLineEndKindEndsALine) {
  EXPECT_EQ(LinesOfText("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // The second line end closes an empty line, which counts; the nothing behind it does not become
  // a third line.
  EXPECT_EQ(LinesOfText("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(LinesOfText(""), std::vector<std::string>{});
}

TEST(ParseInteger, SignDecimalOrHexWithBlanksAround) {
  // "$FFFFFFFF" fills 32 bits and wraps to -1, while "$100000000" needs a 33rd bit and is refused.
  // Blanks are dropped only at the ends, so "1 2" is no number.
  struct Case { const char* text; std::optional<int> want; } cases[] = {
      {"2", 2},           {" 12\t", 12},       {"+7", 7},          {"-3", -3},
      {"$1F", 31},        {"0x1f", 31},         {"0X10", 16},       {"$FFFFFFFF", -1},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},  {"2147483648", std::nullopt},
      {"$100000000", std::nullopt}, {"", std::nullopt}, {"$", std::nullopt}, {"1 2", std::nullopt},
      {"12a", std::nullopt}, {"-", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace grabber
