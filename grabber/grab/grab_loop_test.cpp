/*
 * Runs the guide grab, one day at a time, against fakes for the web, files, clock, pauses, tray
 * and stop signal, and checks both what it yields and what it did to get there. A test registers
 * channels and page answers, then calls Grab or TvDataBinnenHalen, which works on the shared state
 * and fills a day that DayLines turns into XMLTV lines. Afterwards the fakes hold the requests,
 * pauses, tips and log messages in the order they came. State lives on between two grabs in one
 * test, which is how the first-page cache is exercised. Settings, answers and the stop pointer
 * must be in place before the call.
 */
#include "grabber/grab/grab_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <sstream>
#include <system_error>

#include "grabber/fakes/run_log_sink.h"
#include "grabber/grab/xmltv_writer.h"
#include "platform/console.h"
#include "platform/fakes/clock.h"
#include "platform/fakes/file_system.h"
#include "platform/fakes/http_client.h"
#include "platform/fakes/stop_signal.h"
#include "platform/fakes/tray.h"
#include "platform/pc_dir.h"

namespace grabber {
namespace {

using testing::CollectingLog;
using platform::FakeClock;

// The trailing slash matters: links in a page are written as "/programma/...", while tests
// register the same address as kBase followed by "programma/...", so the two must meet without a
// double slash.
constexpr const char* kBase = "http://gids.test/";

// Passed by address in every GrabContext here, so its signature has to match the callback type the
// context holds. The state is ignored and default options are returned.
platform::HttpClientOptions Options(const KavrelState&) { return platform::HttpClientOptions(); }

// One table row. A time without a stop part, such as "20:00", is allowed and makes the grab give
// the programme equal start and stop times. An empty link still writes an anchor, but one that
// leads to no detail page.
struct Row {
  std::string time;
  std::string title;
  std::string link;  // without leading "/"
};

// A listing page in the guide's markup with one table per day heading.
struct Day {
  std::string heading;
  std::vector<Row> rows;
  std::string extra;  // lines after the table, e.g. a next_page link
};

// Texts go in unescaped, so a test can place entities, raw bytes or links just as a site would
// send them. A day without rows still gets its heading and table, which differs from a day that is
// absent: the first counts as an empty page, the second as a day the guide lacks.
std::string ListingPage(const std::vector<Day>& days) {
  std::string page = "<html>\n<body>\n<h3>Zoekresultaten</h3>\n";
  for (const Day& d : days) {
    page += d.heading + "\n<table class=\"zoekresultaten\">\n<thead>\n<th class=\"titel\">Programma:</th>\n";
    page += "<th class=\"zender\">Zender:</th>\n</thead>\n";
    for (const Row& r : d.rows) {
      page += "<tr class=\"progTip\" id=\"p1\">\n<td class=\"zender\">X</td>\n<td class=\"tijd\">" + r.time + "</td>\n";
      page += "<td><a href=\"/" + r.link + "\">" + r.title + "</a></td>\n</tr>\n";
    }
    page += "<tr class=\"meer\"><td>Meer</td></tr>\n</table>\n" + d.extra;
  }
  return page + "</body>\n</html>\n";
}

// The three headings are days 0, 1 and 2 counted from the fixture's clock, 14 March 2008. Changing
// that date means changing these along with it.
const char* kToday = "<h4>vrijdag 14 maart 2008</h4>";
const char* kTomorrow = "<h4>zaterdag 15 maart 2008</h4>";
const char* kDayAfter = "<h4>zondag 16 maart 2008</h4>";

// Row i starts at hour 6 + i and lasts half an hour: Rows(3) gives 06:00, 07:00 and 08:00, titled
// "Prog 1" to "Prog 3", with links from programma/100/p on. Counts above 18 would run past 23:00.
// Tests pick different counts per day or page so that a total tells which rows came through.
std::vector<Row> Rows(int count, const std::string& prefix = "Prog") {
  std::vector<Row> rows;
  for (int i = 0; i < count; ++i) {
    const int h = 6 + i;
    char time[32];
    std::snprintf(time, sizeof time, "%02d:00 - %02d:30", h, h);
    rows.push_back({time, prefix + " " + std::to_string(i + 1), "programma/" + std::to_string(100 + i) + "/p"});
  }
  return rows;
}

// Holds the state and all fakes as members, so that they outlive the GrabContext made anew for
// each grab and can be inspected after it.
class GrabLoopTest : public ::testing::Test {
 protected:
  GrabLoopTest() : clock(2008, 3, 14, 12, 0) {
    state.BaseURL = kBase;
    state.StartDir = "/nonexistent-start-dir";
    state.Instellingen.Timezone = "";
    state.Instellingen.TimezoneAuto = false;
    state.Instellingen.Windows1252Files = true;  // letters as their Windows-1252 bytes
    // Day numbers count from this date. A test that replaces the whole state and relies on
    // headings being matched has to set it again.
    state.Vandaag = common::DateOnly(clock.Now());
  }

  // The list is used from index 1: the count is raised first and then serves as the index. It is
  // also the number ListingAddress takes, so the first channel added is number 1.
  void AddChannel(const std::string& name, const std::string& id) {
    ++state.AantalStations;
    state.StationLijst[state.AantalStations].StationNaam = name;
    state.StationLijst[state.AantalStations].StationID = id;
  }

  // Grabs one day and returns its lines. The stop and watch pointers are read at this moment, so a
  // test sets them beforehand and keeps what they point to alive during the call.
  std::vector<std::string> Grab(int dag) {
    GrabContext ctx{state, clock, pauser, log, files, tips, http, &Options, stop, &errors};
    ctx.siteWatch = watch;
    GuideDay day;
    // The day is filled with junk on purpose. If the grab did not clear it first, the junk would
    // show up in the lines or make a stopped grab look as if it had data.
    day.channels = {{"left", "over"}};
    day.programmes.emplace_back().title = "left over";
    TvDataBinnenHalen(ctx, dag, day);
    // A stopped grab leaves the day empty: no lines at all (a day of channels has its list).
    const bool empty = day.channels.empty() && day.programmes.empty() && state.AantalStations > 0;
    // DayLines would write the head and closing line even for an emptied day, so a stopped grab is
    // turned into no lines here. With no channels configured an empty day is the normal result and
    // does get those two lines.
    return empty ? std::vector<std::string>{} : DayLines(state.Instellingen, day);
  }

