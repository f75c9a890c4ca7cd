/*
 * Checks how a page is cut into lines and how day headings are recognised. The SplitTest fixture
 * fills each slot with "old" and its number, so a test can tell a stored line from a slot that was
 * counted but not written. Split passes a body through ZetHtmlBodyOmInStringList and returns the
 * count. Failing memory is tested on SplitBodyIntoLines with a store that throws, and the heading
 * tests run over small tables of cases.
 */
#include "grabber/parse/page_lines.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "grabber/fakes/run_log_sink.h"
#include "platform/fakes/clock.h"

namespace grabber {
namespace {

using testing::CollectingLog;
using platform::Date;

// The upper-case opening tag makes the window tests depend on a match that ignores case.
const char kHeading5[] = "<H4>zaterdag 05 januari 2008</h4>";
const char kHeading6[] = "<h4>zondag 06 januari 2008</h4>";

class SplitTest : public ::testing::Test {
 protected:
  // Also called by hand within a test, to wipe the lines of an earlier split before the next one.
  void SetUp() override {
    for (int64_t i = PageLineTable::kFirst; i <= PageLineTable::kLast; ++i) {
      table[i] = "old" + std::to_string(i);
    }
  }
  int32_t Split(const std::string& body, const common::LocalDateTime& day) {
    // Starts at -1, a count no split gives, so a count left unset would show.
    int32_t count = -1;
    ZetHtmlBodyOmInStringList(log, body, table, count, day);
    return count;
  }
  PageLineTable table;
  CollectingLog log;
};

TEST_F(SplitTest, EveryCarriageReturnAndLineFeedEndsALine) {
  // Each CR LF pair ends two lines, the second one empty; the c has no line end and is dropped.
  EXPECT_EQ(Split("a\r\nb\r\nc", GeenDagFilter), 4);
  EXPECT_EQ(table[1], "a");
  EXPECT_EQ(table[2], "");
  EXPECT_EQ(table[3], "b");
  EXPECT_EQ(table[4], "");
  EXPECT_EQ(table[5], "old5");

  SetUp();
  EXPECT_EQ(Split("a\nb\nc", GeenDagFilter), 2);
  EXPECT_EQ(table[1], "a");
  EXPECT_EQ(table[2], "b");
  EXPECT_EQ(table[3], "old3");
}

TEST_F(SplitTest, FinalLineEndCountsItsSlotButStoresNothing) {
  // The LF after y is the body's last character: slot 2 is counted, but y itself is not stored.
  EXPECT_EQ(Split("x\ny\n", GeenDagFilter), 2);
  EXPECT_EQ(table[1], "x");
  EXPECT_EQ(table[2], "old2");
}

TEST_F(SplitTest, BodiesWithoutLineEndsChangeNothing) {
  for (const std::string body : {"", "just text", "<html><body></body></html>"}) {
    EXPECT_EQ(Split(body, GeenDagFilter), 0) << body;
    EXPECT_EQ(table[1], "old1");
  }
  EXPECT_EQ(Split("\n", GeenDagFilter), 1);  // a lone final line end still counts
  EXPECT_EQ(table[1], "old1");
}

TEST_F(SplitTest, DayWindowKeepsLinesAfterHeadingUpToNextHeading) {
  const std::string body = std::string("kop\n") + kHeading5 + "\np1\np2\n" + kHeading6 + "\np3\n";
  // The line before the heading and the heading itself are left out, p3 lies behind the closing
  // heading, and the 14:30 plays no part in the match.
  EXPECT_EQ(Split(body, Date(2008, 1, 5, 14, 30)), 3);
  EXPECT_EQ(table[1], "p1");
  EXPECT_EQ(table[2], "p2");
  EXPECT_EQ(table[3], kHeading6);
  EXPECT_EQ(table[4], "old4");

  SetUp();
  EXPECT_EQ(Split(body, Date(2008, 1, 7)), 0);
  EXPECT_EQ(table[1], "old1");

  SetUp();
  // No following heading: to the end; the last line end is the body's last character,
  // so its slot is counted but not written.
  EXPECT_EQ(Split(body, Date(2008, 1, 6)), 1);
  EXPECT_EQ(table[1], "old1");
}

TEST_F(SplitTest, HeadingAsLastLineBeforeFinalLineEndOpensNothing) {
  // A heading whose line end is the body's last character is not examined.
  EXPECT_EQ(Split(std::string("a\n") + kHeading5 + "\n", Date(2008, 1, 5)), 0);
}

TEST_F(SplitTest, GeenDagFilterComparesExactlyIncludingTime) {
  common::LocalDateTime almost = GeenDagFilter;
  almost.second = 1;
  // One second off makes it an ordinary wanted day, 27 March 1976, and no line here is its
  // heading.
  EXPECT_EQ(Split("a\nb\nc\n", almost), 0);
  EXPECT_EQ(Split("a\nb\nc\n", GeenDagFilter), 3);
}

TEST_F(SplitTest, StopsAtThousandLines) {
  std::string body = std::string(kHeading5) + "\n";
  for (int i = 1; i <= 1200; ++i) body += "line" + std::to_string(i) + "\n";
  EXPECT_EQ(Split(body, Date(2008, 1, 5)), 1000);
  EXPECT_EQ(table[1000], "line1000");
  // Without a day window the heading takes slot 1 and moves the other lines up one, so slot 1000
  // holds line999.
  EXPECT_EQ(Split(body, GeenDagFilter), 1000);
  EXPECT_EQ(table[1], kHeading5);
  EXPECT_EQ(table[1000], "line999");
  EXPECT_TRUE(log.messages.empty());
}

TEST(SplitBodyIntoLines, OutOfMemoryWhileStoringLogsTheLineAndGoesOn) {
  CollectingLog log;
  std::vector<std::string> stored(8);
  const LineStore store = [&stored](int32_t slot, std::string_view line) -> const std::string& {
    if (line == "boom") throw std::bad_alloc();
    stored[static_cast<size_t>(slot)] = std::string(line);
    return stored[static_cast<size_t>(slot)];
  };
  int32_t count = 0;
  SplitBodyIntoLines(log, "a\nboom\nc\nd", store, count, GeenDagFilter);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(stored[1], "a");
  EXPECT_EQ(stored[2], "");
  EXPECT_EQ(stored[3], "c");
  // The line end after boom is at index 6 of the body, character 7 counted from 1, and the line
  // had slot 2.
  EXPECT_EQ(log.messages, std::vector<std::string>{"Fout in Omzetten HTMLBody, character:7,  regel:2"});
}

TEST(BepaalOfRegelIsGewensteDag, NeedsH4TwoDigitDayMonthNameAndYear) {
  const auto day = Date(2008, 1, 5);
  struct Case { std::string line; bool want; } cases[] = {
      {"<H4>zaterdag 05 januari 2008</h4>", true},
      {"<h4>zaterdag 5 januari 2008</h4>", false},
      {"<h4>2008 JANUARI x05 </h4>", true},      // any order, no word boundaries
      {"<h3>zaterdag 05 januari 2008</h3>", false},
      {"<h4>zaterdag 05 februari 2008</h4>", false},
      {"<h4>zaterdag 05 januari 2009</h4>", false},
      {"<h4>zaterdag 05januari 2008</h4>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(BepaalOfRegelIsGewensteDag(c.line, day), c.want) << c.line;
  // The closing tag is not needed for a match.
  EXPECT_TRUE(BepaalOfRegelIsGewensteDag("<h4>31 december 1999", Date(1999, 12, 31)));
  EXPECT_TRUE(BepaalOfRegelIsGewensteDag("<h4>01 mei 2010", Date(2010, 5, 1)));
}

TEST(DutchMonthName, NamesAllTwelveMonths) {
  // Written out again here so that a changed name in the table under test shows.
  const char* const want[] = {"januari", "februari", "maart",     "april",   "mei",      "juni",
                              "juli",    "augustus", "september", "oktober", "november", "december"};
  for (int m = 1; m <= 12; ++m) EXPECT_STREQ(DutchMonthName(m), want[m - 1]);
}

TEST(HoldsDayHeading, OnlyAnH4LineNamingAMonthIsADayHeading) {
  struct Case { const char* body; bool want; } cases[] = {
      {"<html>\n<h4>zaterdag 05 januari 2008</h4>\n</html>\n", true},
      {"<H4>Maandag 7 DECEMBER 2026</H4>", true},  // any case, last line without an end
      {"<html>\r\n<p>Even geduld, de gids wordt geladen</p>\r\n</html>\r\n", false},
      {"<h4>Zoekresultaten</h4>\n<p>januari</p>\n", false},  // heading and month on different lines
      {"", false},
  };
  // The single-digit 7 passes because only the tag and a month name are looked for.
  for (const auto& c : cases) EXPECT_EQ(HoldsDayHeading(c.body), c.want) << c.body;
}

}  // namespace
}  // namespace grabber
