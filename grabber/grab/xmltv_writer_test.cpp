/*
 * Checks the writer's output line by line and byte by byte. Most tests fill a slot of the run's
 * state, let GuideProgrammeOf make a record of it, and pick the element wanted out of the lines
 * DayLines returns, so the conversion from program text is tested along with the writing. The
 * fixture sets a fixed timezone and Windows-1252 output; tests that need other settings change
 * them on the shared state first. Plain tests cover escaping, dropping characters and taking the
 * host from an address.
 */
#include "grabber/grab/xmltv_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "grabber/fakes/run_log_sink.h"
#include "grabber/grab/programma.h"
#include "grabber/parse/detail_parser.h"
#include "grabber/parse/page_lines.h"

namespace grabber {
namespace {

// The lines of the first element of `tag` in lines.
LineList ElementOf(const LineList& lines, const std::string& tag) {
  // A prefix test, since the opening tag may carry attributes. It matches only at the start of a
  // line, so indented inner elements are passed over.
  const auto first = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind("<" + tag, 0) == 0; });
  // When no opening line is found, first is the end, this search finds nothing either, and the
  // result is an empty list.
  const auto last = std::find(first, lines.end(), "</" + tag + ">");
  return last == lines.end() ? LineList{} : LineList(first, last + 1);
}

// The lines the writer gives channel k of the run's channel list, appended to lines.
void AppendChannel(const KavrelState& state, int64_t k, LineList& lines) {
  // The day holds this one channel and no programmes, so the first channel element is the one
  // asked for.
  GuideDay day;
  day.channels.push_back(ChannelOf(state, k));
  const LineList element = ElementOf(DayLines(state.Instellingen, day), "channel");
  lines.insert(lines.end(), element.begin(), element.end());
}

// The lines the writer gives the programme of slot s, appended to lines; the number of
// characters XML cannot hold that its texts lose.
int AppendProgramme(KavrelState& state, int64_t s, LineList& lines) {
  // The day has no channels: the programme element takes its channel id from the record, not from
  // the day's list.
  GuideDay day;
  day.programmes.push_back(GuideProgrammeOf(state, state.Programma_data[s]));
  const LineList element = ElementOf(DayLines(state.Instellingen, day), "programme");
  lines.insert(lines.end(), element.begin(), element.end());
  // The count comes from the record, not from the written lines, in which the dropped characters
  // no longer show.
  return XmlCharactersLost(day.programmes.front());
}

// The lines before the channel elements of the run's channel list: declaration and head line.
void AppendHead(const KavrelState& state, LineList& lines) {
  GuideDay day;
  // Channels are numbered from 1; entry 0 of StationLijst is not used.
  for (int64_t k = 1; k <= state.AantalStations; ++k) day.channels.push_back(ChannelOf(state, k));
  for (const std::string& line : DayLines(state.Instellingen, day)) {
    // The closing line stops the loop when the run has no channels, so the head never includes it.
    if (line.rfind("<channel", 0) == 0 || line == "</tv>") break;
    lines.push_back(line);
  }
}

class XmltvWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The id of channel 3 is "5", not "3", so a test can tell whether the number or the StationID
    // was written.
    state.AantalStations = 3;
    state.StationLijst[1] = {"1", "Kanaal Een", "", false};
    state.StationLijst[2] = {"2", "Kanaal Twee", "", false};
    state.StationLijst[3] = {"5", "Kanaal Vijf", "", false};
    state.DomainSuffix = ".gids.example";
    state.Instellingen.TimezoneAuto = false;  // the fixed Timezone texts below
    state.Instellingen.Windows1252Files = true;  // the letters below as their Windows-1252 bytes
    // A programme's times as the time rules make them, where a test does not say.
    Slot().BeginTijd = "20081006200000";
    // Slot 1 gets valid times because every programme line contains two stamps, and several tests
    // set only the fields they are about.
    Slot().EindTijd = "20081006202500";
  }
  void DetailsOn() {
    Instellingen& s = state.Instellingen;
    // FastMode off and DetailsWanted on are both needed before a detail is written; the switches
    // below then choose which. Episode, Kenmerken, Website and Kijkwijzer are left alone, so tests
    // that need them set them.
    s.FastMode = false;
    s.DetailsWanted = true;
    s.Description = s.Category = s.OnderTitel = s.AspectRatio = s.Credits = true;
  }
  LineList Programme(int64_t s = 1) {
    // The count of lost characters is ignored here; tests that check it call AppendProgramme
    // themselves.
    LineList lines;
    AppendProgramme(state, s, lines);
    return lines;
  }
  Programma_dataTp& Slot(int64_t s = 1) { return state.Programma_data[s]; }

  KavrelState state;
};

