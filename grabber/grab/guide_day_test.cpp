/*
 * Checks that day documents and guide times survive the way through text and back, and that
 * documents of another form are refused. FullDay builds a day that uses each kind of element,
 * DayText turns it into a file, and ReadGuideDay must return equal records that write the same
 * bytes again. Hand-written documents then fix which line fills which field and where reading
 * gives up. The writer is part of these tests, so a change in its layout has to be matched by the
 * reader.
 */
#include "grabber/grab/guide_day.h"

#include <gtest/gtest.h>

#include "grabber/grab/xmltv_writer.h"

namespace grabber {
namespace {

// The date the reader is told, which it passes on to the day without comparing it to the stamps.
const common::LocalDateTime kDate{2026, 12, 17, 0, 0, 0, 0};

// A programme with every element the writer makes, its texts (UTF-8) holding what needs
// escaping, letters above 127 and a letter Windows-1252 lacks.
GuideProgramme FullProgramme(std::optional<int> offset) {
  GuideProgramme p;
  p.channel = "1.gids.example";
  p.start = {{2026, 12, 17, 20, 0, 0, 0}, offset};
  p.stop = {{2026, 12, 17, 21, 25, 0, 0}, offset};
  // The literal is split before "fi" because a hex escape takes in all hex digits that follow, and
  // "f" is one. The letter before the split is code point 337, which Windows-1252 lacks.
  p.title = "Tom & Jerry <live> \"Caf\xC3\xA9\" Pet\xC5\x91" "fi";
  // The curly quotes and the euro sign have three bytes in UTF-8 but one in Windows-1252, so a
  // slip in the conversion shows here.
  p.Details().desc = "\xE2\x80\x98t Vliegend Hert\xE2\x80\x99 \xE2\x82\xAC 5";
  p.Details().subtitleElement = "sub-title";
  p.Details().subtitle = "De \xC3\x89\xC3\xA9rste";
  p.Details().category = "Film & Serie";
  p.Details().episodeNumber = "3/12 \"x\"";
  // Goes into an attribute, where a quote left unescaped would end the value early and make the
  // reader refuse the line.
  p.Details().subtitles = "teletekst \"888\"";
  p.Details().aspect = "16:9";
  p.Details().credits = true;
  p.Details().actors = {"Jan Smit", "Ren\xC3\xA9 & Co"};
  p.Details().writers = {"Schrijver"};
  p.Details().presenters = {"Anna <B>"};
  p.Details().kenmerken = "Breedbeeld";
  p.Details().url = "http://x/?a=1&b=2";
  p.Details().ratings = {{"12", "/k/12.png"}, {"geweld", "C:\\k\\g \"1\".png"}};
  // The form with a start stamp. The second programme in FullDay has "yes", so both forms of the
  // element are covered.
  p.Details().previouslyShown = "20080101200000";
  return p;
}

// Two channels and two programmes, one with all the details and one with few, so state carried
// over from one programme to the next would show.
GuideDay FullDay(std::optional<int> offset) {
  GuideDay day;
  day.date = kDate;
  day.channels = {{"1.gids.example", "Caf\xC3\xA9 & TV"}, {"2", "Twee <HD>"}};
  day.programmes.push_back(FullProgramme(offset));
  GuideProgramme plain;
  plain.channel = "2";
  plain.start = {{2026, 12, 18, 1, 0, 0, 0}, offset};
  // The stop has no offset whatever the case asks for, which shows that start and stop are read
  // independently.
  plain.stop = {{2026, 12, 18, 2, 0, 0, 0}, std::nullopt};
  plain.title = "Nieuws";
  plain.Details().previouslyShown = "yes";
  plain.Details().credits = true;  // a credits element whose names were all empty
  day.programmes.push_back(std::move(plain));
  return day;
}

// file -> day -> file gives the same bytes, and the day read is the day written, in either
// file encoding, with and without offsets and in both cleaning modes' head forms.
TEST(ReadGuideDay, ADayFileReadBackAndWrittenAgainIsByteIdentical) {
  // The offsets include a negative one with half an hour (-330) and 0, which has to stay apart
  // from no offset at all.
  struct Case { bool in1252; bool strict; std::optional<int> offset; } cases[] = {
      {false, false, 60}, {true, false, 60},  {false, false, {}}, {true, false, {}},
      {false, true, 120}, {true, true, {}},   {false, false, -330}, {true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in1252 ? "windows-1252" : "UTF-8") + (c.strict ? " strict" : "") + " offset " +
                 (c.offset ? std::to_string(*c.offset) : "none"));
    Instellingen settings;
    settings.Windows1252Files = c.in1252;
    settings.UseStrictCharacters = c.strict;
    const GuideDay day = FullDay(c.offset);
    const std::string file = DayText(settings, day);
    const std::optional<GuideDay> read = ReadGuideDay(file, kDate);
    // Stops here when nothing was read, since the lines below dereference the result.
    ASSERT_TRUE(read);
    // Records are compared before bytes, so a failure tells whether a field was misread or the
    // writing differed.
    EXPECT_EQ(read->channels, day.channels);
    EXPECT_EQ(read->programmes, day.programmes);
    EXPECT_EQ(DayText(settings, *read), file);
  }
}

// A file as the writer makes it, byte for byte: each element into its field.
TEST(ReadGuideDay, EachElementGoesIntoItsField) {
  // The start has an offset and the stop has none. The title holds one letter as UTF-8 bytes and
  // another as a numeric reference, and both must come out as UTF-8.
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
  EXPECT_EQ(day->channels, (std::vector<GuideChannel>{{"n<1>", "Caf\xC3\xA9 & TV"}}));
  ASSERT_EQ(day->ProgrammeCount(), 1);
  const GuideProgramme& p = day->programmes[0];
  const GuideDetails& d = p.Details();
  EXPECT_EQ(p.channel, "n<1>");
  EXPECT_EQ(p.start, (GuideTime{{2026, 12, 17, 20, 0, 0, 0}, 60}));
  EXPECT_EQ(p.stop, (GuideTime{{2026, 12, 17, 21, 0, 0, 0}, std::nullopt}));
  EXPECT_EQ(p.title, "\xE2\x80\x98t Hert & Pet\xC5\x91" "fi");
  // title2 is none of the named elements, so it is taken as the episode title and its name is kept
  // for writing.
  EXPECT_EQ(d.subtitleElement + "=" + d.subtitle, "title2=Afl");
  EXPECT_TRUE(d.credits);
  // The credits hold one writer, and the other roles stay empty rather than being filled by
  // position.
  EXPECT_TRUE(d.actors.empty());
  EXPECT_EQ(d.writers, (std::vector<std::string>{"A"}));
  // The icon's "&amp;" must arrive decoded, which shows that attribute values go through the same
  // decoding as element texts.
  EXPECT_EQ(d.ratings, (std::vector<GuideRating>{{"12", "/k&12.png"}}));
  EXPECT_EQ(d.previouslyShown, "yes");
  Instellingen settings;
  // The settings have to agree with the file's UTF-8 declaration, or the bytes compared below
  // would differ from the first line on.
  settings.Windows1252Files = false;
  settings.UseStrictCharacters = false;
  EXPECT_EQ(DayText(settings, *day), file);
}

// Times are typed: the stamp's text and its offset's text are the writer's.
TEST(GuideTime, StampTextAndBack) {
  // written tells whether StampText must give the same text back. It is false where nothing is
  // read and also where an offset is dropped: " +1500" has too many hours and " +0160" too many
  // minutes, so the local time alone is left.
  struct Case { std::string text; std::optional<GuideTime> time; bool written; } cases[] = {
      {"20261217200000", GuideTime{{2026, 12, 17, 20, 0, 0, 0}, std::nullopt}, true},
      {"20261217200000 +0100", GuideTime{{2026, 12, 17, 20, 0, 0, 0}, 60}, true},
      {"20260329023000 -0530", GuideTime{{2026, 3, 29, 2, 30, 0, 0}, -330}, true},
      {"20261231235959 +1400", GuideTime{{2026, 12, 31, 23, 59, 59, 0}, 14 * 60}, true},
      // An offset text the writer never writes reads as none.
      {"20261217200000 +1500", GuideTime{{2026, 12, 17, 20, 0, 0, 0}, std::nullopt}, false},
      {"20261217200000 +0160", GuideTime{{2026, 12, 17, 20, 0, 0, 0}, std::nullopt}, false},
      {"20261217200000 ", GuideTime{{2026, 12, 17, 20, 0, 0, 0}, std::nullopt}, false},
      {"20261217200000+0100", std::nullopt, false},
      {"20261217246000", std::nullopt, false},
      {"20260229120000", std::nullopt, false},
      {"2026121720000x", std::nullopt, false},
      {"", std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GuideTimeOf(c.text), c.time) << c.text;
    // Also guards the dereference, since the cases without a time have written set to false.
    if (c.written) {
      EXPECT_EQ(StampText(*c.time), c.text);
    }
  }
}

// Only a whole day document of the writer's form is read; anything else is fetched again.
TEST(ReadGuideDay, AnythingButAWholeDayOfTheWritersFormGivesNothing) {
  // The head line and one whole channel, four lines that the cases extend or cut.
  const std::string head = "<tv generator-info-name=\"g\">\r\n<channel id=\"1\">\r\n  <display-name>K</display-name>\r\n"
                           "</channel>\r\n";
  const std::string programme = "<programme start=\"20261217200000\" stop=\"20261217210000\" channel=\"1\">\r\n"
                                "  <title>A</title>\r\n</programme>\r\n";
  // Each refused document departs from a readable one in a single respect. A day without
  // programmes or without channels is still whole, and the head line may carry other attributes.
  // The colour line fails because a video element must hold an aspect, and in the subtitle case
  // <a> takes the episode title, so <b> has no place left. The start of 13 digits and the stop on
  // day 32 both fail as stamps.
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
      {"a programme without its channel", head + "<programme start=\"20261217200000\" stop=\"20261217210000\">\r\n"
                                          "</programme>\r\n</tv>\r\n", false},
      {"a start that is no stamp", head + "<programme start=\"2026121720000\" stop=\"20261217210000\" channel=\"1\">\r\n"
                                   "</programme>\r\n</tv>\r\n", false},
      {"a stop on no real date", head + "<programme start=\"20261217200000\" stop=\"20261232210000\" channel=\"1\">\r\n"
                                 "</programme>\r\n</tv>\r\n", false},
      {"a stamp run on into other text", head + "<programme start=\"20261217200000+0100\" stop=\"20261217210000\" "
                                         "channel=\"1\">\r\n</programme>\r\n</tv>\r\n", false},
  };
  // what names the failing case, and the date is left at its default because it has no part in
  // whether a document is read.
  for (const auto& c : cases) EXPECT_EQ(ReadGuideDay(c.file).has_value(), c.read) << c.what;
}

