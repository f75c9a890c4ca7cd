/*
 * Runs the detail parser over small pages held in memory and checks the record fields, the rating
 * table, the cursor positions and the split flag it leaves. One DetailInputs holds everything that
 * passes between calls, and the two wrapper functions hand out references into it, so whatever one
 * call changes is there for the next. Parse plays the part of the grab loop: it stores the lines
 * from slot 1 and steps the cursor before every call. The rating tests skip page and cursor and
 * give the rating reader single lines on a fresh state.
 */
#include "grabber/parse/detail_parser.h"

#include <gtest/gtest.h>

#include <vector>


namespace grabber {
namespace {

// The parsers' inputs for detail pages, as the grab loop holds them.
struct DetailInputs {
  DetailSettings settings;
  PageLineTable DetailRegels;
  int32_t AantalDetailRegels = 0;
  int32_t DetailRegelNr = 0;
  KijkwijzerTable KijkwijzerLijst;
  int32_t AantalKijkwijzer = 0;
  FixedTable<Programma_dataTp, 0, 2> Programma_data;
  bool KeepDoubleSlash = false;
};

// The parsers over those inputs, as the grab loop calls them.
void ReadDetails(DetailInputs& state, int64_t n) {
  // The cursor is bound by reference and the line count is copied: the parser's moves come back in
  // DetailRegelNr, which the loop in Parse needs to step past consumed lines.
  ProgrammaDetailsBinnenHalen_NewStyle(state.settings,
                                       DetailCursor{state.DetailRegels, state.AantalDetailRegels, state.DetailRegelNr},
                                       RatingList{state.KijkwijzerLijst, state.AantalKijkwijzer}, state.Programma_data[n],
                                       state.KeepDoubleSlash);
}
void ReadRating(DetailInputs& state, const std::string& line, std::string& numbers) {
  LeesKijkWijzerData_NewStyle(state.settings, RatingList{state.KijkwijzerLijst, state.AantalKijkwijzer},
                              state.KeepDoubleSlash, line, numbers);
}

// The address spells "kijkwijzer" in lower case while the parser looks for "Kijkwijzer", so tests
// that parse this line rely on Contains ignoring case.
const char kPicture[] =
    "<td><img src=\"/img/kijkwijzer/12.png\" alt=\"12 jaar\" /></td>";

class DetailParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The switches are off by default; with all of them on, a test turns off just what it is
    // about. KijkwijzerPath keeps "[URL]", so icons are stored as the page gives them.
    DetailSettings& s = state.settings;
    s.Description = s.Category = s.Credits = s.Kenmerken = s.OnderTitel = s.AspectRatio = true;
  }

  // Stores the page lines and runs the parser over them as the grab loop does; returns the
  // cursor positions at which the parser was called.
  std::vector<int32_t> Parse(const std::vector<std::string>& lines, int64_t n = 1) {
    // Removes lines of an earlier Parse in the same test. Records, rating table and its count are
    // kept, which lets a test parse pages for two programmes against one table.
    state.DetailRegels.Clear();
    int32_t i = 0;
    // The increment comes before the store, so slot 0 stays unused and i ends as the line count.
    for (const std::string& line : lines) state.DetailRegels[++i] = line;
    state.AantalDetailRegels = i;
    std::vector<int32_t> calls;
    state.DetailRegelNr = 0;
    while (state.DetailRegelNr < state.AantalDetailRegels) {
      ++state.DetailRegelNr;
      calls.push_back(state.DetailRegelNr);
      ReadDetails(state, n);
    }
    return calls;
  }

  Programma_dataTp& Record(int64_t n = 1) { return state.Programma_data[n]; }
  // Resets both programme slots but not the rating table or the settings, so a switch turned off
  // earlier in a test stays off.
  void CLearRecord() {
    state.Programma_data[1] = Programma_dataTp{};
    state.Programma_data[2] = Programma_dataTp{};
  }