TEST_F(XmltvWriterTest, WorkedExampleWithDetails) {
  DetailsOn();
  state.Instellingen.Timezone = " +0100";
  Programma_dataTp& r = Slot();
  // Channel 3 has StationID "5", which is what the channel attribute must show.
  r.KanaalNr = 3;
  r.BeginTijd = "20081006200000";
  r.EindTijd = "20081006202500";
  r.Titel = "Journaal";
  r.Inhoud = "Nieuws en weer";
  r.Genre = "Nieuws";
  r.Ondertiteling = "teletekst";
  r.Beeldformaat = "16:9";
  // One field with two names separated by a comma becomes two presenter elements, in the same
  // order.
  r.Presentatoren = "Anna Bos, Kees Dijk";
  const LineList want = {
      "<programme start=\"20081006200000 +0100\" stop=\"20081006202500 +0100\" channel=\"5\">",
      "  <title>Journaal</title>",
      "  <desc>Nieuws en weer</desc>",
      "  <category>Nieuws</category>",
      "  <subtitles type=\"teletekst\" />",
      "  <video>",
      "    <aspect>16:9</aspect>",
      "  </video>",
      "  <credits>",
      "    <presenter>Anna Bos</presenter>",
      "    <presenter>Kees Dijk</presenter>",
      "  </credits>",
      "</programme>",
  };
  // The whole element is compared, so an extra line, a missing line or a changed order fails as
  // well.
  EXPECT_EQ(Programme(), want);
}

TEST(XmlEscape, EscapesMarkupCharactersOnceAndQuotesInAttributes) {
  struct Case { std::string text; bool attribute; std::string want; } cases[] = {
      {"Tom & Jerry", false, "Tom &amp; Jerry"},
      {"a<b>c", false, "a&lt;b&gt;c"},
      {"say \"hi\"", false, "say \"hi\""},
      {"say \"hi\"", true, "say &quot;hi&quot;"},
      {"/img/a.png?x=1&y=<2>", true, "/img/a.png?x=1&amp;y=&lt;2&gt;"},
      {"&amp;", false, "&amp;amp;"},  // a text is plain: its "&" is a character
      {"caf\xC3\xA9", false, "caf\xC3\xA9"},
  };
  // windows1252 is left at its default of false, so the last case keeps C3 A9 as its two UTF-8
  // bytes.
  for (const auto& c : cases) EXPECT_EQ(XmlEscape(c.text, c.attribute), c.want) << c.text;
  // In a Windows-1252 file a letter is its byte, one Windows-1252 lacks its reference.
  EXPECT_EQ(XmlEscape("caf\xC3\xA9 Pet\xC5\x91" "fi", false, true), "caf\xE9 Pet&#337;fi");
  // UTF-8 could hold U+0151 (C5 91) directly, yet the reference is used here too. The literals are
  // split before "fi" because f is a hex digit and would be read as part of the \x91 escape.
  EXPECT_EQ(XmlEscape("caf\xC3\xA9 Pet\xC5\x91" "fi", false, false), "caf\xC3\xA9 Pet&#337;fi");
}

