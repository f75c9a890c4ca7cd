#include "grabber/parse/page_text.h"

#include <gtest/gtest.h>

#include "grabber/parse/text_cleaning.h"

namespace grabber {
namespace {

TEST(DeclaredCharset, HeaderThenMetaThenWindows1252) {
  struct Case { std::string contentType, body, want; } cases[] = {
      {"text/html; charset=UTF-8", "<meta charset=\"windows-1252\">", "utf-8"},  // the header wins
      {"text/html;charset=\"utf-8\"", "", "utf-8"},
      {"text/html; charset=windows-1252", "", "windows-1252"},
      {"text/html", "<html><head><META CHARSET=\"Utf-8\" /></head>", "utf-8"},
      {"", "<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n</head>", "utf-8"},
      {"text/html", "<meta name=\"x\" content=\"y\"><meta charset=iso-8859-15>", "iso-8859-15"},
      {"text/html", "<head></head><body><meta charset=\"utf-8\"></body>", "windows-1252"},  // not in the head
      {"text/html", "<p>charset=utf-8</p>", "windows-1252"},  // not a meta element
      {"", "", "windows-1252"},
  };
  for (const auto& c : cases) EXPECT_EQ(DeclaredCharset(c.contentType, c.body), c.want) << c.contentType << " | " << c.body;
}

TEST(PageToProgramText, DecodesOnceFromTheDeclaredCharset) {
  const std::string utf8 = "text/html; charset=utf-8";
  const std::string cp1252 = "text/html; charset=windows-1252";
  struct Case { std::string contentType, body, want; } cases[] = {
      // UTF-8 letters Windows-1252 has become its bytes, others a reference in the page.
      {utf8, "Caf\xC3\xA9 Weltschmerz", "Caf\xE9 Weltschmerz"},
      {utf8, "\xC3\x89\xC3\xA9n tegen 100", "\xC9\xE9n tegen 100"},
      {utf8, "\xE2\x80\x98t Schaep \xE2\x80\x93 \xE2\x82\xAC 5\xE2\x80\xA6", "\x91t Schaep \x96 \x80 5\x85"},
      {utf8, "Pet\xC5\x91" "fi \xF0\x9F\x98\x80", "Pet&#337;fi &#128512;"},
      // Bytes that are no UTF-8 name no character.
      {utf8, "a\xE9z \xC3 \xED\xA0\x80 \xC0\xAF", "a&#65533;z &#65533; &#65533;&#65533;&#65533; &#65533;&#65533;"},
      {utf8, "\xC2\x85", "&#65533;"},  // a C1 control
      // A byte-order mark says UTF-8 whatever the header says, and goes.
      {cp1252, "\xEF\xBB\xBF" "Caf\xC3\xA9", "Caf\xE9"},
      // Windows-1252 (also for ISO-8859-1, ASCII and unknown names) keeps its bytes; the five
      // unused ones name no character.
      {cp1252, "Caf\xE9 \x91t\x92 \x80", "Caf\xE9 \x91t\x92 \x80"},
      {"text/html; charset=iso-8859-1", "\xE9\x96", "\xE9\x96"},
      {"text/html; charset=x-unknown", "\xE9", "\xE9"},
      {cp1252, "a\x81z\x9D", "a&#65533;z&#65533;"},
      {"", "<meta charset=\"utf-8\">\xC3\xA9", "<meta charset=\"utf-8\">\xE9"},
      {"", "\xE9", "\xE9"},
      {"text/html; charset=iso-8859-15", "\xA4 \xBD \xE9", "\x80 \x9C \xE9"},
  };
  for (const auto& c : cases) EXPECT_EQ(PageToProgramText(c.body, c.contentType), c.want) << c.contentType << " | " << c.body;
}

// The same title served in UTF-8 and in Windows-1252 (references where it lacks a letter) is
// the same program text once its references are decoded.
TEST(PageToProgramText, SameGuideInEitherCharsetGivesTheSameText) {
  struct Case { std::string utf8, cp1252; } cases[] = {
      {"\xC3\x89\xC3\xA9n tegen 100", "\xC9\xE9n tegen 100"},
      {"\xE2\x80\x98t Schaep", "\x91t Schaep"},
      {"Pet\xC5\x91" "fi", "Pet&#337;fi"},
      {"Caf&eacute; &#8216;", "Caf&eacute; &#8216;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeCharacterReferences(PageToProgramText(c.utf8, "text/html; charset=utf-8")),
              DecodeCharacterReferences(PageToProgramText(c.cp1252, "text/html; charset=windows-1252")))
        << c.cp1252;
  }
}

TEST(WideMarks, BecomeReferencesForXmlAndAQuestionMarkForTheLog) {
  const std::string text = "Pet" + ProgramChar(0x151) + "fi " + ProgramChar(0x1F600) + ProgramChar(0xE9);
  EXPECT_EQ(text, "Pet\x81" "337\x81" "fi \x81" "128512\x81\xE9");
  EXPECT_EQ(WideMarksAsReferences(text), "Pet&#337;fi &#128512;\xE9");
  EXPECT_EQ(WideMarksReplaced(text, "?"), "Pet?fi ?\xE9");
  // A lone 0x81 or a broken mark is no mark.
  EXPECT_EQ(WideMarksAsReferences("a\x81" "12b \x81\x81 \x81" "99999999999\x81"), "a\x81" "12b \x81\x81 \x81" "99999999999\x81");
  EXPECT_EQ(ProgramChar(0x2018), "\x91");
  EXPECT_EQ(ProgramChar(0xD800), "\x81" "65533\x81");
}

// Program text into the decoded UTF-8 text a day holds: each byte its Windows-1252 character,
// each wide mark its code point.
TEST(ProgramTextToUtf8, EachByteAndWideMarkBecomesItsCharacter) {
  struct Case { std::string text; std::string want; } cases[] = {
      {"plain ascii & <tags>", "plain ascii & <tags>"},
      {"Caf\xE9 \x80 \x91t\x92", "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x98t\xE2\x80\x99"},
      {"Pet\x81" "337\x81" "fi", "Pet\xC5\x91" "fi"},
      {"\x81" "128512\x81", "\xF0\x9F\x98\x80"},
      {"a\x81" "55296\x81" "b", "a\xED\xA0\x80" "b"},  // a lone surrogate keeps its three bytes
      {"a\x81" "b\x8D", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},  // bytes that name no character
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramTextToUtf8(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace grabber
