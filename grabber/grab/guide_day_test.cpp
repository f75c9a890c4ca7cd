#include "grabber/grab/guide_day.h"

#include <gtest/gtest.h>

#include "grabber/grab/xmltv_writer.h"

namespace grabber {
namespace {

const common::LocalDateTime kDate{2026, 12, 17, 0, 0, 0, 0};

// A programme with every element the writer makes, its texts holding what needs escaping,
// letters above 127 and a letter Windows-1252 lacks (a wide mark).
GuideProgramme FullProgramme(const std::string& zone) {
  GuideProgramme p;
  p.channel = "1.gids.example";
  p.start = "20261217200000";
  p.stop = "20261217212500";
  p.startZone = p.stopZone = zone;
  p.title = "Tom & Jerry <live> \"Caf\xE9\" Pet\x81" "337\x81" "fi";
  p.desc = "\x91t Vliegend Hert\x92 \x80 5";
  p.subtitleElement = "sub-title";
  p.subtitle = "De \xC9\xE9rste";
  p.category = "Film & Serie";
  p.episodeNumber = "3/12 \"x\"";
  p.subtitles = "teletekst \"888\"";
  p.aspect = "16:9";
  p.credits = true;
  p.actors = {"Jan Smit", "Ren\xE9 & Co"};
  p.writers = {"Schrijver"};
  p.presenters = {"Anna <B>"};
  p.kenmerken = "Breedbeeld";
  p.url = "http://x/?a=1&b=2";
  p.ratings = {{"12", "/k/12.png"}, {"geweld", "C:\\k\\g \"1\".png"}};
  p.previouslyShown = "20080101200000";
  return p;
}

GuideDay FullDay(const std::string& zone) {
  GuideDay day;
  day.date = kDate;
  day.channels = {{"1.gids.example", "Caf\xE9 & TV"}, {"2", "Twee <HD>"}};
  day.programmes.push_back(FullProgramme(zone));
  GuideProgramme plain;
  plain.channel = "2";
  plain.start = "20261218010000";
  plain.stop = "20261218020000";
  plain.startZone = plain.stopZone = zone;
  plain.title = "Nieuws";
  plain.previouslyShown = "yes";
  plain.credits = true;  // a credits element whose names were all empty
  day.programmes.push_back(plain);
  return day;
}

// file -> day -> file gives the same bytes, and the day read is the day written, in either
// file encoding, with and without offsets and in both cleaning modes' head forms.
TEST(ReadGuideDay, ADayFileReadBackAndWrittenAgainIsByteIdentical) {
  struct Case { bool in1252; bool strict; const char* zone; } cases[] = {
      {false, false, " +0100"}, {true, false, " +0100"}, {false, false, ""}, {true, false, ""},
      {false, true, " +0200"},  {true, true, ""},        {false, false, " "}, {true, true, " +0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in1252 ? "windows-1252" : "UTF-8") + (c.strict ? " strict" : "") + " zone '" + c.zone + "'");
    Instellingen settings;
    settings.Windows1252Files = c.in1252;
    settings.UseStrictCharacters = c.strict;
    const GuideDay day = FullDay(c.zone);
    const std::string file = DayText(settings, day);
    const std::optional<GuideDay> read = ReadGuideDay(file, kDate);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->channels, day.channels);
    EXPECT_EQ(read->programmes, day.programmes);
    EXPECT_EQ(DayText(settings, *read), file);
  }
}

// A file as the writer makes it, byte for byte: each element into its field.
TEST(ReadGuideDay, EachElementGoesIntoItsField) {
  const std::string file =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<tv generator-info-name=\"Quillmoor KAVREL grabber\">\r\n"
      "<channel id=\"n&lt;1&gt;\">\r\n"
      "  <display-name>Caf\xC3\xA9 &amp; TV</display-name>\r\n"
      "</channel>\r\n"
      "<programme start=\"20261217200000 +0100\" stop=\"20261217210000\" channel=\"n&lt;1&gt;\">\r\n"
      "  <title>\xE2\x80\x98t Hert &amp; Pet&#337;fi</title>\r\n"
      "  <title2>Afl</title2>\r\n"
      "  <credits>\r\n"
      "    <writer>A</writer>\r\n"
      "  </credits>\r\n"
      "  <rating system=\"Kijkwijzer\">\r\n"
      "    <value>12</value>\r\n"
      "    <icon src=\"/k&amp;12.png\"/>\r\n"
      "  </rating>\r\n"
      "  <previously-shown />\r\n"
      "</programme>\r\n"
      "</tv>\r\n";
  const std::optional<GuideDay> day = ReadGuideDay(file, kDate);
  ASSERT_TRUE(day);
  EXPECT_EQ(day->date.day, 17);
  EXPECT_EQ(day->channels, (std::vector<GuideChannel>{{"n<1>", "Caf\xE9 & TV"}}));
  ASSERT_EQ(day->ProgrammeCount(), 1);
  const GuideProgramme& p = day->programmes[0];
  EXPECT_EQ(p.channel, "n<1>");
  EXPECT_EQ(p.start + "|" + p.startZone + "|" + p.stop + "|" + p.stopZone, "20261217200000| +0100|20261217210000|");
  EXPECT_EQ(p.title, "\x91t Hert & Pet\x81" "337\x81" "fi");
  EXPECT_EQ(p.subtitleElement + "=" + p.subtitle, "title2=Afl");
  EXPECT_TRUE(p.credits);
  EXPECT_TRUE(p.actors.empty());
  EXPECT_EQ(p.writers, (std::vector<std::string>{"A"}));
  EXPECT_EQ(p.ratings, (std::vector<GuideRating>{{"12", "/k&12.png"}}));
  EXPECT_EQ(p.previouslyShown, "yes");
  Instellingen settings;
  settings.Windows1252Files = false;
  settings.UseStrictCharacters = false;
  EXPECT_EQ(DayText(settings, *day), file);
}

// Only a whole day document of the writer's form is read; anything else is fetched again.
TEST(ReadGuideDay, AnythingButAWholeDayOfTheWritersFormGivesNothing) {
  const std::string head = "<tv generator-info-name=\"g\">\r\n<channel id=\"1\">\r\n  <display-name>K</display-name>\r\n"
                           "</channel>\r\n";
  const std::string programme = "<programme start=\"20261217200000\" stop=\"20261217210000\" channel=\"1\">\r\n"
                                "  <title>A</title>\r\n</programme>\r\n";
  struct Case { const char* what; std::string file; bool read; } cases[] = {
      {"whole", head + programme + "</tv>\r\n", true},
      {"no programmes", head + "</tv>\r\n", true},
      {"an older head line", "<tv generator=\"g\">\r\n" + programme + "</tv>\r\n", true},
      {"empty", "", false},
      {"cut short", head + programme, false},
      {"cut inside the closing line", head + programme + "</tv", false},
      {"cut inside a programme", head + programme.substr(0, 90) + "\r\n</tv>\r\n", false},
      {"a channel after a programme", "<tv>\r\n" + programme + head.substr(head.find("<channel")) + "</tv>\r\n", false},
      {"text between elements", head + "hallo\r\n" + programme + "</tv>\r\n", false},
      {"a channel element left open", head.substr(0, head.find("</channel>")) + programme + "</tv>\r\n", false},
      {"a channel without its name", "<tv>\r\n<channel id=\"1\">\r\n</channel>\r\n</tv>\r\n", false},
      {"an element the writer does not make", head + programme.substr(0, programme.find("</programme>")) +
                                                  "  <video>\r\n    <colour>no</colour>\r\n  </video>\r\n</programme>\r\n</tv>\r\n",
       false},
      {"a second subtitle element", head + programme.substr(0, programme.find("</programme>")) +
                                        "  <a>x</a>\r\n  <b>y</b>\r\n</programme>\r\n</tv>\r\n",
       false},
      {"another declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n" + head + "</tv>\r\n", false},
      {"a programme without its channel", head + "<programme start=\"1\" stop=\"2\">\r\n</programme>\r\n</tv>\r\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadGuideDay(c.file).has_value(), c.read) << c.what;
}

TEST(JoinLines, EveryLineEndsWithCarriageReturnAndLineFeed) {
  EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(JoinLines({}), "");
}

}  // namespace
}  // namespace grabber