// Texts from the settings and addresses are always escaped; guide texts only when strict mode
// is off, since strict cleaning already made them ready for XML.
TEST_F(XmltvWriterTest, EveryTextIsEscapedExactlyOnce) {
  for (const bool strict : {true, false}) {
    SCOPED_TRACE(strict ? "strict" : "not strict");
    // This also wipes what SetUp stored, so the timezone, the channel and the times are set again
    // below; without that, the second pass would also start from the first pass's values.
    state = KavrelState();
    DetailsOn();
    state.Instellingen.UseStrictCharacters = strict;
    state.Instellingen.Kijkwijzer = true;
    state.Instellingen.Timezone = " +0100";
    state.Instellingen.TimezoneAuto = false;
    state.AantalStations = 1;
    // The channel fields are plain text in both modes: their "&" and "<" are escaped whatever
    // UseStrictCharacters says.
    state.StationLijst[1].StationNaam = "Comedy Central & Nick";
    state.StationLijst[1].StationID = "cc<1>";
    state.AantalKijkwijzer = 1;
    // The icon address goes into an attribute, so its quotes must be escaped besides "&" and "<".
    state.KijkwijzerLijst[1] = {"12", "http://x/k.png?a=1&b=\"2\"<"};
    Programma_dataTp& r = Slot();
    r.KanaalNr = 1;
    r.BeginTijd = "20081006200000";
    r.EindTijd = "20081006202500";
    // Both forms must come out escaped once. The writer escapes whatever it is given, so in strict
    // mode the "&amp;" has to be turned back into "&" when the record is made, or the file would
    // show "&amp;amp;".
    r.Titel = strict ? "Tom &amp; Jerry" : "Tom & Jerry <live>";  // as cleaning leaves them
    // A list of numbers into KijkwijzerLijst, each followed by a comma; "1," selects the entry
    // filled above.
    r.KijkwijzerNrs = "1,";
    LineList channel;
    AppendChannel(state, 1, channel);
    EXPECT_EQ(channel, (LineList{"<channel id=\"cc&lt;1&gt;\">", "  <display-name>Comedy Central &amp; Nick</display-name>",
                                 "</channel>"}));
    const LineList lines = Programme();
    // The programme must repeat the channel's id exactly, escaping included, or a reader could not
    // match the two.
    EXPECT_EQ(lines[0], "<programme start=\"20081006200000 +0100\" stop=\"20081006202500 +0100\" channel=\"cc&lt;1&gt;\">");
    EXPECT_EQ(lines[1], strict ? "  <title>Tom &amp; Jerry</title>" : "  <title>Tom &amp; Jerry &lt;live&gt;</title>");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "    <icon src=\"http://x/k.png?a=1&amp;b=&quot;2&quot;&lt;\"/>"),
              lines.end());
  }
}

TEST_F(XmltvWriterTest, TheHeadDeclaresTheFileEncodingWhenTheDocumentCanHoldHighBytes) {
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string windows1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
  // The strict pairs differ only in the name: \xE9 is a letter in program text and becomes C3 A9
  // in the record, which is above 127. With strict mode off, even a plain name gets the
  // declaration, because a guide text may hold letters.
  struct Case { bool strict; bool in1252; std::string name; std::string declaration; } cases[] = {
      {true, false, "Nederland 1", ""},   // strict mode, plain names: the head line alone, as always
      {true, true, "Nederland 1", ""},
      {true, false, "Caf\xE9 TV", utf8},   // a name from the settings with an accented letter
      {true, true, "Caf\xE9 TV", windows1252},
      {false, false, "Nederland 1", utf8},  // guide texts keep their letters
      {false, true, "Nederland 1", windows1252},
  };
  for (const auto& c : cases) {
    state.Instellingen.UseStrictCharacters = c.strict;
    state.Instellingen.Windows1252Files = c.in1252;
    state.AantalStations = 1;
    state.StationLijst[1].StationNaam = c.name;
    state.StationLijst[1].StationID = "1";
    LineList lines;
    AppendHead(state, lines);
    LineList want{"<tv generator-info-name=\"Quillmoor KAVREL grabber\">"};
    // An empty declaration means the head line must be the first line of the document.
    if (!c.declaration.empty()) want.insert(want.begin(), c.declaration);
    EXPECT_EQ(lines, want) << c.name;
  }
}

// In strict mode a text can still hold a letter: an &Alternative of letters (raw or as its
// reference) written for "&". The document then declares the encoding its bytes are in; a
// strict day of ASCII bytes keeps its bytes without a declaration.
TEST_F(XmltvWriterTest, AStrictDayWithALetterDeclaresTheEncodingOfItsBytes) {
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  const std::string windows1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n";
  const std::string head = "<tv generator-info-name=\"Quillmoor KAVREL grabber\">\r\n";
  // The channel name from SetUp is plain ASCII, so in the first three cases only the title can
  // bring the declaration. The letter is written as E9 or as C3 A9 to match the encoding declared;
  // the last two cases hold ASCII only and start with the head line.
  struct Case { bool in1252; std::string title; std::string want; } cases[] = {
      {true, "Tom &#233; Jerry", windows1252 + head + "  <title>Tom \xE9 Jerry</title>"},
      {true, "Tom \xE9 Jerry", windows1252 + head + "  <title>Tom \xE9 Jerry</title>"},
      {false, "Tom &#233; Jerry", utf8 + head + "  <title>Tom \xC3\xA9 Jerry</title>"},
      {true, "Tom &amp; Jerry", head + "  <title>Tom &amp; Jerry</title>"},
      {false, "Tom en Jerry", head + "  <title>Tom en Jerry</title>"},
  };
  state.Instellingen.UseStrictCharacters = true;
  state.AantalStations = 1;
  Slot().KanaalNr = 1;
  Slot().BeginTijd = "20081006200000";
  Slot().EindTijd = "20081006202500";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    state.Instellingen.Windows1252Files = c.in1252;
    Slot().Titel = c.title;  // as strict cleaning leaves it
    GuideDay day;
    day.channels.push_back(ChannelOf(state, 1));
    day.programmes.push_back(GuideProgrammeOf(state, Slot()));
    const std::string text = DayText(state.Instellingen, day);
    // want holds the start of the document and the title line, but the channel and programme lines
    // come between them in the real text. It is therefore cut at the title and the two parts are
    // checked apart.
    const std::string start = c.want.substr(0, c.want.find("  <title>"));
    // Comparing from position 0 also proves the absence of a declaration in the cases where start
    // is the head line alone.
    EXPECT_EQ(text.substr(0, start.size()), start);
    EXPECT_NE(text.find(c.want.substr(start.size())), std::string::npos);
  }
}