  // Counts opening tags by prefix: rfind with position 0 matches only at the start of the line, so
  // "</programme>" is not counted.
  static int Programmes(const std::vector<std::string>& lines) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [](const std::string& l) { return l.rfind("<programme", 0) == 0; }));
  }

  KavrelState state;
  FakeClock clock;
  platform::FakePauser pauser;
  CollectingLog log;
  platform::FakeFileSystem files;
  platform::FakeTray tips;
  platform::FakeHttpClientFactory http;
  const platform::StopSignal* stop = nullptr;
  std::ostringstream errors;
  // Left null, repeated failures do not end the grab, which lets a test see the full retry scheme.
  // With a SiteWatch set, a run of failures can throw GrabGivenUp.
  SiteWatch* watch = nullptr;
};

// Page 0 stands for the first page and adds no next_page parameter; a later page gets its number
// at the end of the same query.
TEST_F(GrabLoopTest, ListingAddressCarriesTheFixedQueryAndNextPage) {
  AddChannel("Nederland 1", "1");
  EXPECT_EQ(ListingAddress(state, 1, 0),
            "http://gids.test/zoeken/?trefwoord=Titel+of+trefwoord&interval=0&timeslot=0&station=1&periode=7&genre&order=0");
  EXPECT_EQ(ListingAddress(state, 1, 2),
            "http://gids.test/zoeken/?trefwoord=Titel+of+trefwoord&interval=0&timeslot=0&station=1&periode=7&genre&order=0"
            "&next_page=2");
}

// A station key is one value of the query, whatever characters it holds.
TEST_F(GrabLoopTest, TheStationKeyIsPercentEncodedInTheListingAddress) {
  // Characters with a meaning in a query, such as "&", "#", "+" and "%", must be encoded, or "a&b"
  // would end the station value after "a". The byte E9 becomes the single %E9, not its UTF-8 pair,
  // and "-", ".", "_" and "~" stay as they are.
  const struct {
    const char* key;
    const char* encoded;
  } cases[] = {{"rtl4", "rtl4"}, {"rtl 4", "rtl%204"}, {"a&b", "a%26b"}, {"x#y", "x%23y"},
               {"a+b=c?", "a%2Bb%3Dc%3F"}, {"caf\xE9", "caf%E9"}, {"n-1.a_b~", "n-1.a_b~"}, {"%", "%25"}};
  for (const auto& c : cases) {
    // Setting the count back to 0 makes AddChannel overwrite slot 1, so each key is tested as
    // channel 1.
    state.AantalStations = 0;
    AddChannel("K", c.key);
    EXPECT_EQ(ListingAddress(state, 1, 2), std::string(kBase) +
                                              "zoeken/?trefwoord=Titel+of+trefwoord&interval=0&timeslot=0&station=" +
                                              c.encoded + "&periode=7&genre&order=0&next_page=2")
        << c.key;
  }
}

// The exact two lines also prove that the junk Grab puts into the day has been cleared.
TEST_F(GrabLoopTest, NoChannelsGiveHeadAndClosingLineOnly) {
  EXPECT_EQ(Grab(0), (std::vector<std::string>{"<tv generator-info-name=\"Quillmoor KAVREL grabber\">", "</tv>"}));
  EXPECT_TRUE(http.requests.empty());
  EXPECT_TRUE(pauser.pauses.empty());  // nothing was asked of the site
}

TEST_F(GrabLoopTest, FastModeDayDocumentOfOneChannel) {
  AddChannel("Kanaal Een", "1");
  // The page lists tomorrow as well, and those two rows must stay out of day 0: the document holds
  // the one programme under today's heading.
  http.Answer(ListingAddress(state, 1, 0),
              ListingPage({{kToday, {{"20:00 - 20:25", "Journaal", "programma/1/journaal"}}, ""},
                           {kTomorrow, Rows(2), ""}}));
  EXPECT_EQ(Grab(0), (std::vector<std::string>{
                         "<tv generator-info-name=\"Quillmoor KAVREL grabber\">", "<channel id=\"1\">",
                         "  <display-name>Kanaal Een</display-name>", "</channel>",
                         "<programme start=\"20080314200000\" stop=\"20080314202500\" channel=\"1\">",
                         "  <title>Journaal</title>", "</programme>", "</tv>"}));
  EXPECT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(http.clients.size(), 1u);
  // A client is made for the page pass and is gone again once the grab returns.
  EXPECT_EQ(http.liveClients, 0);
  // The one pause before the one request.
  EXPECT_EQ(pauser.pauses, (std::vector<int>{2000}));
  EXPECT_TRUE(log.messages.empty());
  ASSERT_FALSE(tips.tips.empty());
  EXPECT_EQ(tips.tips.back(), "Downloading Channel: Kanaal Een (1), dag: 0");
}

// The terminal's status line carries the figures of the run beside the tip: channel k of n,
// the day, the part of the run done and the time left (the clock moves an hour a reading).
TEST_F(GrabLoopTest, StatusLineShowsChannelDayPercentAndTimeLeft) {
  AddChannel("Kanaal Een", "1");
  AddChannel("Kanaal Twee", "2");
  // Two channels over two days make four channel-days, so each finished one adds 25%.
  state.Instellingen.Download_Comming_Number_of_days = 1;  // days 0 and 1
  for (int64_t k = 1; k <= 2; ++k) {
    http.Answer(ListingAddress(state, k, 0),
                ListingPage({{kToday, {{"20:00 - 20:25", "Journaal", "programma/1/journaal"}}, ""},
                             {kTomorrow, Rows(2), ""}}));
  }
  // The progress has a clock of its own, because it jumps an hour per reading and would otherwise
  // disturb the time the grab itself reads.
  platform::FakeClock runClock(platform::Date(2026, 12, 18, 1), 1);
  RunProgress progress(runClock);
  GrabContext ctx{state, clock, pauser, log, files, tips, http, &Options, stop, &errors};
  ctx.progress = &progress;
  GuideDay day;
  TvDataBinnenHalen(ctx, 0, day);
  // Time left is the time elapsed times the part left over the part done. At 25% after 1 hour that
  // is 1 x 75 / 25 = 3 hours; the second channel starts an hour later, still at 25%, giving 2 x 3
  // = 6; at 50% after 3 hours it is 3.
  EXPECT_EQ(tips.statusLines, (std::vector<std::string>{
                                  "channel 1 of 2, day 0, 0% done: Kanaal Een",
                                  "channel 1 of 2, day 0, 25% done, about 3 h 00 min left: Kanaal Een",
                                  "channel 2 of 2, day 0, 25% done, about 6 h 00 min left: Kanaal Twee",
                                  "channel 2 of 2, day 0, 50% done, about 3 h 00 min left: Kanaal Twee",
                              }));
  // The tip beside each line is the one a tip without figures shows.
  EXPECT_EQ(tips.tips, (std::vector<std::string>{
                           "Downloading Channel: Kanaal Een (1), dag: 0", "Downloading Channel: Kanaal Een (1), dag: 0",
                           "Downloading Channel: Kanaal Twee (2), dag: 0", "Downloading Channel: Kanaal Twee (2), dag: 0"}));
}

