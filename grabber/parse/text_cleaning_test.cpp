/*
 * Runs tables of byte strings through the text cleaning and compares the results byte for byte.
 * The left trim, the markup and accent replacement, the strict filter and the reference decoding
 * are pinned one by one. A further test then chains VerwijderTekens and
 * VerwijderAlleSpecialeTekens on the same string, in that order, because the filter counts on
 * references being decoded and accents mapped before it runs. Accented letters are written as
 * single Windows-1252 bytes.
 */
#include "grabber/parse/text_cleaning.h"

#include <gtest/gtest.h>


namespace grabber {
namespace {

// What the cleaning takes, with the settings' defaults.
struct CleaningInputs {
  struct {
    bool UseStrictCharacters = true;
    // Already escaped, because VerwijderAlleSpecialeTekens puts it in place of "&" just as it
    // stands.
    std::string Alternative = "&amp;";
  } settings;
  // VerwijderTekens takes this by reference and an image cut clears it, so the table loops build a
  // new state for each case.
  bool KeepDoubleSlash = false;
};

CleaningInputs StrictState(bool strict) {
  CleaningInputs state;
  state.settings.UseStrictCharacters = strict;
  return state;
}

// Trimming stops at the first byte above 0x20 that is neither 0x7F nor 0xA0: "\xA0\x7F\x01 z"
// loses four bytes and leaves "z". The accented case needs bytes compared as unsigned, since \xC9
// in a signed char is negative and would pass for a control character. Trailing blanks are not
// this function's work, so "  abc " keeps its last one.
TEST(DelSpacesLeftSide, DropsLeadingBlanksAndControlsOnly) {
  struct Case { std::string in, want; } cases[] = {
      {"(herhaling)", "(herhaling)"},
      {"...", "..."},
      {"\xC9\xE9n tegen 100", "\xC9\xE9n tegen 100"},   // a leading accented letter stays
      {"\x91t Schaep", "\x91t Schaep"},                 // and a leading quote
      {"\"Wie is de Mol?\"", "\"Wie is de Mol?\""},
      {"  abc ", "abc "},
      {"", ""},
      {"\xA0\x7F\x01 z", "z"},                          // no-break space and controls go
      {"\t\r\n0", "0"},
      {" \t ", ""},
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

// Each list tag gives ", ", so the two items become ", Jan, , Piet, " and the trim takes only the
// final blank. Runs of blanks are not collapsed: <P> turns into a blank next to the one already
// there, hence two before "los". Tags not in the markup table, such as <a href=x>, stay.
TEST(VerwijderTekens, TurnsMarkupIntoTextAndTrims) {
  const CleanCase cases[] = {
      {true, "<b>Nieuws</b>", "Nieuws"},
      {true, "Film<BR>Drama", "Film Drama"},
      {true, "Film<br>Drama", "Film Drama"},
      {true, "<li>Jan</li><li>Piet</li>", ", Jan, , Piet,"},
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
    CleaningInputs state = StrictState(c.strict);
    std::string text = c.in;
    VerwijderTekens(state.settings.UseStrictCharacters, state.KeepDoubleSlash, text);
    EXPECT_EQ(text, c.want) << "'" << c.in << "' strict=" << c.strict;
  }
}

// The order of the table decides the outcome, as each entry takes both letter cases. "\xF0" gives
// "D" because the \xD0 entry runs before its own, and "\xC0" gives a small "a" because the \xE0
// entry gets there first. Reordering the entries would change these results.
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
    CleaningInputs state = StrictState(c.strict);
    std::string text = c.in;
    VerwijderTekens(state.settings.UseStrictCharacters, state.KeepDoubleSlash, text);
    EXPECT_EQ(text, c.want) << "'" << c.in << "'";
  }
}

TEST(VerwijderTekens, ImageCutClearsKeepDoubleSlash) {
  CleaningInputs state;
  // The flag is false by default, so it has to start true for the clearing to show.
  state.KeepDoubleSlash = true;
  std::string text = "Weer <img src=x>";
  VerwijderTekens(state.settings.UseStrictCharacters, state.KeepDoubleSlash, text);
  EXPECT_FALSE(state.KeepDoubleSlash);
}

// Filtering comes before the replacement of "&". That is why the ";" of "&amp;" reaches the result
// although ";" is outside the strict set; the other way round it would be dropped.
TEST(VerwijderAlleSpecialeTekens, StrictModeKeepsOnlyTheSafeSetAndReplacesAmpersand) {
  CleaningInputs state;
  std::string text = "Tom & Jerry's";
  VerwijderAlleSpecialeTekens(state.settings.UseStrictCharacters, state.settings.Alternative, text);
  EXPECT_EQ(text, "Tom &amp; Jerrys");

  // Up to "o" a dropped byte stands between the letters, after it a kept sign, so one string
  // checks both sides of the set.
  text = "a!b?c;d+e=f<g>h@i{j}k\x80l\xE9m\tn'o\"p(q)r,s-t.u/v:w\\x_y";
  VerwijderAlleSpecialeTekens(state.settings.UseStrictCharacters, state.settings.Alternative, text);
  EXPECT_EQ(text, "abcdefghijklmno\"p(q)r,s-t.u/v:w\\x_y");

  state.settings.Alternative = "en";
  text = "R&B";
  VerwijderAlleSpecialeTekens(state.settings.UseStrictCharacters, state.settings.Alternative, text);
  EXPECT_EQ(text, "RenB");
}

TEST(VerwijderAlleSpecialeTekens, StrictModeOffLeavesTextAlone) {
  CleaningInputs state = StrictState(false);
  std::string text = "Tom & Jerry's \xE9!";
  VerwijderAlleSpecialeTekens(state.settings.UseStrictCharacters, state.settings.Alternative, text);
  EXPECT_EQ(text, "Tom & Jerry's \xE9!");
}

// Decoding is a single pass that never rescans its output, so "&amp;amp;" stops at "&amp;". A mark
// holds the code point in decimal between two \x81 bytes: &#x1F600; becomes 128512. Zero, a
// surrogate, a value above 0x10FFFF and the unassigned byte 129 share the mark of U+FFFD, 65533.
TEST(DecodeCharacterReferences, DecodesNumericOfAnyValueAndHtmlNamedOnesOnce) {
  // Literals are split after \x81 where a digit follows, since a hex escape would otherwise take
  // in the digits too.
  struct Case { std::string page, want; } cases[] = {
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"&lt;b&gt; &quot;x&quot; &#39;s &apos;", "<b> \"x\" 's '"},
      {"&AMP; &Lt;", "& <"},                        // XML's own in any letter case
      {"&amp;amp;", "&amp;"},                        // decoded once, not twice
      {"caf&#233; &#x92;s &#X41;", "caf\xE9 \x92s A"},
      {"&#8216;t Schaep", "\x91t Schaep"},           // beyond 255, in Windows-1252
      {"&#x2018;&#x2019;&#8220;&#8221;&#8364;", "\x91\x92\x93\x94\x80"},
      {"&#150; &#133;", "\x96 \x85"},                // 128..159 name Windows-1252's characters
      {"Caf&eacute; &Eacute;&eacute;n &nbsp;&copy;&yuml;&Yuml;", "Caf\xE9 \xC9\xE9n \xA0\xA9\xFF\x9F"},
      {"&lsquo;&rsquo;&ldquo;&rdquo;&ndash;&mdash;&hellip;&euro;", "\x91\x92\x93\x94\x96\x97\x85\x80"},
      {"Pet&#337;fi &#x1F600;", "Pet\x81" "337\x81" "fi \x81" "128512\x81"},  // no Windows-1252 letter: a mark
      {"&#0; &#xD800; &#1114112; &#129;", "\x81" "65533\x81 \x81" "65533\x81 \x81" "65533\x81 \x81" "65533\x81"},
      {"Tom & Jerry", "Tom & Jerry"},                // a bare "&" stays
      {"&EACUTE; &foo; &#; &#12a; &#x; &amp", "&EACUTE; &foo; &#; &#12a; &#x; &amp"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeCharacterReferences(c.page), c.want) << c.page;
}

// A title as the page holds it, cleaned and written: strict mode gives the one escaped "&";
// with strict mode off the writer escapes the decoded text.
TEST(VerwijderTekens, PageReferencesAreDecodedBeforeCleaningSoNothingIsEscapedTwice) {
  // "&lt;live&gt;" decodes to "<live>", which is no listed tag and passes the first step; the
  // strict filter then drops the angle brackets and leaves "live".
  struct Case { bool strict; std::string page, want; } cases[] = {
      {true, "Tom &amp; Jerry", "Tom &amp; Jerry"},
      {true, "Tom & Jerry", "Tom &amp; Jerry"},
      {true, "Caf&#233; &lt;live&gt;", "Cafe live"},
      {false, "Tom &amp; Jerry", "Tom & Jerry"},
      {false, "Caf&#233; &quot;live&quot;", "Caf\xE9 \"live\""},
      // A letter Windows-1252 lacks stays a mark with strict mode off; strict mode drops it
      // as it drops every letter outside its set.
      {false, "Pet&#337;fi", "Pet\x81" "337\x81" "fi"},
      {true, "Pet&#337;fi", "Petfi"},
      {false, "&Eacute;&eacute;n tegen 100", "\xC9\xE9n tegen 100"},
      {true, "&Eacute;&eacute;n tegen 100", "een tegen 100"},
      {false, " &#8216;t Schaep", "\x91t Schaep"},
      {true, "&#8216;t Schaep", "\"t Schaep"},
  };
  for (const auto& c : cases) {
    CleaningInputs state = StrictState(c.strict);
    std::string text = c.page;
    VerwijderTekens(state.settings.UseStrictCharacters, state.KeepDoubleSlash, text);
    // Has to come second: on an unmapped "Caf\xE9" the strict filter would drop the last byte and
    // give "Caf" instead of "Cafe".
    VerwijderAlleSpecialeTekens(state.settings.UseStrictCharacters, state.settings.Alternative, text);
    EXPECT_EQ(text, c.want) << c.page;
  }
}

// The sum is 5 single signs from the blank to ")", 15 from "," to ":", 26 capitals, the backslash
// and underscore, and 26 small letters.
TEST(StrictCharSet, HoldsExactly74Characters) {
  int count = 0;
  // The counter is an int because an unsigned char could not reach 256 and the loop would not end.
  for (int c = 0; c < 256; ++c) count += IsStrictChar(static_cast<unsigned char>(c)) ? 1 : 0;
  EXPECT_EQ(count, 74);
  EXPECT_FALSE(IsStrictChar('@'));
  EXPECT_FALSE(IsStrictChar('\''));
  EXPECT_TRUE(IsStrictChar('\\'));
  EXPECT_TRUE(IsStrictChar('_'));
}

}  // namespace
}  // namespace grabber