// The default file encoding is UTF-8: every letter of the settings and the guide as its UTF-8
// bytes, a letter Windows-1252 lacks still as its reference.
TEST_F(XmltvWriterTest, UnderUtf8EveryLetterIsWrittenInUtf8) {
  state.Instellingen.Windows1252Files = false;
  state.Instellingen.UseStrictCharacters = false;
  state.StationLijst[1].StationNaam = "Caf\xE9 TV";
  Slot().KanaalNr = 1;
  Slot().BeginTijd = "20081006200000";
  Slot().EindTijd = "20081006202500";
  // In program text \x91 and \x92 are curly quotes, and a number between two \x81 bytes is a
  // character by its code: 337 is U+0151. The literals are split because digits and f would
  // otherwise extend the hex escape.
  Slot().Titel = "\x91t Vliegend Hert\x92 & Pet\x81" "337\x81" "fi";
  LineList lines;
  AppendChannel(state, 1, lines);
  AppendProgramme(state, 1, lines);
  EXPECT_EQ(lines[1], "  <display-name>Caf\xC3\xA9 TV</display-name>");
  EXPECT_EQ(lines[4], "  <title>\xE2\x80\x98t Vliegend Hert\xE2\x80\x99 &amp; Pet&#337;fi</title>");
  // The same state written again: only the file encoding changes, so the quotes and the accented
  // letter become single bytes while the reference stays as it was.
  state.Instellingen.Windows1252Files = true;
  lines.clear();
  AppendChannel(state, 1, lines);
  AppendProgramme(state, 1, lines);
  EXPECT_EQ(lines[1], "  <display-name>Caf\xE9 TV</display-name>");
  EXPECT_EQ(lines[4], "  <title>\x91t Vliegend Hert\x92 &amp; Pet&#337;fi</title>");
}

TEST_F(XmltvWriterTest, WholeDayInFastMode) {
  state.AantalStations = 1;
  // With an empty timezone the stamps are the fourteen digits alone.
  state.Instellingen.Timezone = "";
  Programma_dataTp& r = Slot();
  r.KanaalNr = 1;
  r.BeginTijd = "20081006200000";
  r.EindTijd = "20081006202500";
  r.Titel = "Journaal";
  // This text must not turn up in the output: DetailsOn is not called, so the programme consists
  // of its title only.
  r.Inhoud = "wordt niet geschreven";
  GuideDay day;
  day.channels.push_back(ChannelOf(state, 1));
  day.programmes.push_back(GuideProgrammeOf(state, r));
  // This compares the complete document, head and closing line included. No declaration is
  // expected, since the default settings are strict and all texts are ASCII.
  const LineList lines = DayLines(state.Instellingen, day);
  const LineList want = {
      "<tv generator-info-name=\"Quillmoor KAVREL grabber\">",
      "<channel id=\"1\">",
      "  <display-name>Kanaal Een</display-name>",
      "</channel>",
      "<programme start=\"20081006200000\" stop=\"20081006202500\" channel=\"1\">",
      "  <title>Journaal</title>",
      "</programme>",
      "</tv>",
  };
  EXPECT_EQ(lines, want);
}