// No answer is registered, so the fake refuses each request. With the default settings a pass is
// one request plus three retries, and an empty day is repeated once: 4 x 2 = 8 requests.
TEST_F(GrabLoopTest, RefusedSiteMakesFourRequestsPerPassAndEightPerChannelDay) {
  AddChannel("Nederland 1", "1");
  const std::vector<std::string> lines = Grab(2);
  EXPECT_EQ(http.requests.size(), 8u);
  EXPECT_EQ(http.CountRequests("next_page"), 0);
  // Each of the two passes waits 2000 before its first request and 7000 before each of its three
  // retries.
  EXPECT_EQ(pauser.Count(7000), 6);
  EXPECT_EQ(pauser.Count(2000), 2);
  const std::string fail = "Connectiefout, Kanaal = 1, (Nederland 1) Dag = 2";
  const std::string retry = "Connectiefout, RetryNR ";
  const std::string tail = " van : Kanaal = 1, (Nederland 1) Dag = 2";
  // Four failed requests leave four lines, the plain one and one per retry. The "Lege dag" line
  // closes the pass and says whether another follows, so the same four lines come again between
  // the two.
  const std::vector<std::string> pass = {fail, retry + "1" + tail, retry + "2" + tail, retry + "3" + tail};
  std::vector<std::string> want = pass;
  want.push_back("Lege dag, Kanaal = 1, (Nederland 1) Dag = 2,  Pagina wordt overnieuw geprobeerd (retry empty page nr:1)");
  want.insert(want.end(), pass.begin(), pass.end());
  want.push_back("Lege dag, Kanaal = 1, (Nederland 1) Dag = 2,  Pagina wordt niet overnieuw geprobeerd (retry empty page nr:2)");
  EXPECT_EQ(log.messages, want);
  EXPECT_EQ(Programmes(lines), 0);
  EXPECT_EQ(lines.back(), "</tv>");
  // Each failed request's own text reaches the error stream, one line each.
  std::string cause = "kavreltoxml: connection refused: " + ListingAddress(state, 1, 0) + "\n";
  std::string causes;
  // The error stream gets the cause of each of the 8 requests, without the channel and day that
  // the log names.
  for (int i = 0; i < 8; ++i) causes += cause;
  EXPECT_EQ(errors.str(), causes);
}

// A site that answers every request with an error: the repeat of the first channel fails
// too, and the grab gives up there instead of trying every channel and day.
TEST_F(GrabLoopTest, ASiteThatFailsEveryRequestIsGivenUpAtTheEndOfTheSecondPass) {
  // Two channels are needed to show where the grab stops: the second must not be asked for at all.
  AddChannel("Nederland 1", "1");
  AddChannel("Nederland 2", "2");
  http.beforeRequest = [](const std::string& url) {
    throw platform::HttpError("GET " + url + " failed: HTTP status 500");
  };
  // The watch has to be handed over before Grab. The same eight failures without one end in an
  // ordinary empty day.
  SiteWatch siteWatch;
  watch = &siteWatch;
  try {
    Grab(0);
    // Reached when no exception came; without it a grab that simply returned would get past the
    // check of the message.
    FAIL() << "the grab went on";
  } catch (const GrabGivenUp& e) {
    EXPECT_STREQ(e.what(), "the site answered 500 to the last 8 requests");
  }
  EXPECT_EQ(http.requests.size(), 8u);
  EXPECT_EQ(http.CountRequests("station=2"), 0);
  EXPECT_EQ(pauser.Count(7000), 6);
}

// A site that fails now and then keeps its retries: the fourth request of the first page
// succeeds and every channel is grabbed.
TEST_F(GrabLoopTest, ASiteThatFailsNowAndThenKeepsItsRetries) {
  // Each channel is served the same two rows, so a full grab gives 3 x 2 = 6 programmes.
  for (const std::string id : {"1", "2", "3"}) {
    AddChannel("K" + id, id);
    http.Answer(ListingAddress(state, state.AantalStations, 0), ListingPage({{kToday, Rows(2), ""}}));
  }
  // Three failures use up all the default retries of the first page, and its fourth request
  // succeeds. That makes 4 requests for channel 1 and one each for the others, 6 in all.
  int failures = 3;
  http.beforeRequest = [&failures](const std::string& url) {
    if (failures-- > 0) throw platform::HttpError("GET " + url + " failed: HTTP status 503");
  };
  SiteWatch siteWatch;
  watch = &siteWatch;
  EXPECT_EQ(Programmes(Grab(0)), 6);
  EXPECT_EQ(http.requests.size(), 6u);
  // A request that succeeds sets the count back to zero, so scattered failures do not add up to
  // giving up.
  EXPECT_EQ(siteWatch.FailedInARow(), 0);
}

// A page that says UTF-8 but sends Windows-1252 bytes: one warning naming the channel, for the
// whole run, while pages that fit their charset (or write U+FFFD themselves) give none.
TEST_F(GrabLoopTest, APageWhoseBytesDoNotFitItsCharsetGivesOneWarningPerChannel) {
  state.Instellingen.LogFailConnect = true;
  AddChannel("Mislabelled", "m");
  AddChannel("Proper", "p");
  AddChannel("Own marks", "o");
  // E9 followed by a space is not valid UTF-8 but is an ordinary letter in Windows-1252. Channels
  // 1 and 2 send the same bytes and differ just in the charset they declare.
  const std::vector<Row> accented = {{"20:00 - 21:00", "Caf\xE9 Ol\xE9", "programma/1/c"}};
  http.Answer(ListingAddress(state, 1, 0), ListingPage({{kToday, accented, ""}, {kTomorrow, accented, ""}}),
              "text/html; charset=utf-8");
  http.Answer(ListingAddress(state, 2, 0), ListingPage({{kToday, accented, ""}, {kTomorrow, accented, ""}}),
              "text/html; charset=windows-1252");
  // The page itself asks for U+FFFD through an entity. Its bytes are plain ASCII, so the warning
  // has to come from decoding and not from finding that character in the text.
  const std::vector<Row> marked = {{"20:00 - 21:00", "Caf&#65533;", "programma/2/c"}};
  http.Answer(ListingAddress(state, 3, 0), ListingPage({{kToday, marked, ""}, {kTomorrow, marked, ""}}),
              "text/html; charset=utf-8");
  GrabContext ctx{state, clock, pauser, log, files, tips, http, &Options, stop, &errors};
  GuideDay day;
  TvDataBinnenHalen(ctx, 0, day);
  // The second day must not bring the warning again.
  TvDataBinnenHalen(ctx, 1, day);
  const std::string warning = "kavreltoxml: warning: the pages of channel 1 (Mislabelled) hold bytes that are no utf-8, "
                              "the charset they declare; such letters become U+FFFD\n";
  EXPECT_EQ(errors.str(), warning);
  // The log holds the same sentence without the 13 characters of "kavreltoxml: " in front and
  // without the newline at the end, hence size minus 14.
  EXPECT_EQ(std::count(log.messages.begin(), log.messages.end(), warning.substr(13, warning.size() - 14)), 1);
}

