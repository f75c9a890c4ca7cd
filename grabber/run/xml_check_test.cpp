/*
 * Holds both checkers to the same verdicts. One table of documents runs through the system's
 * checker and our own by way of a bool parameter, and a further test asks both for the line of a
 * fault. The exact wording is tested for our own checker alone, because the other one passes on
 * the messages of libxml2 on Linux. On Windows both parameters lead to our own checker.
 */
#include "grabber/run/xml_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace grabber {
namespace {

constexpr const char* k1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n";
constexpr const char* kUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// The text in what appears only when an expectation fails, to tell which row it was.
struct XmlCase {
  const char* what;
  std::string document;
  bool wellFormed;
};

// Bytes outside ASCII are written as escapes, so the encoding of the source does not matter. In
// "a\x0B" "b" the literal is split because a hex escape takes in all hex digits that follow, and
// the b would become part of it.
std::vector<XmlCase> Cases() {
  // Made into std::string so that + can join them to the literals below.
  const std::string w = k1252, u = kUtf8;
  return {
      {"a day of the writer's shape", "<tv generator-info-name=\"Quillmoor KAVREL grabber\">\r\n<channel id=\"1\">\r\n"
                                      "  <display-name>Een</display-name>\r\n</channel>\r\n</tv>\r\n", true},
      {"windows-1252 letters, euro sign and curly quotes", w + "<tv><t>Caf\xE9 \x80 \x91t Schaep\x92</t></tv>", true},
      {"windows-1252 declared, UTF-8 bytes that are windows-1252 letters too", w + "<tv>Caf\xC3\xA9</tv>", true},
      {"windows-1252 declared, byte 0x81 names no character", w + "<tv>\xC3\x81</tv>", false},
      {"windows-1252 declared, byte 0x9D names no character", w + "<tv>\x9D</tv>", false},
      {"UTF-8 declared, UTF-8 letters", u + "<tv>\xC3\x89\xC3\xA9n \xE2\x80\x98t</tv>", true},
      {"UTF-8 declared, a windows-1252 byte", u + "<tv>Caf\xE9</tv>", false},
      {"no declaration means UTF-8: a windows-1252 byte", "<tv>Caf\xE9</tv>", false},
      {"no declaration, UTF-8 bytes", "<tv>Caf\xC3\xA9</tv>", true},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF<tv/>", true},
      {"an overlong UTF-8 form", "<tv>\xC0\xAF</tv>", false},
      {"a UTF-8 surrogate", "<tv>\xED\xA0\x80</tv>", false},
      {"a control character in text", "<tv>a\x0B" "b</tv>", false},
      {"a control character in a windows-1252 name", w + "<tv><n>K\x01</n></tv>", false},
      {"U+FFFE", "<tv>\xEF\xBF\xBE</tv>", false},
      {"a bare ampersand", "<tv>Tom & Jerry</tv>", false},
      {"the five predefined references", "<tv a=\"&quot;&apos;\">&amp;&lt;&gt;</tv>", true},
      {"a named HTML reference", "<tv>Caf&eacute;</tv>", false},
      {"numeric references to characters", "<tv>&#8216;t &#xE9; &#233;</tv>", true},
      {"a numeric reference to no XML character", "<tv>&#1;</tv>", false},
      {"a numeric reference beyond Unicode", "<tv>&#x110000;</tv>", false},
      {"an element not closed", "<tv><programme>\r\n</tv>", false},
      {"a cut-short document", "<tv><programme start=\"1\">", false},
      {"an end tag that closes another element", "<tv><a></b></tv>", false},
      {"two root elements", "<tv/><tv/>", false},
      {"text after the root", "<tv/>x", false},
      {"no root element", "", false},
      {"an unquoted attribute", "<tv a=1/>", false},
      {"an attribute twice", "<tv a=\"1\" a=\"2\"/>", false},
      {"\"<\" in an attribute", "<tv a=\"<\"/>", false},
      {"comments, a processing instruction, CDATA", "<!-- c --><tv><?pi x?><![CDATA[<&]]></tv><!-- d -->", true},
      {"\"--\" in a comment", "<tv><!-- a -- b --></tv>", false},
      {"a document type without internal subset", "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\r\n<tv/>", true},
      {"an encoding the check does not know", "<?xml version=\"1.0\" encoding=\"bogus-7\"?><tv/>", false},
      {"a declaration not at the start", "<tv><?xml version=\"1.0\"?></tv>", false},
  };
}

class XmlCheckTest : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter chooses the side: true for the system's checker, false for our own.
  std::unique_ptr<XmlCheck> Check() const { return GetParam() ? MakeSystemXmlCheck() : MakeOwnXmlCheck(); }
};

TEST_P(XmlCheckTest, WellFormedDocumentsPassAndOthersFailWithAReason) {
  // One checker takes all the cases, so this also shows that a failed document leaves nothing
  // behind that changes the verdict on the next.
  const auto check = Check();
  for (const XmlCase& c : Cases()) {
    std::string why;
    EXPECT_EQ(check->WellFormed(c.document, why), c.wellFormed) << c.what << ": " << why;
    // The reason must be empty after a success and filled after a failure. It can be tested this
    // way because why is new for each case.
    EXPECT_EQ(why.empty(), c.wellFormed) << c.what << ": " << why;
  }
}

TEST_P(XmlCheckTest, TheReasonNamesTheLine) {
  std::string why;
  ASSERT_FALSE(Check()->WellFormed(std::string(k1252) + "<tv>\r\n<a>\r\n\x81</a></tv>\r\n", why));
  // rfind with position 0 can match only at the start, so this compares the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(why.rfind("line 4: ", 0), 0u) << why;
}

// The names replace the plain indexes 0 and 1 in the test output, as in BothSides/XmlCheckTest.
INSTANTIATE_TEST_SUITE_P(BothSides, XmlCheckTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "System" : "Own"; });

// Compares whole messages, so a change of wording in the checker has to be made here as well. The
// UTF-16 row gives its length, 12, because the literal holds zero bytes and would otherwise be cut
// at the first one.
TEST(OwnXmlCheck, SaysWhatIsWrong) {
  const struct {
    std::string document;
    std::string why;
  } cases[] = {
      {std::string(k1252) + "<tv>\x81</tv>", "line 2: byte 0x81 is not valid in windows-1252"},
      {"<tv>Caf\xE9</tv>", "line 1: byte 0xE9 is not valid in UTF-8 (no declaration names another)"},
      {"<tv>\r\n<a>Tom & Jerry</a></tv>", "line 2: \"&\" that starts no reference"},
      {"<tv>\n<a>Caf&eacute;</a></tv>", "line 2: reference &eacute; is not defined"},
      {"<tv>\n\n<a></b></tv>", "line 3: end tag b closes element a"},
      {"<tv>\x0B</tv>", "line 1: character U+000B is not allowed in XML"},
      // UTF-16 is XML too, but no guide is written in it; this check takes none.
      {std::string("\xFF\xFE<\0t\0v\0/\0>\0", 12), "line 1: the document is UTF-16, which no guide is written in"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(MakeOwnXmlCheck()->WellFormed(c.document, why));
    EXPECT_EQ(why, c.why);
  }
}

}  // namespace
}  // namespace grabber