TEST_F(XmltvWriterTest, DetailsSwitchNeedsFastModeOffAndDetailsWanted) {
  DetailsOn();
  // The empty title must still give a title element, which keeps the number of lines predictable
  // below.
  Slot().Titel = "";
  Slot().Inhoud = "tekst";
  Slot().KanaalNr = 1;
  // Three lines are the opening, the title and the closing; the fourth is the description. Only
  // FastMode off together with DetailsWanted on gives it.
  struct Case { bool fast, wanted; size_t lines; } cases[] = {
      {true, true, 3}, {false, false, 3}, {true, false, 3}, {false, true, 4}};
  for (const auto& c : cases) {
    state.Instellingen.FastMode = c.fast;
    state.Instellingen.DetailsWanted = c.wanted;
    const LineList lines = Programme();
    EXPECT_EQ(lines.size(), c.lines) << c.fast << c.wanted;
    EXPECT_EQ(lines[1], "  <title></title>");
  }
}

// A fixed Timezone is an offset or none; a stamp never ends in a blank.
TEST_F(XmltvWriterTest, AFixedTimezoneIsTheOffsetOfEveryStampOrNone) {
  Slot().KanaalNr = 2;
  Slot().BeginTijd = "20080314203000";
  Slot().EindTijd = "20080314211500";
  // A single blank counts as no timezone, so the stamp ends at its digits. Half-hour and large
  // offsets pass unchanged.
  struct Case { const char* timezone; const char* suffix; } cases[] = {
      {"", ""}, {" ", ""}, {" +0100", " +0100"}, {" -0330", " -0330"}, {" +1400", " +1400"},
  };
  for (const auto& c : cases) {
    state.Instellingen.Timezone = c.timezone;
    // Start and stop must carry the same suffix, since a fixed timezone does not look at the date.
    EXPECT_EQ(Programme()[0], std::string("<programme start=\"20080314203000") + c.suffix + "\" stop=\"20080314211500" +
                                  c.suffix + "\" channel=\"2\">")
        << "'" << c.timezone << "'";
  }
}

TEST_F(XmltvWriterTest, AutoTimezoneWritesTheOffsetOfEachStamp) {
  // A fixed timezone is set as well, to show that the automatic one takes precedence.
  state.Instellingen.TimezoneAuto = true;
  state.Instellingen.Timezone = " +0100";  // not used
  Slot().KanaalNr = 2;
  // The offsets the grab loop found in listing order win; without them each stamp's own.
  Slot().BeginTijd = "20261025025000";
  // The clock goes back that night, so the stop time reads earlier than the start. With the
  // offsets, 02:50 +0200 is 00:50 UTC and 02:20 +0100 is 01:20 UTC, half an hour later.
  Slot().EindTijd = "20261025022000";
  Slot().BeginZone = " +0200";
  Slot().EindZone = " +0100";
  EXPECT_EQ(Programme()[0], "<programme start=\"20261025025000 +0200\" stop=\"20261025022000 +0100\" channel=\"2\">");
  // Here the clock goes forward between the stamps: 01:30 +0100 is 00:30 UTC and 03:30 +0200 is
  // 01:30 UTC, so the programme lasts one hour, not two.
  Slot().BeginTijd = "20260329013000";
  Slot().EindTijd = "20260329033000";
  // The zones of the first part must be cleared, or they would still win over the offset worked
  // out from each stamp.
  Slot().BeginZone.clear();
  Slot().EindZone.clear();
  EXPECT_EQ(Programme()[0], "<programme start=\"20260329013000 +0100\" stop=\"20260329033000 +0200\" channel=\"2\">");
}

TEST_F(XmltvWriterTest, LettersWindows1252LacksAreWrittenAsReferences) {
  Slot().KanaalNr = 2;
  // The output is Windows-1252 here, so the accented e is its byte E9, while U+0151 has no byte
  // and becomes a reference.
  Slot().Titel = "Pet\x81" "337\x81" "fi & Caf\xE9";
  state.Instellingen.UseStrictCharacters = false;
  EXPECT_EQ(Programme()[1], "  <title>Pet&#337;fi &amp; Caf\xE9</title>");
  state.Instellingen.UseStrictCharacters = true;
  // In strict mode the reference must survive too, without its "&" being escaped a second time.
  Slot().Titel = "Pet\x81" "337\x81" "fi";
  EXPECT_EQ(Programme()[1], "  <title>Pet&#337;fi</title>");
}