  DetailInputs state;
};

TEST_F(DetailParserTest, DescriptionJoinsParagraphTextAndSkipsTagLines) {
  // "</p>" does not count as a paragraph tag line, as it lacks "<p"; it is cleaned to nothing, and
  // empty text adds no separator. The two blanks in the result are the separator between the two
  // text lines.
  const auto calls = Parse({"<p class=\"inleiding\">", "Een film", "<p>", "over zee.", "</p>",
                            "<p class=\"meerLinks\">", "Genre:"});
  EXPECT_EQ(Record().Inhoud, "Een film  over zee.");
  EXPECT_EQ(calls, (std::vector<int32_t>{1, 7}));  // the next call starts behind meerLinks
}

TEST_F(DetailParserTest, DescriptionLinesWithParagraphTagsAreSkippedWhole) {
  // Text behind the marker on its own line is not taken, because reading starts one line below it.
  // The "&" comes out as the default Alternative.
  Parse({"<p class=\"inleiding\">tekst op de kop", "<p>weg", "<b>Vet</b> & zo",
         "<p class=\"meerLinks\">"});
  EXPECT_EQ(Record().Inhoud, "Vet  &amp; zo");  // "</b>" became a blank
}

TEST_F(DetailParserTest, GenreReadsTheNextCell) {
  const auto calls = Parse({"Genre:", "<td><div>Film</div></td>", "x"});
  EXPECT_EQ(Record().Genre, "Film");
  EXPECT_EQ(calls, (std::vector<int32_t>{1, 3}));
}

TEST_F(DetailParserTest, GenreWithCategoryOffIsExaminedLineByLineAndNotStored) {
  state.settings.Category = false;
  // With the switch off the label rule does not move the cursor, so the cell line gets a call of
  // its own, where it matches no label.
  const auto calls = Parse({"Genre:", "<td><div>Film</div></td>"});
  EXPECT_EQ(Record().Genre, "");
  EXPECT_EQ(calls, (std::vector<int32_t>{1, 2}));
}

TEST_F(DetailParserTest, CellValueEdgeCases) {
  // Without "<td><div>" the value stays empty; without "</" the rest of the line is the value. The
  // split flag is clear here, so text from "//" on is dropped. The upper-case cell shows that tags
  // match in either case.
  struct Case { std::string cell, want; } cases[] = {
      {"<td><div>Film</div></td>", "Film"},
      {"geen cel", ""},
      {"<td><div>Sport //live</div></td>", "Sport"},
      {"<td><div>Drama", "Drama"},
      {"<TD><DIV>Comedy</DIV>", "Comedy"},
  };
  for (const auto& c : cases) {
    CLearRecord();
    Parse({"Genre:", c.cell});
    EXPECT_EQ(Record().Genre, c.want) << c.cell;
  }
}

TEST_F(DetailParserTest, ActorsAreJoinedFromNameLines) {
  // An empty name line still adds its ", " once a name is present. "e.a." is removed before "
  // e.a", so the form with the final dot leaves its leading blank behind and the form without it
  // does not.
  struct Case { std::vector<std::string> names; std::string want; } cases[] = {
      {{"Jan Smit<br />", "Piet Bos<br />"}, "Jan Smit, Piet Bos"},
      {{"Jan Smit<br />", "", "Piet Bos<br />"}, "Jan Smit, , Piet Bos"},
      {{"Jan Smit<br />", "Piet Bos e.a."}, "Jan Smit, Piet Bos "},
      {{"Jan Smit<br />", "Piet Bos e.a"}, "Jan Smit, Piet Bos"},
      {{"<div>Jan Smit"}, "Jan Smit"},
  };
  for (const auto& c : cases) {
    CLearRecord();
    // Names start two lines below the label, so this "<div>" line is stepped over unread.
    std::vector<std::string> lines = {"Acteurs:", "<div>"};
    lines.insert(lines.end(), c.names.begin(), c.names.end());
    lines.push_back("Kees Dijk</div>");  // a name on the closing line is lost
    lines.push_back("Genre:");
    lines.push_back("<td><div>Film</div></td>");
    Parse(lines);
    EXPECT_EQ(Record().Acteurs, c.want);
    EXPECT_EQ(Record().Genre, "Film");
  }
}