// One progress line per channel when its day is done, after its repeats, with the programmes
// of all its pages.
TEST_F(GrabLoopTest, EveryChannelGetsOneProgressLineWhenItsDayIsDone) {
  AddChannel("Een", "1");
  AddChannel("Leeg", "2");
  AddChannel("Twee pagina's", "3");
  http.Answer(ListingAddress(state, 1, 0), ListingPage({{kToday, Rows(3), ""}, {kTomorrow, Rows(1), ""}}));
  // Channel 2 has a heading for today but no rows, so its day is repeated once. It must still give
  // one progress line, written after the repeat.
  http.Answer(ListingAddress(state, 2, 0), ListingPage({{kToday, {}, ""}, {kTomorrow, Rows(1), ""}}));
  // The link announces page 2, and the progress line adds up both pages: 2 + 4 = 6 programmes.
  http.Answer(ListingAddress(state, 3, 0),
              ListingPage({{kToday, Rows(2), "<a href=\"/zoeken/?x&next_page=2\">2</a>\n"}, {kTomorrow, Rows(1), ""}}));
  http.Answer(ListingAddress(state, 3, 2), ListingPage({{kToday, Rows(4, "Later"), ""}, {kTomorrow, Rows(1), ""}}));
  std::ostringstream progress;
  GrabContext ctx{state, clock, pauser, log, files, tips, http, &Options, stop, &errors};
  // Grab builds its own context and does not set this stream, so the test makes the context
  // itself.
  ctx.progressLines = &progress;
  GuideDay day;
  TvDataBinnenHalen(ctx, 0, day);
  EXPECT_EQ(progress.str(),
            "kavreltoxml: channel 1 of 3 (Een), day 0: 3 programmes\n"
            "kavreltoxml: channel 2 of 3 (Leeg), day 0: 0 programmes\n"
            "kavreltoxml: channel 3 of 3 (Twee pagina's), day 0: 6 programmes\n");
  EXPECT_EQ(http.clients.size(), 5u);  // one page pass for Een, two for Leeg (its repeat), two pages
}

// A channel name with a letter above ASCII reaches the error stream as the console reads it
// (UTF-8 on Linux), not as the Windows-1252 byte the grabber keeps it in.
TEST_F(GrabLoopTest, AProgressLineShowsTheChannelNameAsTheConsoleReadsIt) {
  AddChannel("Caf\xe9 TV", "1");
  http.Answer(ListingAddress(state, 1, 0), ListingPage({{kToday, Rows(2), ""}, {kTomorrow, Rows(1), ""}}));
  std::ostringstream progress;
  GrabContext ctx{state, clock, pauser, log, files, tips, http, &Options, stop, &errors};
  ctx.progressLines = &progress;
  GuideDay day;
  TvDataBinnenHalen(ctx, 0, day);
  // The expected name goes through the same conversion as the output, so the check holds on each
  // platform's console encoding.
  EXPECT_EQ(progress.str(), "kavreltoxml: channel 1 of 1 (" + platform::Windows1252ForConsole("Caf\xe9 TV") +
                                "), day 0: 2 programmes\n");
}

TEST_F(GrabLoopTest, RetryAndEmptyPageSettingsBoundTheRequests) {
  // Requests are (1 + retries) x (1 + empty-page repeats), where a negative retry count works as
  // 0. So 3 and 2 give 4 x 3 = 12, and -2 and 0 give 1. No answers are registered, so each request
  // fails and each pass ends empty.
  struct Case { int retries; int emptyRetries; size_t requests; } cases[] = {
      {0, 0, 1}, {-2, 0, 1}, {0, 1, 2}, {2, 0, 3}, {3, 2, 12},
  };
  for (const auto& c : cases) {
    // A fresh state drops the channel of the case before; otherwise AddChannel would append a
    // second one and double the requests.
    KavrelState fresh;
    state = std::move(fresh);
    state.BaseURL = kBase;
    state.StartDir = "/nonexistent-start-dir";
    AddChannel("A", "a");
    state.Instellingen.RetriesOnFailedConnection = c.retries;
    state.Instellingen.RetriesOnEmptyPage = c.emptyRetries;
    http.requests.clear();
    Grab(0);
    EXPECT_EQ(http.requests.size(), c.requests) << c.retries << "/" << c.emptyRetries;
  }
}

TEST_F(GrabLoopTest, FirstPagesAreCachedForLaterDaysAndRequestedUntilOneSucceeds) {
  AddChannel("A", "a");
  AddChannel("B", "b");
  // With no connection retries a failed pass is exactly one request, which keeps the counts below
  // easy to follow.
  state.Instellingen.RetriesOnFailedConnection = 0;
  const std::string pageA = ListingPage({{kToday, Rows(3), ""}, {kTomorrow, Rows(4), ""}, {kDayAfter, {}, ""}});
  http.Answer(ListingAddress(state, 1, 0), pageA);
  // B refuses on the first day; A is served.
  const auto day0 = Grab(0);
  EXPECT_EQ(Programmes(day0), 3);
  // The "&" after the key makes the search match the whole station value and not the start of a
  // longer one.
  EXPECT_EQ(http.CountRequests("station=a&"), 1);
  EXPECT_EQ(http.CountRequests("station=b&"), 2);  // one pass and its empty-page repeat
  EXPECT_TRUE(state.StationLijst[1].EerstePaginaGeladen);
  EXPECT_FALSE(state.StationLijst[2].EerstePaginaGeladen);

  // B's failed page was not marked as loaded, so day 1 asks for it again and is served this time:
  // 4 rows from A's cached page plus 5 from B make 9.
  http.Answer(ListingAddress(state, 2, 0), ListingPage({{kTomorrow, Rows(5), ""}}));
  const auto day1 = Grab(1);
  EXPECT_EQ(Programmes(day1), 9);
  EXPECT_EQ(http.CountRequests("station=a&"), 1);  // from the cache
  EXPECT_EQ(http.CountRequests("station=b&"), 3);
  EXPECT_EQ(http.clients.size(), 5u);  // one client per page pass, cached or not
  // A page from the cache costs no pause: day 1's pauses stand before B's one request.
  pauser.pauses.clear();
  // Both first pages are cached by now, so this grab makes no request and therefore no pause.
  Grab(1);
  EXPECT_EQ(http.CountRequests("station=b&"), 3);
  EXPECT_TRUE(pauser.pauses.empty()) << ::testing::PrintToString(pauser.pauses);
}

