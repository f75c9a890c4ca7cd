#include "grabber/parse/text_cleaning.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

KavrelState StrictState(bool strict) {
  KavrelState state;
  state.Instellingen.UseStrictCharacters = strict;
  return state;
}

TEST(DelSpacesLeftSide, DropsEveryLeadingCharacterOutsideDigitsAndLetters) {
  struct Case { std::string in, want; } cases[] = {
      {"(herhaling)", "herhaling)"},
      {"...", ""},
      {"\xC9" "en", "en"},
      {"  abc ", "abc "},
      {"", ""},
      {"\"&#0x", "0x"},
      {"{|~\x7F\x80\xFFz", "z"},   // 0x7B and above go
      {"z{", "z{"},
      {"\t\r\n0", "0"},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    DelSpacesLeftSide(text);
    EXPECT_EQ(text, c.want) << "'" << c.in << "'";
  }
}

struct CleanCase {
  bool strict;
  std::string in, want;
};

TEST(VerwijderTekens, TurnsMarkupIntoTextAndTrims) {
  const CleanCase cases[] = {
      {true, "<b>Nieuws</b>", "Nieuws"},
      {true, "Film<BR>Drama", "Film Drama"},
      {true, "Film<br>Drama", "Film Drama"},
      {true, "<li>Jan</li><li>Piet</li>", "Jan, , Piet,"},
      {true, "Weer <img src=x>", "Weer"},
      {true, "<I>schuin</I> en <P>los</p>", "schuin en  los"},
      {true, "a\rb\nc\bd", "a b c d"},
      {true, "a<br/>b", "a<br/>b"},            // a break without the blank is not touched
      {true, "<a href=x>link</a>", "<a href=x>link"},
      {false, "<b>Nieuws</b>", "Nieuws"},
      {false, "Weer <img src=x>", "Weer"},
      {false, "Caf\xE9 \xD6lmann", "Caf\xE9 \xD6lmann"},
      {true, "", ""},
  };
  for (const auto& c : cases) {
    KavrelState state = StrictState(c.strict);
    std::string text = c.in;
    VerwijderTekens(state, text);
    EXPECT_EQ(text, c.want) << "'" << c.in << "' strict=" << c.strict;
  }
}

TEST(VerwijderTekens, StrictModeMapsAccentedLettersIncludingCasePartners) {
  const CleanCase cases[] = {
      {true, "Caf\xE9 \xD6lmann", "Cafe olmann"},
      {true, "\xC0 la carte", "a la carte"},
      {true, "\xF0", "D"},
      {true, "\xD0", "D"},
      {true, "\xD8re \xF8re", "Ore Ore"},
      {true, "\xC6on \xE6on", "aeon aeon"},
      {true, "Stra\xDF" "e", "Strasse"},
      {true, "3\xD7" "4", "3x4"},
      {true, "\xDE\xFE", "pp"},
      {true, "\xFF\x9F", "yy"},
      {true, "\xDDY\xFD", "YYY"},
      {true, "Brand\xAE \xA9 12\xB0 a@b", "BrandRTM C 12grd aatb"},
      {true, "x\x91" "quote\x92", "x\"quote\""},
      {true, "x\xC3\xE3\x8A\xF7", "x\xC3\xE3\x8A\xF7"},   // not covered: left for the strict filter
      {true, "\xE5\xC5\xF1\xD1\xE7\xC7", "aanncc"},
      {true, "\xEC\xCD\xEF\xCE\xF9\xDA\xFB\xDC", "iiiiuuuu"},
  };
  for (const auto& c : cases) {
    KavrelState state = StrictState(c.strict);
    std::string text = c.in;
    VerwijderTekens(state, text);
    EXPECT_EQ(text, c.want) << "'" << c.in << "'";
  }
}

TEST(VerwijderTekens, ImageCutClearsKeepDoubleSlash) {
  KavrelState state;
  state.KeepDoubleSlash = true;
  std::string text = "Weer <img src=x>";
  VerwijderTekens(state, text);
  EXPECT_FALSE(state.KeepDoubleSlash);
}

TEST(VerwijderAlleSpecialeTekens, StrictModeKeepsOnlyTheSafeSetAndReplacesAmpersand) {
  KavrelState state;
  std::string text = "Tom & Jerry's";
  VerwijderAlleSpecialeTekens(state, text);
  EXPECT_EQ(text, "Tom &amp; Jerrys");

  text = "a!b?c;d+e=f<g>h@i{j}k\x80l\xE9m\tn'o\"p(q)r,s-t.u/v:w\\x_y";
  VerwijderAlleSpecialeTekens(state, text);
  EXPECT_EQ(text, "abcdefghijklmno\"p(q)r,s-t.u/v:w\\x_y");

  state.Instellingen.Alternative = "en";
  text = "R&B";
  VerwijderAlleSpecialeTekens(state, text);
  EXPECT_EQ(text, "RenB");
}

TEST(VerwijderAlleSpecialeTekens, StrictModeOffLeavesTextAlone) {
  KavrelState state = StrictState(false);
  std::string text = "Tom & Jerry's \xE9!";
  VerwijderAlleSpecialeTekens(state, text);
  EXPECT_EQ(text, "Tom & Jerry's \xE9!");
}

TEST(DecodeCharacterReferences, DecodesTheFiveNamedAndNumericReferencesOnce) {
  struct Case { std::string page, want; } cases[] = {
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"&lt;b&gt; &quot;x&quot; &#39;s", "<b> \"x\" 's"},
      {"&AMP; &Lt;", "& <"},                        // any letter case
      {"&amp;amp;", "&amp;"},                        // decoded once, not twice
      {"caf&#233; &#x92;s &#X41;", "caf\xE9 \x92s A"},
      {"Tom & Jerry", "Tom & Jerry"},                // a bare "&" stays
      {"&copy; &nbsp; &#0; &#256; &#; &#12a; &amp", "&copy; &nbsp; &#0; &#256; &#; &#12a; &amp"},
      {"&#9999999999;", "&#9999999999;"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeCharacterReferences(c.page), c.want) << c.page;
}

// A title as the page holds it, cleaned and written: strict mode gives the one escaped "&";
// with strict mode off the writer escapes the decoded text.
TEST(VerwijderTekens, PageReferencesAreDecodedBeforeCleaningSoNothingIsEscapedTwice) {
  struct Case { bool strict; std::string page, want; } cases[] = {
      {true, "Tom &amp; Jerry", "Tom &amp; Jerry"},
      {true, "Tom & Jerry", "Tom &amp; Jerry"},
      {true, "Caf&#233; &lt;live&gt;", "Cafe live"},
      {false, "Tom &amp; Jerry", "Tom & Jerry"},
      {false, "Caf&#233; &quot;live&quot;", "Caf\xE9 \"live\""},
  };
  for (const auto& c : cases) {
    KavrelState state = StrictState(c.strict);
    std::string text = c.page;
    VerwijderTekens(state, text);
    VerwijderAlleSpecialeTekens(state, text);
    EXPECT_EQ(text, c.want) << c.page;
  }
}

TEST(StrictCharSet, HoldsExactly74Characters) {
  int count = 0;
  for (int c = 0; c < 256; ++c) count += IsStrictChar(static_cast<unsigned char>(c)) ? 1 : 0;
  EXPECT_EQ(count, 74);
  EXPECT_FALSE(IsStrictChar('@'));
  EXPECT_FALSE(IsStrictChar('\''));
  EXPECT_TRUE(IsStrictChar('\\'));
  EXPECT_TRUE(IsStrictChar('_'));
}

}  // namespace
}  // namespace kavrel