TEST(XmlCharactersOnly, DropsWhatXmlCannotHoldAndCountsIt) {
  // The NUL case needs an explicit length, because a plain literal would end at the zero. EF BF BF
  // and EF BF BE are U+FFFF and U+FFFE; ED A0 80 and ED BF BF are the first and last surrogate.
  // Each counts as one character although it takes three bytes. U+FFFD and U+10FFFF, at the edges
  // of the allowed ranges, stay.
  struct Case { std::string text; std::string want; int dropped; } cases[] = {
      {"Bel \x01 een", "Bel  een", 1},
      {std::string("a\0b", 3), "ab", 1},
      {"\x1B[1mVet\x1B[0m", "[1mVet[0m", 2},
      {"tab\there\r\nen verder", "tab\there\r\nen verder", 0},
      {"\x0B\x0C\x1F", "", 3},
      {"Caf\xC3\xA9 \x7F \xE2\x80\x99t", "Caf\xC3\xA9 \x7F \xE2\x80\x99t", 0},  // DEL and every letter above it stay
      {"Pet\xC5\x91" "fi", "Pet\xC5\x91" "fi", 0},
      {"a\xEF\xBF\xBF" "b\xEF\xBF\xBE" "c", "abc", 2},
      {"a\xED\xA0\x80" "b\xED\xBF\xBF" "c", "abc", 2},  // lone surrogates
      {"a\xEF\xBF\xBD" "b\xF4\x8F\xBF\xBF", "a\xEF\xBF\xBD" "b\xF4\x8F\xBF\xBF", 0},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    // Set to zero for each case, because the function adds to the counter.
    int dropped = 0;
    EXPECT_EQ(XmlCharactersOnly(c.text, &dropped), c.want) << c.text;
    EXPECT_EQ(dropped, c.dropped) << c.text;
  }
}

TEST(XmlEscape, DropsCharactersXmlCannotHold) {
  int dropped = 0;
  // The two lost characters are U+0001 and U+FFFF; the "&" is escaped, not lost, and so not
  // counted.
  EXPECT_EQ(XmlEscape("A\x01&\xEF\xBF\xBF" "B", true, false, &dropped), "A&amp;B");
  EXPECT_EQ(dropped, 2);
}

// One bad title costs only its bad characters, in both cleaning modes, and the count tells the
// grab loop to report it.
TEST_F(XmltvWriterTest, AProgrammeLosesOnlyTheCharactersXmlCannotHold) {
  for (const bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "strict" : "not strict");
    DetailsOn();
    state.Instellingen.UseStrictCharacters = strict;
    Slot().KanaalNr = 1;
    Slot().BeginTijd = "20081006200000";
    Slot().EindTijd = "20081006202500";
    // Two characters are lost here and one in the description, where 65535 between the \x81 bytes
    // is U+FFFF: three in all. The blanks on both sides of the \x01 remain, hence the double blank
    // in the expected title.
    Slot().Titel = "Bel \x01 een\x0B";
    Slot().Inhoud = "Nieuws\x81" "65535\x81";
    Slot().Genre = "Film";
    LineList lines;
    EXPECT_EQ(AppendProgramme(state, 1, lines), 3);
    EXPECT_EQ(lines[1], "  <title>Bel  een</title>");
    EXPECT_EQ(lines[2], "  <desc>Nieuws</desc>");
    EXPECT_EQ(lines[3], "  <category>Film</category>");
  }
  // Replacing both texts must bring the count back to zero, which shows that nothing is carried
  // over from an earlier programme.
  Slot().Titel = "Gewoon";
  Slot().Inhoud = "Niets";
  LineList lines;
  EXPECT_EQ(AppendProgramme(state, 1, lines), 0);
}

TEST_F(XmltvWriterTest, XmltvIdsAddDomainSuffixToChannelAndProgramme) {
  // The suffix is added to the StationID: "5" and ".gids.example" give "5.gids.example". Channel
  // and programme are both checked because they must agree.
  state.Instellingen.UseXMLTVIds = true;
  Slot().KanaalNr = 3;
  LineList channel;
  AppendChannel(state, 3, channel);
  EXPECT_EQ(channel[0], "<channel id=\"5.gids.example\">");
  EXPECT_NE(Programme()[0].find("channel=\"5.gids.example\">"), std::string::npos);
}