TEST_F(GrabLoopTest, AFirstPageWithoutADayHeadingIsNotCachedAndTheRepeatFetchesAgain) {
  AddChannel("A", "a");
  // The notice arrives as a successful answer but has no day heading. If it were cached, the
  // channel would stay empty for the following days too.
  const std::string notice = "<html>\n<body>\n<p>Even geduld a.u.b.</p>\n</body>\n</html>\n";
  const std::string real = ListingPage({{kToday, Rows(3), ""}, {kTomorrow, Rows(4), ""}, {kDayAfter, {}, ""}});
  http.Answer(ListingAddress(state, 1, 0), notice);
  // The fake records a request before it calls this hook, so a count of 2 means the second request
  // is under way, and the answer set here is the one it gets.
  http.beforeRequest = [&](const std::string& url) {
    if (http.CountRequests("station=a&") == 2) http.Answer(url, real);  // the second request is served
  };
  const auto day0 = Grab(0);
  EXPECT_EQ(Programmes(day0), 3);
  EXPECT_EQ(http.CountRequests("station=a&"), 2);  // the notice, then the empty-page repeat
  EXPECT_EQ(state.StationLijst[1].EerstePagina, real);
  const auto day1 = Grab(1);
  EXPECT_EQ(Programmes(day1), 4);
  EXPECT_EQ(http.CountRequests("station=a&"), 2);  // the real page is cached
}

TEST_F(GrabLoopTest, NextPageLinksAnnounceOnePageMoreAtATime) {
  AddChannel("A", "a");
  // The links write "&" as "&amp;", as HTML does, and next_page must be found behind it as well.
  const std::string link3 = "<a href=\"/zoeken/?station=a&amp;next_page=3\">3</a>\n";
  const std::string link2 = "<a href=\"/zoeken/?station=a&amp;next_page=2\">2</a>\n";
  http.Answer(ListingAddress(state, 1, 0), ListingPage({{kToday, Rows(2, "Een"), link3 + link3}, {kTomorrow, {}, ""}}));
  http.Answer(ListingAddress(state, 1, 3), ListingPage({{kToday, Rows(1, "Drie"), link2}, {kTomorrow, {}, ""}}));
  const auto lines = Grab(0);
  // Page 1 names page 3 twice: P goes 1 -> 2 -> 3, so next_page=3 is requested; page 3 links
  // only back to 2, which announces nothing.
  EXPECT_EQ(http.requests, (std::vector<std::string>{ListingAddress(state, 1, 0), ListingAddress(state, 1, 3)}));
  EXPECT_EQ(Programmes(lines), 3);
}

TEST_F(GrabLoopTest, NextPageLinkWithANonNumberClearsAnEarlierAnnouncement) {
  AddChannel("A", "a");
  // The last link decides: the first announces page 2 and the one with "x" withdraws it. Were the
  // announcement kept, a second request would follow.
  const std::string pages = "<a href=\"?next_page=2\">2</a>\n<a href=\"?next_page=x\">x</a>\n";
  http.Answer(ListingAddress(state, 1, 0), ListingPage({{kToday, Rows(2), pages}, {kTomorrow, {}, ""}}));
  Grab(0);
  EXPECT_EQ(http.requests.size(), 1u);
}

TEST_F(GrabLoopTest, SecondPageIsFetchedWithItsNumberAndItsRowsFollow) {
  AddChannel("A", "a");
  http.Answer(ListingAddress(state, 1, 0),
              ListingPage({{kToday, Rows(2, "Een"), "<a href=\"?next_page=2\">2</a>\n"}, {kTomorrow, {}, ""}}));
  http.Answer(ListingAddress(state, 1, 2), ListingPage({{kToday, Rows(3, "Twee"), ""}, {kTomorrow, {}, ""}}));
  const auto lines = Grab(0);
  EXPECT_EQ(http.requests.size(), 2u);
  // Rows of both pages end up in the same day, 2 + 3 = 5.
  EXPECT_EQ(Programmes(lines), 5);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  <title>Twee 3</title>"), lines.end());
  // Only the first page goes into the cache.
  EXPECT_NE(state.StationLijst[1].EerstePagina.find("Een 1"), std::string::npos);
}

TEST_F(GrabLoopTest, AnEmptyFirstPageFollowedByRowsOnPageTwoEndsTheChannel) {
  AddChannel("A", "a");
  AddChannel("B", "b");
  // Page 1 of A has no rows for the day but announces page 2, which has rows. The channel
  // must not be grabbed over and over again.
  http.Answer(ListingAddress(state, 1, 0),
              ListingPage({{kToday, {}, "<a href=\"?next_page=2\">2</a>\n"}, {kTomorrow, {}, ""}}));
  http.Answer(ListingAddress(state, 1, 2), ListingPage({{kToday, Rows(4), ""}, {kTomorrow, {}, ""}}));
  http.Answer(ListingAddress(state, 2, 0), ListingPage({{kToday, Rows(1), ""}, {kTomorrow, {}, ""}}));
  const auto lines = Grab(0);
  // A's first page is not requested a second time and page 2 directly follows it, then comes B.
  // The rows on page 2 settle the channel.
  EXPECT_EQ(http.requests, (std::vector<std::string>{ListingAddress(state, 1, 0), ListingAddress(state, 1, 2),
                                                     ListingAddress(state, 2, 0)}));
  EXPECT_EQ(Programmes(lines), 5);
  // The line is written when page 1 turns out empty, before page 2 is read. It announces a repeat
  // that the rows on page 2 then make needless.
  EXPECT_EQ(log.messages,
            (std::vector<std::string>{
                "Lege dag, Kanaal = 1, (A) Dag = 0,  Pagina wordt overnieuw geprobeerd (retry empty page nr:1)"}));
}