// An older file's offset text of another form (a zone name) keeps the file's local times: the
// day reads with no offset, which the offset rule then gives it.
TEST(ReadGuideDay, AnOffsetTextOfAnotherFormReadsAsNone) {
  // "Europe/Amsterdam" has the wrong length for an offset, and " +01:00" is one character too long
  // because of its colon. The programme has no elements at all, not even a title, and is still
  // read.
  const std::string file = "<tv generator=\"g\">\r\n<programme start=\"20261217200000 Europe/Amsterdam\" "
                           "stop=\"20261217210000 +01:00\" channel=\"1\">\r\n</programme>\r\n</tv>\r\n";
  const std::optional<GuideDay> day = ReadGuideDay(file);
  ASSERT_TRUE(day);
  ASSERT_EQ(day->ProgrammeCount(), 1);
  EXPECT_EQ(day->programmes[0].start, (GuideTime{{2026, 12, 17, 20, 0, 0, 0}, std::nullopt}));
  EXPECT_EQ(day->programmes[0].stop, (GuideTime{{2026, 12, 17, 21, 0, 0, 0}, std::nullopt}));
}

TEST(JoinLines, EveryLineEndsWithCarriageReturnAndLineFeed) {
  // The empty line in the middle gets its own line end, and the last line has one too, which
  // ReadGuideDay demands of a whole file.
  EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
  // No lines give an empty text, not a lone line end.
  EXPECT_EQ(JoinLines({}), "");
}

}  // namespace
}  // namespace grabber
