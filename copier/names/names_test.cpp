/*
 * Pins down the name rules with tables of inputs and expected results, most of them spelled byte
 * by byte. The path and mask tests cover edge cases such as empty text, lone dots and masks longer
 * than the name. The conversion tests check both directions, so that a receiver name survives the
 * trip to UTF-8 and back. Where the result depends on the platform, the test asks PcNamesAreUtf8
 * and expects a different outcome in each branch. Table loops stream the input into the failure
 * message to identify the row.
 */
#include "copier/names/names.h"

#include <gtest/gtest.h>

#include "platform/pc_dir.h"

namespace copier {
namespace {

// A bare "#" counts even without a drive, while a space before it or a "#" further on makes the
// path a PC path.
TEST(IsReceiverPath, OnlyTheFirstCharacterCounts) {
  EXPECT_TRUE(IsReceiverPath("#:\\DataFiles\\Test.rec"));
  EXPECT_TRUE(IsReceiverPath("#anything"));
  EXPECT_TRUE(IsReceiverPath("#"));
  EXPECT_FALSE(IsReceiverPath(""));
  EXPECT_FALSE(IsReceiverPath("C:\\test\\#.rec"));
  EXPECT_FALSE(IsReceiverPath(" #:\\x"));
}

// One row feeds all three functions. In "/tmp/x.rec" the "/" is no separator by default, so the
// whole text is the name, yet the extension is still found.
TEST(PathSplitting, ReceiverSeparatorByDefault) {
  struct Case { const char* path; const char* name; const char* dir; const char* ext; } cases[] = {
      {"#:\\DataFiles\\Test.rec", "Test.rec", "#:\\DataFiles\\", ".rec"},
      {"Test.rec", "Test.rec", "", ".rec"},
      {"#:\\DataFiles\\", "", "#:\\DataFiles\\", ""},
      {"#:\\Data.Files\\Test", "Test", "#:\\Data.Files\\", ""},
      {"a.b.c", "a.b.c", "", ".c"},
      {"name.", "name.", "", "."},
      {"", "", "", ""},
      {"/tmp/x.rec", "/tmp/x.rec", "", ".rec"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFilePath(c.path), c.dir) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
  }
}

TEST(PathSplitting, OtherSeparatorSets) {
  EXPECT_EQ(ExtractFileName("/tmp/in/x.rec", "/"), "x.rec");
  EXPECT_EQ(ExtractFilePath("/tmp/in/x.rec", "/"), "/tmp/in/");
  // With two separators in the set, the last of either kind decides, here the "/" before "b.rec".
  EXPECT_EQ(ExtractFileName("#:/DataFiles\\a/b.rec", "\\/"), "b.rec");
  EXPECT_EQ(ExtractFilePath("#:/DataFiles\\a/b.rec", "\\/"), "#:/DataFiles\\a/");
  // The dot sits in the folder's name, before the last separator, so there is no extension.
  EXPECT_EQ(ExtractFileExt("/tmp/dir.d/name", "/"), "");
}

// An extension is dropped only if every character after its dot is a wildcard, or if nothing
// follows the dot at all.
TEST(MaskForDirectories, DropsWildcardOnlyExtension) {
  struct Case { const char* mask; const char* want; } cases[] = {
      {"*.*", "*"}, {"*.rec", "*.rec"}, {"abc", "abc"}, {"a*.??", "a*"},
      {"abc.", "abc"}, {"x.?r", "x.?r"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskForDirectories(c.mask), c.want) << c.mask;
}

TEST(MakeDestName, Examples) {
  struct Case { const char* source; const char* mask; const char* want; } cases[] = {
      {"Test.rec", "*", "Test.rec"},
      {"Test.rec", "*.*", "Test.rec"},
      {"Test.rec", "new.*", "new.rec"},
      {"Test.rec", "??.*", "Te.rec"},
      {"Test.rec", "*.bak", "Test.rec.bak"},
      {"Test.rec", "new.txt", "new.txt"},
      {"Test", "*.*", "Test"},
      {"Test.rec", "*.?", "Test.r"},
      {"Test.rec", "X???????.*", "Xest.rec"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeDestName(c.source, c.mask), c.want) << c.source << " / " << c.mask;
}

// Literals are written even when the source has run out: "abc*" over "Te" gives "abc", and its "*"
// has nothing to add.
TEST(ApplyMask, Table) {
  struct Case { const char* source; const char* mask; const char* want; } cases[] = {
      {"", ".*", ""},          // the lone dot is removed
      {"Test", "??", "Te"},
      {"Test", "?????", "Test"},
      {"Test", "ab*", "abst"},  // each plain mask character takes one source character's place
      {"Te", "abc*", "abc"},
      {"abc", "*.", "abc"},
      {"abc", "x..", "x."},    // only one final dot goes
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyMask(c.source, c.mask), c.want) << c.source << " / " << c.mask;
}

// "?" takes one character, never part of one: a UTF-8 letter is copied whole, and a literal
// mask letter takes the place of one whole source letter.
TEST(ApplyMask, Utf8CharactersAreWhole) {
  // Each row holds the result for both character settings. In the last one, "?\xC3\xA9?" over
  // "abc" counts as three characters in UTF-8, so "c" is copied; as bytes the literal takes the
  // places of "b" and "c", and the final "?" adds nothing. The literal before "c" is split because
  // a hex escape would otherwise swallow that letter as a digit.
  const struct {
    const char* source;
    const char* mask;
    const char* utf8;
    const char* bytes;
  } cases[] = {
      {"\xC3\x84.rec", "?.*", "\xC3\x84.rec", "\xC3.rec"},
      {"caf\xC3\xA9.rec", "????.*", "caf\xC3\xA9.rec", "caf\xC3.rec"},
      {"\xE6\x97\xA5\xE6\x9C\xAC.ts", "?x.*", "\xE6\x97\xA5x.ts", "\xE6x.ts"},
      {"\xC3\xA9t\xC3\xA9.rec", "\xC3\x89??.*", "\xC3\x89t\xC3\xA9.rec", "\xC3\x89t\xC3.rec"},
      {"abc", "?\xC3\xA9?", "a\xC3\xA9" "c", "a\xC3\xA9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeDestName(c.source, c.mask, common::Characters::kUtf8), c.utf8) << c.source << " / " << c.mask;
    EXPECT_EQ(MakeDestName(c.source, c.mask, common::Characters::kBytes), c.bytes) << c.source << " / " << c.mask;
  }
}

TEST(StripInvalidChars, DropsControlAndForbiddenKeepsHighAndBackslash) {
  EXPECT_EQ(StripInvalidChars("a:b?c"), "abc");
  EXPECT_EQ(StripInvalidChars("\"*/:<>?|"), "");
  EXPECT_EQ(StripInvalidChars(std::string("a\x01\x1f\tb", 5)), "ab");
  // These bytes are negative where char is signed, so a signed comparison with 32 would drop them.
  EXPECT_EQ(StripInvalidChars("a\\b \x80\xe9\xff"), "a\\b \x80\xe9\xff");
  // A time in a recording's name loses its colon, not the digits around it.
  EXPECT_EQ(StripInvalidChars("Journaal 20:00.rec"), "Journaal 2000.rec");
}

TEST(ToOem, KeepsTheLengthAndPlainText) {
  const std::string text = "Caf\xe9 #:\\DataFiles\\Test.rec";
  // The byte that stands for 0xE9 depends on the console's code page, so only the length is
  // compared.
  EXPECT_EQ(ToOem(text).size(), text.size());
  EXPECT_EQ(ToOem("Test.rec"), "Test.rec");
}

// The PC separator "/" is passed for every row, which shows that receiver paths ignore it. "#:"
// has no "\" and takes the bare drive branch, while "#:\" is split at its backslash.
TEST(SplitPath, ReceiverAndPcPaths) {
  struct Case { const char* path; const char* dir; const char* name; } cases[] = {
      {"#:\\DataFiles\\Test.rec", "#:\\DataFiles\\", "Test.rec"},
      {"#:\\DataFiles\\24/7.rec", "#:\\DataFiles\\", "24/7.rec"},  // "/" is a name character there
      {"#:Test.rec", "#:", "Test.rec"},
      {"#:", "#:", ""},
      {"#:\\", "#:\\", ""},
      {"/tmp/in/a.rec", "/tmp/in/", "a.rec"},
      {"a.rec", "", "a.rec"},
      {"/tmp/in\\a.rec", "/tmp/", "in\\a.rec"},  // "\" is a name character on Linux
  };
  for (const auto& c : cases) {
    const SplitResult r = SplitPath(c.path, "/");
    EXPECT_EQ(r.dir, c.dir) << c.path;
    EXPECT_EQ(r.name, c.name) << c.path;
  }
}

// Covers slashes only, mixed separators and none. After this step a typed receiver path can be
// split at "\" alone.
TEST(TypedReceiverPath, SlashesOfReceiverPathsBecomeBackslashes) {
  struct Case { const char* typed; const char* path; } cases[] = {
      {"#:/DataFiles/Test.rec", "#:\\DataFiles\\Test.rec"},
      {"#:\\DataFiles/sub\\*.*", "#:\\DataFiles\\sub\\*.*"},
      {"#:Test.rec", "#:Test.rec"},
      {"/tmp/in/a.rec", "/tmp/in/a.rec"},  // PC paths keep theirs
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TypedReceiverPath(c.typed), c.path) << c.typed;
}


TEST(EscapeControls, Table) {
  EXPECT_EQ(EscapeControls("plain name.rec"), "plain name.rec");
  // The bytes 0x80 and 0xE9 stay as they are on either platform: a high control is recognised only
  // after a 0xC2, and none precedes them.
  EXPECT_EQ(EscapeControls(std::string("a\x01\x1f\x7f\x80\xe9", 6)), "a\\x01\\x1F\\x7F\x80\xe9");
  // Built by count because a literal holding only a zero byte would convert to an empty string.
  EXPECT_EQ(EscapeControls(std::string(1, '\0')), "\\x00");
}

TEST(Windows1252ToUtf8, EveryByteOf0x80To0x9F) {
  // The code page's characters there; the five undefined bytes become the controls of their number.
  const char* want[32] = {
      "\u20AC", "\xC2\x81", "\u201A", "\u0192", "\u201E", "\u2026", "\u2020", "\u2021",
      "\u02C6", "\u2030", "\u0160", "\u2039", "\u0152", "\xC2\x8D", "\u017D", "\xC2\x8F",
      "\xC2\x90", "\u2018", "\u2019", "\u201C", "\u201D", "\u2022", "\u2013", "\u2014",
      "\u02DC", "\u2122", "\u0161", "\u203A", "\u0153", "\xC2\x9D", "\u017E", "\u0178",
  };
  for (int b = 0x80; b <= 0x9F; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Windows1252ToUtf8(byte), want[b - 0x80]) << std::hex << b;
    std::string back;
    // The way back must land on the same byte: the euro sign returns to 0x80, and the pair 0xC2
    // 0x81 returns to 0x81 through the rule for undefined bytes.
    EXPECT_TRUE(Utf8ToWindows1252(want[b - 0x80], back)) << std::hex << b;
    EXPECT_EQ(back, byte) << std::hex << b;
  }
}

TEST(Windows1252ToUtf8, NamesConvertBothWays) {
  struct Case { std::string receiver; std::string pc; } cases[] = {
      {"caf\xE9.rec", "caf\u00E9.rec"},
      {"Journaal 20:00.rec", "Journaal 20:00.rec"},
      {"\xA0\xC0\xDF\xFF", "\u00A0\u00C0\u00DF\u00FF"},
      {"\x80 \x99 \x9F", "\u20AC \u2122 \u0178"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Windows1252ToUtf8(c.receiver), c.pc) << c.receiver;
    std::string back;
    EXPECT_TRUE(Utf8ToWindows1252(c.pc, back)) << c.pc;
    EXPECT_EQ(back, c.receiver) << c.pc;
  }
  // Every byte string comes back as itself.
  std::string all;
  // The counter is an int because an unsigned char would wrap at 255 and never end the loop. Byte
  // 0 is included, so the converters must go by length and not stop at a zero.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string back;
  EXPECT_TRUE(Utf8ToWindows1252(Windows1252ToUtf8(all), back));
  EXPECT_EQ(back, all);
}

// Two kinds of refusal share the table: bytes that are not valid UTF-8, and valid characters
// without a Windows-1252 byte.
TEST(Utf8ToWindows1252, RefusesInvalidUtf8AndCharactersTheCodePageLacks) {
  const std::string refused[] = {
      "caf\xE9.rec",             // a Latin-1 byte, no UTF-8
      "\xC3",                    // cut off
      "\xC3(",                   // a lead byte without its continuation
      "\x80",                    // a lone continuation byte
      "\xC0\xAF",                // overlong "/"
      "\xE0\x80\xAF",            // overlong "/" in three bytes
      "\xED\xA0\x80",            // a surrogate
      "\xF4\x90\x80\x80",        // above U+10FFFF
      "\xFF",                    // never in UTF-8
      "\u65E5\u672C.rec",        // Japanese
      "\u0141\u00F3d\u017A",     // Polish L with stroke
      "\xC2\x80",                // U+0080: 0x80 is the euro sign
      "\U0001F600",              // outside the basic plane
  };
  for (const std::string& text : refused) {
    // Starts filled to prove that a refusal empties it. In "caf\xE9.rec" three letters are already
    // converted when the bad byte is met, and they must not remain either.
    std::string out = "stale";
    EXPECT_FALSE(Utf8ToWindows1252(text, out)) << text;
    EXPECT_EQ(out, "") << text;
  }
}

TEST(ReceiverTextToPc, ConvertsWherePcNamesAreUtf8) {
  std::string receiver;
  if (platform::PcNamesAreUtf8()) {
    EXPECT_EQ(ReceiverTextToPc("caf\xE9.rec"), "caf\u00E9.rec");
    // A whole receiver path may pass through, as its "#", ":" and "\" are ASCII and keep their
    // bytes.
    EXPECT_TRUE(PcTextToReceiver("#:\\D\\caf\u00E9.rec", receiver));
    EXPECT_EQ(receiver, "#:\\D\\caf\xE9.rec");
    EXPECT_FALSE(PcTextToReceiver("\u65E5.rec", receiver));
    // An undefined byte reaches the terminal escaped, like any control character.
    EXPECT_EQ(EscapeControls(ReceiverTextToPc("a\x9D" "b\x81.rec")), "a\\x9Db\\x81.rec");
  } else {
    // Here names are bytes of the code page on both sides, so nothing is converted and 0xE9 stays
    // one byte.
    EXPECT_EQ(ReceiverTextToPc("caf\xE9.rec"), "caf\xE9.rec");
    EXPECT_TRUE(PcTextToReceiver("caf\xE9.rec", receiver));
    EXPECT_EQ(receiver, "caf\xE9.rec");
    EXPECT_EQ(EscapeControls("\xC2\x9D"), "\xC2\x9D");  // two ANSI letters
  }
}

}  // namespace
}  // namespace copier
