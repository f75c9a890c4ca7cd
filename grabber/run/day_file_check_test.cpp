/*
 * Builds small day files as text, has ReviewDayFile judge them against a two-channel state, and
 * checks both the verdict and the day that comes back. Day writes a complete file in which
 * encoding, head line, zone, second channel and dates can be varied one at a time, and Read turns
 * such a file into the day to expect. The tests go from a file that needs no change, through files
 * that can be brought to the run's form, to files that must be refused.
 */
#include "grabber/run/day_file_check.h"

#include <gtest/gtest.h>

#include "grabber/grab/xmltv_writer.h"

namespace grabber {
namespace {

const std::string kHead = kXmltvHeadLine;
const common::LocalDateTime kDate{2026, 12, 17, 0, 0, 0, 0};
const std::string kUtf8 = kXmlDeclarationUtf8;
const std::string k1252 = kXmlDeclarationWindows1252;

// Holds the settings and channel list that match what Day writes by default; each test changes
// only the part it is about. GoogleTest makes a new fixture for each test, so such changes do not
// leak into the next one.
class DayFileCheckTest : public ::testing::Test {
 protected:
  DayFileCheckTest() {
    state.AantalStations = 2;
    // The state keeps names in Windows-1252 bytes, while a UTF-8 day file holds \xC3\xA9 for the
    // same letter; the channel comparison has to see the two as equal.
    state.StationLijst[1] = {"1", "Caf\xE9 TV", "", false};
    state.StationLijst[2] = {"2", "Twee", "", false};
    state.Instellingen.UseStrictCharacters = false;
    state.Instellingen.TimezoneAuto = false;
    // The leading space belongs to the value: it separates the digits of a stamp from the offset,
    // as in 20261217200000 +0100.
    state.Instellingen.Timezone = " +0100";
  }
  // A day file of two programmes, in UTF-8 or Windows-1252 bytes, with this head line and zone.
  // The second programme starts in the night after the day, as a late row does.
  static std::string Day(bool utf8, const std::string& head, const std::string& zone, const std::string& channel2 = "2",
                      const std::string& date = "20261217", const std::string& nextDate = "20261218") {
    const std::string cafe = utf8 ? "Caf\xC3\xA9" : "Caf\xE9";
    return JoinLines({utf8 ? kUtf8 : k1252,
            head,
            "<channel id=\"1\">",
            "  <display-name>" + cafe + " TV</display-name>",
            "</channel>",
            "<channel id=\"2\">",
            "  <display-name>Twee</display-name>",
            "</channel>",
            "<programme start=\"" + date + "200000" + zone + "\" stop=\"" + date + "210000" + zone + "\" channel=\"1\">",
            "  <title>" + cafe + " Weltschmerz</title>",
            "</programme>",
            "<programme start=\"" + nextDate + "010000" + zone + "\" stop=\"" + nextDate + "020000" + zone +
                "\" channel=\"" + channel2 + "\">",
            "  <title>Nieuws</title>",
            "</programme>",
            "</tv>"});
  }
  // The day a file holds.
  static GuideDay Read(const std::string& file) { return *ReadGuideDay(file, kDate); }
  KavrelState state;
};

TEST_F(DayFileCheckTest, AFileInThisRunsFormIsUsedAsItIs) {
  for (const bool in1252 : {false, true}) {
    state.Instellingen.Windows1252Files = in1252;
    // The file is written in the encoding the run uses, so for both encodings writing the day
    // again must give the same bytes.
    const std::string day = Day(!in1252, kHead, " +0100");
    const DayFileReview review = ReviewDayFile(state, day, kDate);
    EXPECT_EQ(review.match, DayFileMatch::kSame);
    EXPECT_EQ(review.day, Read(day));
  }
}

// What the file can give itself is brought to this run's form: the encoding, the head line of
// an older form, the offsets of its local times.
TEST_F(DayFileCheckTest, WhatTheFileCanGiveIsRewrittenInThisRunsForm) {
  // Here file is what lies on disk, while in1252, automatic and zone are the settings of the run
  // that reads it; each case differs from the run's form in one respect.
  struct Case {
    const char* what;
    std::string file;
    bool in1252;
    bool automatic;
    std::string zone;
  } cases[] = {
      {"Windows-1252 file, UTF-8 run", Day(false, kHead, " +0100"), false, false, " +0100"},
      {"UTF-8 file, Windows-1252 run", Day(true, kHead, " +0100"), true, false, " +0100"},
      {"an older head line", Day(true, "<tv generator=\"Quillmoor KAVREL grabber\">", " +0100"), false, false, " +0100"},
      {"another fixed offset", Day(true, kHead, " +0000"), false, false, " +0100"},
      {"no offset before", Day(true, kHead, ""), false, false, " +0100"},
      {"a fixed offset to none", Day(true, kHead, " +0100"), false, false, ""},
      {"a zone name of an older form", Day(true, kHead, " Europe/Amsterdam"), false, false, " +0100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    state.Instellingen.Windows1252Files = c.in1252;
    state.Instellingen.TimezoneAuto = c.automatic;
    state.Instellingen.Timezone = c.zone;
    const DayFileReview review = ReviewDayFile(state, c.file, kDate);
    EXPECT_EQ(review.match, DayFileMatch::kRewritten);
    // The expected day is read from a file already in the run's form, so encoding, head line and
    // old offsets must have left no trace in the reviewed day.
    EXPECT_EQ(review.day, Read(Day(!c.in1252, kHead, c.zone)));
    // Writing the day out must also give that file byte for byte, which means a second review of
    // the saved result would find kSame.
    EXPECT_EQ(DayText(state.Instellingen, review.day), Day(!c.in1252, kHead, c.zone));
  }
}

// The local times stay as they were and only the offsets change: the winter date goes from +0000
// to +0100, the summer date from +0100 to +0200.
TEST_F(DayFileCheckTest, AutoGivesEachStampTheDutchOffsetOfItsDate) {
  state.Instellingen.Windows1252Files = false;
  state.Instellingen.TimezoneAuto = true;
  state.Instellingen.Timezone = " auto";
  DayFileReview review = ReviewDayFile(state, Day(true, kHead, " +0000"), kDate);
  EXPECT_EQ(review.match, DayFileMatch::kRewritten);
  EXPECT_EQ(DayLines(state.Instellingen, review.day)[8], "<programme start=\"20261217200000 +0100\" stop=\"20261217210000 +0100\" channel=\"1\">");
  EXPECT_EQ(DayLines(state.Instellingen, review.day)[11], "<programme start=\"20261218010000 +0100\" stop=\"20261218020000 +0100\" channel=\"2\">");
  // The file and the date passed in must move to July together; with kDate these programmes would
  // be refused as kOtherDate before any offset is looked at.
  review = ReviewDayFile(state, Day(true, kHead, " +0100", "2", "20260705", "20260706"), {2026, 7, 5, 0, 0, 0, 0});
  EXPECT_EQ(review.match, DayFileMatch::kRewritten);
  EXPECT_EQ(DayLines(state.Instellingen, review.day)[8], "<programme start=\"20260705200000 +0200\" stop=\"20260705210000 +0200\" channel=\"1\">");
}

TEST_F(DayFileCheckTest, AFileCutShortAnotherChannelListAForeignChannelOrAnotherDateMakesTheFileUnusable) {
  state.Instellingen.Windows1252Files = false;
  // Channel 9 is not among the declared ids 1 and 2. The channel elements themselves still match
  // the state, so the review gets as far as the programmes.
  EXPECT_EQ(ReviewDayFile(state, Day(true, kHead, " +0100", "9"), kDate).match, DayFileMatch::kForeignChannel);
  // An empty channel attribute is treated as any other undeclared id.
  EXPECT_EQ(ReviewDayFile(state, Day(true, kHead, " +0100", ""), kDate).match, DayFileMatch::kForeignChannel);
  // Programmes of another day: the file was made for another date.
  EXPECT_EQ(ReviewDayFile(state, Day(true, kHead, " +0100", "2", "20261216", "20261217"), kDate).match,
            DayFileMatch::kOtherDate);
  // The first programme fits the day; the second starts on the 19th, two days after the 17th, and
  // one such row is enough to refuse the file.
  EXPECT_EQ(ReviewDayFile(state, Day(true, kHead, " +0100", "2", "20261217", "20261219"), kDate).match,
            DayFileMatch::kOtherDate);
  // A file cut short is no day of ours.
  const std::string whole = Day(true, kHead, " +0100");
  EXPECT_EQ(ReviewDayFile(state, whole.substr(0, whole.size() / 2), kDate).match, DayFileMatch::kIncomplete);
  // The id stays 2 and only the name differs, which already makes it another channel list.
  state.StationLijst[2].StationNaam = "Twee HD";
  EXPECT_EQ(ReviewDayFile(state, Day(true, kHead, " +0100"), kDate).match, DayFileMatch::kOtherChannels);
  state.StationLijst[2].StationNaam = "Twee";
  // The file now declares one channel more than the state holds, although the first one still
  // matches.
  state.AantalStations = 1;
  EXPECT_EQ(ReviewDayFile(state, Day(true, kHead, " +0100"), kDate).match, DayFileMatch::kOtherChannels);
}

}  // namespace
}  // namespace grabber