TEST_F(GrabLoopTest, PagingEndsAtTheLimitAndNotAtALaterPageWithoutRows) {
  AddChannel("A", "a");
  // Every page has a row and links to the next one: at most 30 pages are read.
  http.beforeRequest = [&](const std::string& url) {
    // One request is made per page and the current one is already recorded, so the size is the
    // number of the page being asked for. It goes into the titles to keep the pages different,
    // since a page equal to the one before would end the paging.
    const int page = static_cast<int>(http.requests.size());
    http.Answer(url, ListingPage({{kToday, Rows(1, "P" + std::to_string(page)),
                                   "<a href=\"?next_page=" + std::to_string(page + 1) + "\">n</a>\n"},
                                  {kTomorrow, {}, ""}}));
  };
  EXPECT_EQ(Programmes(Grab(0)), 30);
  EXPECT_EQ(http.requests.size(), 30u);

  // Later pages without rows that still link on are read too, up to the limit; the rows of
  // the last one are in.
  http.requests.clear();
  log.messages.clear();
  // Forces page 1 to be fetched again. Served from the cache it would make no request, and the
  // page numbers counted from the cleared list would be one behind.
  state.StationLijst[1].EerstePaginaGeladen = false;
  http.beforeRequest = [&](const std::string& url) {
    const int page = static_cast<int>(http.requests.size());
    http.Answer(url, ListingPage({{kToday, page == 1 || page == 30 ? Rows(2) : std::vector<Row>{},
                                   "<a href=\"?next_page=" + std::to_string(page + 1) + "\">n</a>\n"},
                                  {kTomorrow, {}, ""}}));
  };
  // Pages 1 and 30 have two rows each, so 4 programmes show that the last allowed page is still
  // read.
  EXPECT_EQ(Programmes(Grab(0)), 4);
  EXPECT_EQ(http.requests.size(), 30u);
  // Pages 2 to 29 are empty and log one line each, 28 in all, and the limit adds the last one. The
  // first of them already says that no repeat follows, because page 1 had rows.
  ASSERT_EQ(log.messages.size(), 29u);
  EXPECT_EQ(log.messages[0],
            "Lege dag, Kanaal = 1, (A) Dag = 0,  Pagina wordt niet overnieuw geprobeerd (retry empty page nr:3)");
  EXPECT_EQ(log.messages.back(), "Meer dan 30 pagina's, Kanaal = 1, (A) Dag = 0, volgende pagina's worden niet opgehaald");
}

TEST_F(GrabLoopTest, ALaterPageEqualToThePageBeforeEndsThePagingWithALogLine) {
  AddChannel("A", "a");
  // The site answers every page with the same page, which announces a page far ahead.
  http.beforeRequest = [&](const std::string& url) {
    // One link raises the page by one whatever number it names, so the second request is for page
    // 2 and not 99. Its content equals page 1, so its rows are not added and the total stays 3.
    http.Answer(url, ListingPage({{kToday, Rows(3), "<a href=\"?next_page=99\">99</a>\n"}, {kTomorrow, {}, ""}}));
  };
  EXPECT_EQ(Programmes(Grab(0)), 3);
  EXPECT_EQ(http.requests.size(), 2u);
  EXPECT_EQ(log.messages, (std::vector<std::string>{"Pagina nr:2 is gelijk aan de vorige, Kanaal = 1, (A) Dag = 0, "
                                                    "volgende pagina's worden niet opgehaald"}));
}

TEST_F(GrabLoopTest, AChannelWhosePagesAreAllEmptyIsRepeatedAndThenGivenUp) {
  AddChannel("A", "a");
  http.Answer(ListingAddress(state, 1, 0),
              ListingPage({{kToday, {}, "<a href=\"?next_page=2\">2</a>\n"}, {kTomorrow, {}, ""}}));
  http.Answer(ListingAddress(state, 1, 2), ListingPage({{kToday, {}, ""}, {kTomorrow, {}, ""}}));
  // The count goes up per empty page, not per pass. With two empty pages a pass the first pass
  // reaches 2 and the second 4, which is above 3, so three allowed repeats result in two passes
  // here.
  state.Instellingen.RetriesOnEmptyPage = 3;
  Grab(0);
  // Each pass reads page 1 (cache after the first) and page 2; counts 1,2 then 3,4.
  EXPECT_EQ(http.CountRequests("next_page=2"), 2);
  EXPECT_EQ(log.messages.size(), 4u);
  EXPECT_NE(log.messages[2].find("wordt overnieuw geprobeerd (retry empty page nr:3)"), std::string::npos);
  EXPECT_NE(log.messages[3].find("niet overnieuw geprobeerd (retry empty page nr:4)"), std::string::npos);
}

// A day no channel's listing has (past what the guide offers) is read from each channel's
// first page once, with no repeat, and costs one log line for the day, also when the pages are
// fetched in this very call; a channel that alone lacks the day gets a line of its own.
TEST_F(GrabLoopTest, ADayTheListingsLackCostsOneLineAndNoRepeat) {
  // Both cases ask for day 2, which A and C do not list. In the first B lacks it too and one line
  // covers the day; in the second B has two rows for it, so A and C are each named.
  struct DayCase {
    bool secondListsTheDay;
    std::vector<std::string> wantLog;
    int wantProgrammes;
  } cases[] = {
      {false, {"Lege dag, Dag = 2, de gids heeft deze dag (nog) niet"}, 0},
      {true,
       {"Lege dag, Kanaal = 1, (A) Dag = 2, de gids heeft deze dag (nog) niet",
        "Lege dag, Kanaal = 3, (C) Dag = 2, de gids heeft deze dag (nog) niet"},
       2},
  };
  for (const DayCase& c : cases) {
    SCOPED_TRACE(c.secondListsTheDay);
    // A new state also empties the page cache, so that each case fetches its first pages itself.
    // Settings made by the fixture are lost with it, which does no harm because the test counts
    // programmes and reads the log.
    state = KavrelState();
    state.BaseURL = kBase;
    state.StartDir = "/nonexistent-start-dir";
    state.Vandaag = common::DateOnly(clock.Now());
    // Two repeats are allowed, so it is the missing day heading, and not the setting, that keeps
    // the channels from being repeated.
    state.Instellingen.RetriesOnEmptyPage = 2;
    log.messages.clear();
    http.requests.clear();
    AddChannel("A", "a");
    AddChannel("B", "b");
    AddChannel("C", "c");
    http.Answer(ListingAddress(state, 1, 0), ListingPage({{kToday, Rows(3), ""}, {kTomorrow, Rows(1), ""}}));
    http.Answer(ListingAddress(state, 2, 0),
                c.secondListsTheDay ? ListingPage({{kToday, Rows(1), ""}, {kDayAfter, Rows(2), ""}})
                                    : ListingPage({{kToday, Rows(1), ""}}));
    http.Answer(ListingAddress(state, 3, 0), ListingPage({{kTomorrow, Rows(2), ""}}));
    const auto lines = Grab(2);
    EXPECT_EQ(Programmes(lines), c.wantProgrammes);
    EXPECT_EQ(http.requests, (std::vector<std::string>{ListingAddress(state, 1, 0), ListingAddress(state, 2, 0),
                                                       ListingAddress(state, 3, 0)}));
    // Other log messages are left out of the comparison; only the lines about the empty day are
    // checked.
    std::vector<std::string> lege;
    for (const std::string& m : log.messages) {
      if (m.rfind("Lege dag", 0) == 0) lege.push_back(m);
    }
    EXPECT_EQ(lege, c.wantLog);
  }
}