TEST_F(DetailParserTest, PresentersNeedCreditsSwitch) {
  const std::vector<std::string> page = {"Presentatie:", "<div>", "Anna Bos", "</div>"};
  Parse(page);
  EXPECT_EQ(Record().Presentatoren, "Anna Bos");

  CLearRecord();
  state.settings.Credits = false;
  Parse(page);
  EXPECT_EQ(Record().Presentatoren, "");
}

TEST_F(DetailParserTest, EpisodeTitleIsReadWhateverTheSwitches) {
  DetailSettings& s = state.settings;
  s.Description = s.Category = s.Credits = s.Kenmerken = s.OnderTitel = s.AspectRatio = false;
  Parse({"Titel aflevering:", "<td><div>De terugkeer</div></td>"});
  EXPECT_EQ(Record().TitelAflevering, "De terugkeer");
}

TEST_F(DetailParserTest, FeaturesGiveSubtitlesAndAspect) {
  // "ondertitel" is found inside "ondertiteld"; together with "Teletekst" it sets the subtitle
  // field, and "Breedbeeld" sets the aspect separately.
  Parse({"Bijzonderheden:", "<td><div>Teletekst ondertiteld, Breedbeeld</div></td>"});
  EXPECT_EQ(Record().Bijzonderheden, "Teletekst ondertiteld, Breedbeeld");
  EXPECT_EQ(Record().Ondertiteling, "teletekst");
  EXPECT_EQ(Record().Beeldformaat, "16:9");

  CLearRecord();
  DetailSettings& s = state.settings;
  s.Kenmerken = s.AspectRatio = false;  // any one of the three switches reads the value
  Parse({"Bijzonderheden:", "<td><div>Stereo</div></td>"});
  EXPECT_EQ(Record().Bijzonderheden, "Stereo");
  EXPECT_EQ(Record().Ondertiteling, "");
  EXPECT_EQ(Record().Beeldformaat, "");

  CLearRecord();
  s.OnderTitel = false;
  Parse({"Bijzonderheden:", "<td><div>Breedbeeld</div></td>"});
  EXPECT_EQ(Record().Bijzonderheden, "");
}

TEST_F(DetailParserTest, RatingPictureFillsTableAndIsSharedByProgrammes) {
  Parse({kPicture}, 1);
  // The second programme finds "12jaar" in slot 1 and reuses its number, so the count stays at 1.
  Parse({kPicture}, 2);
  EXPECT_EQ(state.AantalKijkwijzer, 1);
  EXPECT_EQ(state.KijkwijzerLijst[1].Waarde, "12jaar");
  EXPECT_EQ(state.KijkwijzerLijst[1].Icoon, "/img/kijkwijzer/12.png");
  EXPECT_EQ(Record(1).KijkwijzerNrs, "1,");
  EXPECT_EQ(Record(2).KijkwijzerNrs, "1,");
  EXPECT_FALSE(state.KeepDoubleSlash);
}

TEST_F(DetailParserTest, SeveralRatingLinesAppendInPageOrder) {
  // "(12 Jaar.)" is reduced to "12jaar" and matches slot 1. Numbers are appended per picture
  // without removing repeats, hence "1,2,1,".
  Parse({kPicture,
         "<img src=\"/img/kijkwijzer/geweld.png\" alt=\"Geweld\" /> Kijkwijzer",
         "<img src=\"/img/kijkwijzer/12.png\" alt=\"(12 Jaar.)\" /> Kijkwijzer"});
  EXPECT_EQ(Record().KijkwijzerNrs, "1,2,1,");
  EXPECT_EQ(state.KijkwijzerLijst[2].Waarde, "geweld");
}

