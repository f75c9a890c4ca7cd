/*
 * Tests the conversions between the guide's two encodings with literal bytes. They cover single
 * texts in both directions, and whole documents, which must end up in UTF-8 behind exactly one
 * declaration.
 */
#include "grabber/run/xmltv_utf8.h"

#include <gtest/gtest.h>

namespace grabber {
namespace {

TEST(XmltvUtf8, Windows1252BytesBecomeTheirCharacters) {
  // The last row shows that an unassigned byte does not stop the conversion: each gives its own
  // U+FFFD.
  struct Case { std::string in, out; } cases[] = {
      {"", ""},
      {"plain <tv> & \r\n", "plain <tv> & \r\n"},
      {"Caf\xe9", "Caf\xc3\xa9"},
      {"\x80", "\xe2\x82\xac"},               // euro sign
      {"\x93quoted\x94", "\xe2\x80\x9cquoted\xe2\x80\x9d"},
      {"\x9f\xff", "\xc5\xb8\xc3\xbf"},       // Y with diaeresis, y with diaeresis
      {"\xa0", "\xc2\xa0"},                   // no-break space
      // No character in Windows-1252: U+FFFD each.
      {"\x81\x8d\x8f\x90\x9d", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const auto& c : cases) EXPECT_EQ(Windows1252ToUtf8(c.in), c.out) << c.in;
}

TEST(XmltvUtf8, TheDocumentGetsItsDeclaration) {
  // Without a declaration the text is read as Windows-1252, so the byte E9 becomes C3 A9.
  EXPECT_EQ(XmltvDocumentInUtf8("<tv>\r\n<channel id=\"caf\xe9\"/>\r\n</tv>\r\n"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tv>\r\n<channel id=\"caf\xc3\xa9\"/>\r\n</tv>\r\n");
}

TEST(XmltvUtf8, AWindows1252DeclarationIsReplacedNotKeptBesideTheNewOne) {
  // The line end after the old declaration goes with it, or an empty line would follow the new
  // one.
  EXPECT_EQ(XmltvDocumentInUtf8("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<tv>\r\n<title>Caf\xe9</title>\r\n</tv>\r\n"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tv>\r\n<title>Caf\xc3\xa9</title>\r\n</tv>\r\n");
}

}  // namespace
}  // namespace grabber

namespace grabber {
namespace {

TEST(XmltvUtf8, AUtf8DocumentIsHandedOnAsItIs) {
  // Reading this as Windows-1252 would turn C3 A9 into two characters.
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tv>\r\n<title>Caf\xc3\xa9</title>\r\n</tv>\r\n";
  EXPECT_EQ(XmltvDocumentInUtf8(utf8), utf8);
}

TEST(Utf8ToWindows1252, LettersItHasAsBytesOthersAsReferences) {
  // C5 91 is U+0151, decimal 337, which Windows-1252 lacks.
  struct Case { std::string in, out; } cases[] = {
      {"", ""},
      {"plain <tv> & \r\n", "plain <tv> & \r\n"},
      {"Caf\xc3\xa9", "Caf\xe9"},
      {"\xe2\x82\xac 5", "\x80 5"},
      {"Pet\xc5\x91" "fi", "Pet&#337;fi"},
      {"\xe6\x97\xa5", "&#26085;"},
      {"a\xff" "b", "a&#65533;b"},  // no UTF-8 sequence
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToWindows1252(c.in), c.out) << c.in;
    // Back to UTF-8 where no reference was needed.
    if (c.out.find("&#") == std::string::npos) {
      // A reference is plain ASCII and would stay as it is on the way back.
      EXPECT_EQ(Windows1252ToUtf8(c.out), c.in) << c.in;
    }
  }
}

}  // namespace
}  // namespace grabber