TEST_F(GrabLoopTest, PagesAreDecodedOnceFromTheirCharsetAndTheCacheHoldsTheDecodedPage) {
  AddChannel("A", "a");
  state.Instellingen.UseStrictCharacters = false;
  // Sets the charset for answers that are registered without a content type of their own.
  http.contentType = "text/html; charset=utf-8";
  // UTF-8 titles with letters that Windows-1252 has and one, U+0151, that it lacks. The last
  // literal is split because "f" is a hexadecimal digit and would otherwise be read as part of the
  // \x91 escape.
  const std::vector<Row> rows = {{"20:00 - 21:00", "\xC3\x89\xC3\xA9n tegen 100", "p/1/x"},
                                 {"21:00 - 22:00", "\xE2\x80\x98t Schaep &amp; Pet\xC5\x91" "fi", "p/2/x"}};
  http.Answer(ListingAddress(state, 1, 0), ListingPage({{kToday, rows, ""}, {kTomorrow, rows, ""}, {kDayAfter, {}, ""}}));
  for (const int dag : {0, 1}) {
    const auto lines = Grab(dag);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  <title>\xC9\xE9n tegen 100</title>"), lines.end()) << dag;
    // The opening quote becomes the byte 91, while U+0151 has no Windows-1252 byte and comes out
    // as its decimal reference &#337;. Day 1 is read from the cached page, and decoding that a
    // second time would spoil these letters.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  <title>\x91t Schaep &amp; Pet&#337;fi</title>"), lines.end()) << dag;
  }
  EXPECT_EQ(http.requests.size(), 1u);  // the second day read the cached, decoded page
  EXPECT_NE(state.StationLijst[1].EerstePagina.find("\xC9\xE9n"), std::string::npos);
}

TEST_F(GrabLoopTest, IgnoreIncorrectTimedProgrammesDropsEqualStartAndStop) {
  AddChannel("A", "a");
  state.Instellingen.LogConnect = true;
  http.Answer(ListingAddress(state, 1, 0),
              ListingPage({{kToday, {{"20:00", "Eentijd", "p/1"}, {"21:00 - 22:00", "Goed", "p/2"}}, ""},
                           {kTomorrow, {}, ""}}));
  auto lines = Grab(0);
  EXPECT_EQ(Programmes(lines), 1);
  EXPECT_NE(std::find(log.messages.begin(), log.messages.end(),
                      "Ignoring Programme: Eentijd begintijd: 20080314200000 eindtijd: 20080314200000"),
            log.messages.end());
  EXPECT_EQ(log.messages.front(), "Binnenhalen tv programmas dag: 0 is gestart");
  EXPECT_EQ(log.messages[1], "Begonnen met binnenhalen tv data van het kanaal met ID: a,(A) van dag : 0");
  EXPECT_EQ(log.messages.back(), "Binnenhalen tv programmas dag: 0 is gestopt");

  // With the setting off the same row is kept, which makes 2 programmes from the same listing.
  state.Instellingen.IgnoreIncorrectTimedPrograms = false;
  lines = Grab(0);
  EXPECT_EQ(Programmes(lines), 2);
}

TEST_F(GrabLoopTest, UserStoppedBeforeTheCallProducesNothing) {
  AddChannel("A", "a");
  // The flag is looked at before any work: one log line, no request, and a day cleared of what it
  // held.
  state.UserStopped = true;
  const auto lines = Grab(0);
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(http.requests.empty());
  EXPECT_EQ(log.messages, (std::vector<std::string>{"Binnenhalen tv programmas dag: 0 is stopgezet door gebruiker"}));
}

TEST_F(GrabLoopTest, AStopRequestDuringTheGrabEndsItAndEmptiesTheDay) {
  AddChannel("A", "a");
  AddChannel("B", "b");
  http.Answer(ListingAddress(state, 1, 0), ListingPage({{kToday, Rows(3), ""}, {kTomorrow, {}, ""}}));
  http.Answer(ListingAddress(state, 2, 0), ListingPage({{kToday, Rows(3), ""}, {kTomorrow, {}, ""}}));
  // The signal turns true as soon as one request is recorded, so A's page is fetched and B's is
  // not. The three rows of A are thrown away, because a day cut short must not pass for a complete
  // one.
  platform::FakeStopSignal stopAfterFirst([this] { return !http.requests.empty(); });
  stop = &stopAfterFirst;
  const auto lines = Grab(0);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(http.requests.size(), 1u);
  // The grab records the stop in the state, and a later grab on that state would then end at once.
  EXPECT_TRUE(state.UserStopped);
}