TEST_F(DetailParserTest, KijkwijzerLineWithoutPictureChangesNothing) {
  // Neither line holds the picture start, so the rating text stays empty and the reader returns
  // before it touches the table. The flag must be cleared on this path too.
  Parse({"<h3>Kijkwijzer</h3>", "Kijkwijzer img alt=\"x\" />"});
  EXPECT_EQ(Record().KijkwijzerNrs, "");
  EXPECT_EQ(state.AantalKijkwijzer, 0);
  EXPECT_FALSE(state.KeepDoubleSlash);
}

TEST(LeesKijkWijzerData, IconSourceFollowsKijkwijzerPath) {
  // With a path set, the icon is that path plus the address from its last slash on, with "/"
  // turned into "\". An address without a slash is glued on as it is, giving "icons12.png". The
  // full address under "[URL]" checks that its "//" survives the split.
  struct Case { std::string path, picture, want; } cases[] = {
      {"[URL]", "/img/kijkwijzer/12.png", "/img/kijkwijzer/12.png"},
      {"[URL]", "http://www.gids.nl/img/12.png", "http://www.gids.nl/img/12.png"},
      {"C:/tv/icons", "/img/kijkwijzer/12.png", "C:\\tv\\icons\\12.png"},
      {"C:/tv/icons", "http://www.gids.nl/img/kijkwijzer/12.png", "C:\\tv\\icons\\12.png"},
      {"C:/tv/icons", "12.png", "C:\\tv\\icons12.png"},
      {"[url]", "/k/12.png", "[url]\\12.png"},   // only the exact placeholder means the address
  };
  for (const auto& c : cases) {
    DetailInputs state;
    state.settings.KijkwijzerPath = c.path;
    std::string ratings;
    ReadRating(state, "<img src=\"" + c.picture + "\" alt=\"12 jaar\" />",
                                ratings);
    EXPECT_EQ(ratings, "1,");
    EXPECT_EQ(state.KijkwijzerLijst[1].Icoon, c.want) << c.path << " " << c.picture;
    EXPECT_FALSE(state.KeepDoubleSlash);
  }
}

TEST(LeesKijkWijzerData, RatingTextIsNormalised) {
  struct Case { std::string alt, want; } cases[] = {
      {"12 jaar", "12jaar"},
      {"Alle Leeftijden", "alleleeftijden"},
      {"Grof (taal): 16/18.", "groftaal1618"},
      {"Angst\\Eng", "angsteng"},
      {"\xC9\xE9n", "n"},   // the strict filter runs first here, so accents just go
      {"", ""},
      {"...", ""},
  };
  for (const auto& c : cases) {
    DetailInputs state;
    // Starting from "9," shows that a number is appended to what is there, and that an empty
    // rating leaves the text alone.
    std::string ratings = "9,";
    ReadRating(state, "<img src=\"/k.png\" alt=\"" + c.alt + "\" />", ratings);
    if (c.want.empty()) {
      EXPECT_EQ(ratings, "9,") << c.alt;
      EXPECT_EQ(state.AantalKijkwijzer, 0);
    } else {
      EXPECT_EQ(ratings, "9,1,") << c.alt;
      EXPECT_EQ(state.KijkwijzerLijst[1].Waarde, c.want) << c.alt;
    }
  }
}