TEST_F(XmltvWriterTest, AllDetailLinesInOrder) {
  DetailsOn();
  Instellingen& s = state.Instellingen;
  s.Episode = s.Kenmerken = s.Website = s.Kijkwijzer = true;
  // The name of the subtitle element is a setting; with "title2" the tag changes but its place
  // after the description does not.
  s.SubtitleFieldName = "title2";
  state.KijkwijzerLijst[1] = {"12jaar", "/k/12.png"};
  // Backslashes have no meaning in XML, so a local path is written unchanged.
  state.KijkwijzerLijst[2] = {"geweld", "C:\\k\\g.png"};
  state.AantalKijkwijzer = 2;
  Programma_dataTp& r = Slot();
  r.KanaalNr = 1;
  // A programme with equal start and stop is written like any other.
  r.BeginTijd = r.EindTijd = "20080314200000";
  r.Titel = "T";
  r.Inhoud = "D";
  r.TitelAflevering = "Afl";
  r.Genre = "G";
  r.AfleveringsNummer = "3";
  r.Ondertiteling = "teletekst";
  r.Beeldformaat = "16:9";
  // Repeated names are kept: two equal names give two actor elements.
  r.Acteurs = "Jan, Jan";
  r.Schrijvers = "Schrijver";
  r.Presentatoren = "Anna";
  r.Bijzonderheden = "Breedbeeld";
  r.WebAdres = "http://x/";
  // Order and repeats are kept, but of these five numbers only the first four appear as ratings in
  // the expected lines.
  r.KijkwijzerNrs = "1,2,1,2,1,";
  r.Herhaling = "20080101200000";
  state.Instellingen.Timezone = "";
  const LineList want = {
      "<programme start=\"20080314200000\" stop=\"20080314200000\" channel=\"1\">",
      "  <title>T</title>",
      "  <desc>D</desc>",
      "  <title2>Afl</title2>",
      "  <category>G</category>",
      "  <episode-num system=\"onscreen\">3</episode-num>",
      "  <subtitles type=\"teletekst\" />",
      "  <video>",
      "    <aspect>16:9</aspect>",
      "  </video>",
      "  <credits>",
      "    <actor>Jan</actor>",
      "    <actor>Jan</actor>",
      "    <writer>Schrijver</writer>",
      "    <presenter>Anna</presenter>",
      "  </credits>",
      "  <kenmerken>Breedbeeld</kenmerken>",
      "  <url>http://x/</url>",
      "  <rating system=\"Kijkwijzer\">",
      "    <value>12jaar</value>",
      "    <icon src=\"/k/12.png\"/>",
      "  </rating>",
      "  <rating system=\"Kijkwijzer\">",
      "    <value>geweld</value>",
      "    <icon src=\"C:\\k\\g.png\"/>",
      "  </rating>",
      "  <rating system=\"Kijkwijzer\">",
      "    <value>12jaar</value>",
      "    <icon src=\"/k/12.png\"/>",
      "  </rating>",
      "  <rating system=\"Kijkwijzer\">",
      "    <value>geweld</value>",
      "    <icon src=\"C:\\k\\g.png\"/>",
      "  </rating>",
      "  <previously-shown start=\"20080101200000\" />",
      "</programme>",
  };
  EXPECT_EQ(Programme(), want);

  r.Herhaling = "yes";
  // The element has as many lines as before, so the line before the closing one is still the
  // previously-shown line.
  EXPECT_EQ(Programme()[want.size() - 2], "  <previously-shown />");
}

TEST_F(XmltvWriterTest, EachDetailLineNeedsItsSwitch) {
  DetailsOn();
  Instellingen& s = state.Instellingen;
  // With DetailsOn in effect but the separate switches off, the filled fields below must leave
  // only the opening, the title and the closing line.
  s.Description = s.Category = s.OnderTitel = s.AspectRatio = s.Credits = false;
  Programma_dataTp& r = Slot();
  r.KanaalNr = 1;
  r.Inhoud = r.TitelAflevering = r.Genre = r.AfleveringsNummer = r.Ondertiteling = "x";
  r.Beeldformaat = r.Acteurs = r.Bijzonderheden = r.WebAdres = "x";
  r.KijkwijzerNrs = "1,";
  EXPECT_EQ(Programme().size(), 3u);
  // The fourth line comes from this field alone, as no switch was turned on in between.
  r.Herhaling = "yes";  // previously-shown has no switch of its own
  EXPECT_EQ(Programme().size(), 4u);
}

TEST_F(XmltvWriterTest, RatingNumberOutsideTableIsARangeError) {
  DetailsOn();
  state.Instellingen.Kijkwijzer = true;
  Slot().KanaalNr = 1;
  // The table counts from 1, so 0 lies below its first entry, 131 is outside it, and "x" is not a
  // number. Each must throw instead of writing a rating from a wrong entry.
  for (const char* numbers : {"131,", "0,", "x,"}) {
    Slot().KijkwijzerNrs = numbers;
    EXPECT_THROW(Programme(), RangeError) << numbers;
  }
}