TEST_F(GrabLoopTest, DetailModeReadsTheDetailPageOfEveryLinkedRow) {
  AddChannel("A", "a");
  // Detail pages need FastMode off and DetailsWanted on. The separate fields decide what is taken
  // from the page, here the description and the category.
  state.Instellingen.FastMode = false;
  state.Instellingen.Description = state.Instellingen.Category = true;
  state.Instellingen.DetailsWanted = true;
  // The second row has an empty link, so two requests in all, the listing and one detail page,
  // prove that it was passed over.
  http.Answer(ListingAddress(state, 1, 0),
              ListingPage({{kToday, {{"20:00 - 20:30", "Film", "programma/7/film"}, {"21:00 - 22:00", "Geen link", ""}}, ""},
                           {kTomorrow, {}, ""}}));
  http.Answer(std::string(kBase) + "programma/7/film",
              "<html>\n<p class=\"inleiding\">\nEen film\n<p class=\"meerLinks\">\n<th>Genre:</th>\n"
              "<td><div>Avontuur</div></td>\n</html>\n");
  const auto lines = Grab(0);
  EXPECT_EQ(http.CountRequests("programma/7/film"), 1);
  EXPECT_EQ(http.requests.size(), 2u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  <desc>Een film</desc>"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  <category>Avontuur</category>"), lines.end());
  EXPECT_EQ(pauser.pauses, (std::vector<int>{2000, 250}));  // before the listing and before the detail page
  // The tip gets the programme title on a second line, parted by a carriage return, while its
  // detail page is fetched.
  EXPECT_NE(std::find(tips.tips.begin(), tips.tips.end(), "Downloading Channel: A (a), dag: 0\rFilm"),
            tips.tips.end());
}

TEST_F(GrabLoopTest, AFailedDetailPageIsRetriedAndTheRowKeepsItsListingData) {
  AddChannel("A", "a");
  state.Instellingen.FastMode = false;
  state.Instellingen.Episode = true;
  state.Instellingen.DetailsWanted = true;
  // No answer is registered for the detail page, so it is requested 1 + 2 = 3 times and then given
  // up. The programme remains with what the listing gave.
  state.Instellingen.RetriesOnFailedConnection = 2;
  http.Answer(ListingAddress(state, 1, 0),
              ListingPage({{kToday, {{"20:00 - 20:30", "Film", "programma/7/film"}}, ""}, {kTomorrow, {}, ""}}));
  const auto lines = Grab(0);
  EXPECT_EQ(http.CountRequests("programma/7/film"), 3);
  EXPECT_EQ(Programmes(lines), 1);
  EXPECT_EQ(log.messages,
            (std::vector<std::string>{"Connectiefout, Kanaal = 1, (A) Dag = 0 Detail site = Film",
                                      "Connectiefout, RetryNR 1 van : Kanaal = 1, (A) Dag = 0 Detail site = Film",
                                      "Connectiefout, RetryNR 2 van : Kanaal = 1, (A) Dag = 0 Detail site = Film"}));
  // The listing waits 2000, the first try of the detail page 250 and its two retries 7000 each. No
  // pause follows the last failure.
  EXPECT_EQ(pauser.pauses, (std::vector<int>{2000, 250, 7000, 7000}));  // before each request only
}

TEST_F(GrabLoopTest, DetailsAreNotFetchedInFastModeOrWithOnlyCredits) {
  AddChannel("A", "a");
  http.Answer(ListingAddress(state, 1, 0),
              ListingPage({{kToday, {{"20:00 - 20:30", "Film", "programma/7/film"}}, ""}, {kTomorrow, {}, ""}}));
  // Credits alone does not switch DetailsWanted on, so the first grab has no reason to open a
  // detail page even with FastMode off. The second has DetailsWanted on, and there FastMode is
  // what prevents it.
  state.Instellingen.Credits = true;
  state.Instellingen.FastMode = false;
  Grab(0);
  state.Instellingen.FastMode = true;
  state.Instellingen.DetailsWanted = true;
  Grab(0);
  EXPECT_EQ(http.CountRequests("programma/7"), 0);
}

TEST_F(GrabLoopTest, ARangeErrorLeavesTheCallWithWhatWasAppended) {
  AddChannel("A", "a");
  state.Instellingen.FastMode = false;
  state.Instellingen.Kijkwijzer = true;
  state.Instellingen.DetailsWanted = true;
  std::vector<Row> rows;
  std::string detailLines;
  // Each of the 131 rows leads to a detail page with a different Kijkwijzer icon, one more than
  // the state's list of them takes.
  for (int i = 0; i < 131; ++i) {
    rows.push_back({"20:00 - 20:30", "R", "d/" + std::to_string(i)});
    http.Answer(std::string(kBase) + "d/" + std::to_string(i),
                "<td>Kijkwijzer <img src=\"/k/" + std::to_string(i) + ".png\" alt=\"r" + std::to_string(i) + "\" /></td>\n</html>\n");
  }
  http.Answer(ListingAddress(state, 1, 0), ListingPage({{kToday, rows, ""}, {kTomorrow, {}, ""}}));
  GrabContext ctx{state, clock, pauser, log, files, tips, http, &Options, nullptr};
  GuideDay day;
  // The day is passed in directly, because Grab would lose its own day when the exception leaves
  // it. RangeError is not caught inside the grab.
  EXPECT_THROW(TvDataBinnenHalen(ctx, 0, day), RangeError);
  EXPECT_EQ(day.channels.size(), 1u);  // the channel list only
  // The rows handled before the error are not in the day, while the state keeps the 130 entries
  // that did fit.
  EXPECT_TRUE(day.programmes.empty());
  EXPECT_EQ(state.AantalKijkwijzer, 130);
}

TEST_F(GrabLoopTest, DownloadOkMarkerInTheStartFolderIsDeleted) {
  // The start folder and the name are joined with the platform's separator.
  const std::string folder = std::string("/start") + platform::PcPathSeparator();
  state.StartDir = "/start";
  // No channels are added, so the grab does little besides removing the marker. The second file
  // shows that nothing else in the folder is touched.
  files.files[folder + "DownloadOK.txt"] = "x";
  files.files[folder + "Kavrel.xml"] = "kept";
  Grab(0);
  EXPECT_EQ(files.files, (std::map<std::string, std::string>{{folder + "Kavrel.xml", "kept"}}));
  EXPECT_EQ(errors.str(), "");  // a marker that is not there is no failure
  Grab(1);
  EXPECT_EQ(errors.str(), "");
}

TEST_F(GrabLoopTest, AMarkerThatCannotBeRemovedStaysWithItsCauseOnTheErrorStream) {
  const std::string marker = std::string("/start") + platform::PcPathSeparator() + "DownloadOK.txt";
  state.StartDir = "/start";
  files.files[marker] = "x";
  // Makes the removal fail. The grab goes on regardless: it reports the cause and neither throws
  // nor drops the day.
  files.readOnly.insert(marker);
  Grab(0);
  EXPECT_EQ(files.files.count(marker), 1u);
  // The system's own text for the error is asked for here and not spelled out, since its wording
  // differs between platforms.
  EXPECT_EQ(errors.str(), "kavreltoxml: the download marker stays: cannot remove " + marker + ": " +
                              std::make_error_code(std::errc::permission_denied).message() + "\n");
}

}  // namespace
}  // namespace grabber