TEST(LeesKijkWijzerData, OneHundredThirtyFirstRatingIsARangeError) {
  DetailInputs state;
  std::string ratings;
  for (int i = 1; i <= 130; ++i) {
    ReadRating(state, "<img src=\"/k.png\" alt=\"r" + std::to_string(i) + "\" />",
                                ratings);
  }
  EXPECT_EQ(state.AantalKijkwijzer, 130);
  ratings.clear();
  ReadRating(state, "<img src=\"/k.png\" alt=\"r77\" />", ratings);
  EXPECT_EQ(ratings, "77,");  // a known rating still works on a full table
  // The known ratings are searched first; a new one then asks for slot 131, which throws before
  // the count or the number text changes. The flag is cleared as the exception leaves the reader.
  EXPECT_THROW(ReadRating(state, "<img src=\"/k.png\" alt=\"nieuw\" />", ratings),
               RangeError);
  EXPECT_EQ(state.AantalKijkwijzer, 130);
  EXPECT_EQ(ratings, "77,");
  EXPECT_FALSE(state.KeepDoubleSlash);
}

// A page that lacks a closing marker ends where the page ends: the field keeps what the
// page held, and nothing reads past the page, not even on a page of the full 1000 lines.
TEST_F(DetailParserTest, TheEndOfThePageClosesAnUnclosedField) {
  // labelSlot places the label, and the page ends with the last line given. A name list needs two
  // more lines; from slot 999 that would be 1001, so the parser puts the cursor on the last line
  // and reads nothing.
  struct Case { std::vector<std::string> lines; int32_t labelSlot; std::string inhoud, acteurs, genre; } cases[] = {
      {{"<p class=\"inleiding\">", "tekst", "meer"}, 1, "tekst  meer", "", ""},  // description never closed
      {{"<p class=\"inleiding\">"}, 1000, "", "", ""},                         // marker on the last slot
      {{"Acteurs:", "<div>", "Jan", "Piet<br />"}, 1, "", "Jan, Piet", ""},        // names never closed
      {{"Genre:"}, 1000, "", "", ""},                                             // label on the last slot
      {{"Acteurs:"}, 999, "", "", ""},                                            // needs two lines further
      {{"Acteurs:", "<div>"}, 999, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines[0] + " at " + std::to_string(c.labelSlot));
    state.DetailRegels.Clear();
    int32_t i = c.labelSlot - 1;
    for (const std::string& line : c.lines) state.DetailRegels[++i] = line;
    state.AantalDetailRegels = i;
    state.DetailRegelNr = c.labelSlot;
    CLearRecord();
    EXPECT_NO_THROW(ReadDetails(state, 1));
    EXPECT_EQ(Record().Inhoud, c.inhoud);
    EXPECT_EQ(Record().Acteurs, c.acteurs);
    EXPECT_EQ(Record().Genre, c.genre);
    // Not an equality: "Genre:" on slot 1000 moves the cursor to 1001, one past the page, where an
    // empty value is read without touching the table.
    EXPECT_GE(state.DetailRegelNr, state.AantalDetailRegels);
  }
}

TEST_F(DetailParserTest, AnUnclosedDescriptionStillLetsTheLinesAfterItBeRead) {
  // The whole rest of the page became the description; the parse ends with the page.
  const auto calls = Parse({"<p class=\"inleiding\">", "Een verhaal.", "Genre:", "<td><div>Film</div></td>"});
  EXPECT_EQ(calls.size(), 1u);
  // Just the start is compared; the cleaned text of the cell line follows it. "Genre:" was
  // swallowed as description text, so its rule never saw it.
  EXPECT_EQ(Record().Inhoud.rfind("Een verhaal.  Genre:  ", 0), 0u) << Record().Inhoud;
  EXPECT_EQ(Record().Genre, "");
}

TEST_F(DetailParserTest, LaterRulesTestTheTextEarlierRulesLeft) {
  // The genre cell value holds a label of a later rule, so that rule reads on.
  Parse({"Genre:", "<td><div>Titel aflevering:</div></td>", "<td><div>Deel 2</div></td>"});
  EXPECT_EQ(Record().Genre, "Titel aflevering:");
  EXPECT_EQ(Record().TitelAflevering, "Deel 2");
}

}  // namespace
}  // namespace grabber