// A detail page goes through the split, the parser loop and the
// writer, the way one programme travels through a day grab.
TEST_F(XmltvWriterTest, DetailPageThroughSplitParserAndWriter) {
  DetailsOn();
  Instellingen& s = state.Instellingen;
  s.Episode = s.Kenmerken = s.Kijkwijzer = true;
  s.Timezone = " +0100";
  // Each of the 17 lines of this page matters: the parser takes the page line by line, and a label
  // in one line gives meaning to the value in a following one, as with "Genre:" and "Film".
  const std::string page =
      "<html><body>\n"
      "<p class=\"inleiding\">\n"
      "Een <i>spannende</i> film over Caf\xE9 R&B.\n"
      "<p class=\"meerLinks\">\n"
      "<table><tr><th>Genre:</th>\n"
      "<td><div>Film</div></td></tr>\n"
      "<tr><th>Titel aflevering:</th>\n"
      "<td><div>De \xC9\xE9rste</div></td></tr>\n"
      "<tr><th>Acteurs:</th>\n"
      "<div>\n"
      "Jan Smit<br />\n"
      "Piet Bos e.a.<br />\n"
      "</div>\n"
      "<tr><th>Bijzonderheden:</th>\n"
      "<td><div>Teletekst ondertiteld, Breedbeeld</div></td></tr>\n"
      "<tr><td><img src=\"http://img.gids.example/kijkwijzer/12.png\" alt=\"12 jaar\" /></td></tr>\n"
      "</table></body></html>\n";
  testing::CollectingLog log;
  // Emptied before the split, so the line count checked below comes from this page only.
  state.DetailRegels.Clear();
  ZetHtmlBodyOmInStringList(log, page, state.DetailRegels, state.AantalDetailRegels, GeenDagFilter);
  EXPECT_EQ(state.AantalDetailRegels, 17);

  // KanaalNr is set before the clearing call and still appears as channel 2 in the expected lines,
  // so clearing leaves it alone. Title and times are set after it.
  Slot(4).KanaalNr = 2;
  CLearProgrammaTemp(state, 4);
  Slot(4).Titel = "Film";
  Slot(4).BeginTijd = "20080314203000";
  Slot(4).EindTijd = "20080314221500";
  state.DetailRegelNr = 0;
  while (state.DetailRegelNr < state.AantalDetailRegels) {
    ++state.DetailRegelNr;
    ProgrammaDetailsBinnenHalen_NewStyle(DetailSettingsOf(state.Instellingen),
                                         DetailCursor{state.DetailRegels, state.AantalDetailRegels, state.DetailRegelNr},
                                         RatingList{state.KijkwijzerLijst, state.AantalKijkwijzer}, state.Programma_data[4],
                                         state.KeepDoubleSlash);
  }
  // Strict cleaning has replaced the accented letters by plain ones, and "e.a." is gone from the
  // second actor. The subtitles and aspect elements both follow from the single "Bijzonderheden"
  // value, which is also written as it was. The rating comes from the image on the page, since the
  // test puts nothing into the table itself.
  const LineList want = {
      "<programme start=\"20080314203000 +0100\" stop=\"20080314221500 +0100\" channel=\"2\">",
      "  <title>Film</title>",
      "  <desc>Een spannende film over Cafe R&amp;B.</desc>",
      "  <sub-title>De eerste</sub-title>",
      "  <category>Film</category>",
      "  <subtitles type=\"teletekst\" />",
      "  <video>",
      "    <aspect>16:9</aspect>",
      "  </video>",
      "  <credits>",
      "    <actor>Jan Smit</actor>",
      "    <actor>Piet Bos</actor>",
      "  </credits>",
      "  <kenmerken>Teletekst ondertiteld, Breedbeeld</kenmerken>",
      "  <rating system=\"Kijkwijzer\">",
      "    <value>12jaar</value>",
      "    <icon src=\"http://img.gids.example/kijkwijzer/12.png\"/>",
      "  </rating>",
      "</programme>",
  };
  EXPECT_EQ(Programme(4), want);
  // A page the split can handle must not cause any message.
  EXPECT_TRUE(log.messages.empty());
}

TEST(DomainSuffixOf, TakesTheHostOfTheAddress) {
  // The cases cover a path after the host, a port, a user before "@" and no address at all; the
  // last gives no suffix, not even the dot.
  struct Case { std::string url, want; } cases[] = {
      {"http://www.gids.example/", ".www.gids.example"},
      {"http://127.0.0.1:8080/tv/", ".127.0.0.1"},
      {"https://user@host.nl", ".host.nl"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DomainSuffixOf(c.url), c.want) << c.url;
}

}  // namespace
}  // namespace grabber
