// The paging of a channel-day through the real HTTP client against the sample guide site:
// which listing pages are requested and which programmes they give.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "grabber/fakes/run_log_sink.h"
#include "grabber/grab/grab_loop.h"
#include "grabber/grab/xmltv_writer.h"
#include "grabber/parse/string_rules.h"
#include "platform/fakes/clock.h"
#include "platform/fakes/file_system.h"
#include "platform/fakes/tray.h"
#include "testsite/guide_site.h"

namespace grabber {
namespace {

// GrabContext takes a function that derives client options from the state. This one ignores the
// state, so the grab runs on the defaults of HttpClientOptions.
platform::HttpClientOptions DefaultOptions(const KavrelState&) { return platform::HttpClientOptions(); }

// The system's client, with every address it is asked for noted.
class RecordingFactory : public platform::HttpClientFactory {
 public:
  // Each client made here writes to the same list, so the addresses stay in one order of asking
  // even if the grab makes more than one client.
  std::unique_ptr<platform::HttpClient> Make(const platform::HttpClientOptions& options) override {
    return std::make_unique<Client>(real_->Make(options), requests);
  }
  std::vector<std::string> requests;

 private:
  class Client : public platform::HttpClient {
   public:
    Client(std::unique_ptr<platform::HttpClient> real, std::vector<std::string>& requests)
        : real_(std::move(real)), requests_(requests) {}
    std::string Get(const std::string& url) override {
      // Noted before the real call, so a request that fails is counted as well.
      requests_.push_back(url);
      return real_->Get(url);
    }

   private:
    std::unique_ptr<platform::HttpClient> real_;
    // Refers to the factory's own list, so the factory must outlive the clients it made.
    std::vector<std::string>& requests_;
  };
  std::unique_ptr<platform::HttpClientFactory> real_ = platform::MakeSystemHttpClientFactory();
};

// 29 pages without rows, each announcing the next; page 30 holds three rows and announces
// page 31, which holds the rest.
std::string LongerThanTheCap() {
  // Builds "0>2,0>3," and so on up to "0>30," for pages 1 to 29, then "3>31,*" for pages 30 and
  // 31.
  std::string pages;
  for (int page = 1; page < 30; ++page) pages += "0>" + std::to_string(page + 1) + ",";
  return pages + "3>31,*";
}

// One station of the sample site with its paging and what a grab of it must show. A page can be
// requested and yet give no programmes, so the two page lists are kept apart.
struct PagingCase {
  const char* name;
  const char* station;
  std::string pages;                  // the site's --pages entries of the station
  std::vector<int> requestedPages;    // the listing pages asked for, in order (1: no next_page)
  std::vector<int> pagesOfProgrammes; // the site pages whose rows the day must hold
  std::vector<std::string> logTails;  // the ends of the run-log lines, in order
};

const std::vector<PagingCase>& Cases() {
  // In an entry, "4>2" is a page of four rows that announces page 2, and "*" takes the remaining
  // rows. So "4>2,0>3,*" asks for pages 1, 2 and 3 and gives programmes from 1 and 3. With
  // "4>3,3,*" the request after page 1 is still page 2, and the paging ends there because page 2
  // announces nothing.
  static const std::vector<PagingCase> cases = {
      {"a page without rows for the day still announces the next", "p123", "4>2,0>3,*", {1, 2, 3}, {1, 3},
       {"niet overnieuw geprobeerd (retry empty page nr:3)"}},
      {"two pages without rows between pages with rows", "p1234", "4>2,0>3,0>4,*", {1, 2, 3, 4}, {1, 4},
       {"niet overnieuw geprobeerd (retry empty page nr:3)", "niet overnieuw geprobeerd (retry empty page nr:4)"}},
      {"a page that announces itself ends the paging", "self", "4>2,3>2,*", {1, 2}, {1, 2}, {}},
      {"an announcement of page 3 on page 1 asks for page 2", "skip", "4>3,3,*", {1, 2}, {1, 2}, {}},
      {"a next page equal to the one before ends the paging", "same", "4>2,=", {1, 2}, {1},
       {"Pagina nr:2 is gelijk aan de vorige, Kanaal = 1, (same) Dag = 0, volgende pagina's worden niet opgehaald"}},
  };
  return cases;
}

class GrabPagingTest : public ::testing::Test {
 protected:
  // One site serves the whole suite, so the paging of all stations, "cap" included, has to be
  // given before it starts.
  static void SetUpTestSuite() {
    std::vector<std::string> options = {"--today", "2008-03-14", "--pages", "cap:" + LongerThanTheCap()};
    for (const PagingCase& c : Cases()) {
      options.push_back("--pages");
      options.push_back(std::string(c.station) + ":" + c.pages);
    }
    site_ = new testsite::GuideSite(options);
  }
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }

  // The day document of dag 0 for one channel; requests and log are kept.
  std::vector<std::string> Grab(const std::string& station) {
    // A new state for each call, while the request list, the page list and the log belong to the
    // fixture and keep growing until a test clears them.
    KavrelState state;
    state.BaseURL = site_->BaseUrl();
    state.StartDir = "/nonexistent-start-dir";
    state.Instellingen.Timezone = "";
    state.Instellingen.TimezoneAuto = false;
    // Must be the same day as the site's --today option and the date that SiteStarts asks for, or
    // the two sides would compare different days.
    state.Vandaag = common::LocalDateTime{2008, 3, 14, 0, 0, 0, 0};
    // The one station sits at index 1, which is the "Kanaal = 1" of the expected log lines.
    state.AantalStations = 1;
    state.StationLijst[1].StationID = station;
    state.StationLijst[1].StationNaam = station;
    platform::FakeClock clock(2008, 3, 14, 12, 0);
    platform::FakePauser pauser;
    platform::FakeFileSystem files;
    platform::FakeTray tray;
    std::ostringstream errors;
    GrabContext ctx{state, clock, pauser, log, files, tray, http, &DefaultOptions, nullptr, &errors};
    GuideDay day;
    TvDataBinnenHalen(ctx, 0, day);
    const std::vector<std::string> lines = DayLines(state.Instellingen, day);
    for (const std::string& url : http.requests) {
      // "next_page=" is 10 characters long, so the number starts at at + 10, and stoi stops at the
      // first character that is no digit. An address without it is the first listing page.
      const size_t at = url.find("next_page=");
      requestedPages.push_back(at == std::string::npos ? 1 : std::stoi(url.substr(at + 10)));
    }
    return lines;
  }

  // The start stamps of the site's rows of 14 March 2008 that lie on the given pages.
  static std::vector<std::string> SiteStarts(const std::string& station, const std::vector<int>& pages) {
    std::vector<std::string> starts;
    // The site's own account of its rows, tab-separated: field 0 is the start stamp and field 4
    // the page. Using at() makes a row with too few fields throw instead of reading past the end.
    for (const std::string& row : LinesOfText(site_->Fetch("/_expected?station=" + station + "&date=20080314&format=tsv"))) {
      std::vector<std::string> fields;
      std::istringstream in(row);
      for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
      const int page = std::stoi(fields.at(4));
      for (const int wanted : pages) {
        if (page == wanted) starts.push_back(fields.at(0));
      }
    }
    return starts;
  }

  static std::vector<std::string> Starts(const std::vector<std::string>& lines) {
    std::vector<std::string> starts;
    for (const std::string& line : lines) {
      // The prefix is 18 characters long and the stamp 14 digits, so an offset after the stamp
      // plays no part in the comparison.
      if (line.rfind("<programme start=\"", 0) == 0) starts.push_back(line.substr(18, 14));
    }
    return starts;
  }

  static testsite::GuideSite* site_;
  RecordingFactory http;
  testing::CollectingLog log;
  std::vector<int> requestedPages;
};

testsite::GuideSite* GrabPagingTest::site_ = nullptr;

TEST_F(GrabPagingTest, EveryAnnouncedPageIsReadAndGivesItsRows) {
  for (const PagingCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // All cases run in one fixture, so what the case before left behind has to go first.
    http.requests.clear();
    requestedPages.clear();
    log.messages.clear();
    const auto lines = Grab(c.station);
    EXPECT_EQ(requestedPages, c.requestedPages);
    const auto want = SiteStarts(c.station, c.pagesOfProgrammes);
    // Without this, a station with no expected rows would pass against a grab that found nothing.
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(Starts(lines), want);
    // Stops the test on a different count, because the loop below indexes the messages by the
    // expected tails.
    ASSERT_EQ(log.messages.size(), c.logTails.size());
    for (size_t i = 0; i < c.logTails.size(); ++i) {
      const std::string& line = log.messages[i];
      // The min keeps the start position from wrapping below zero when a line is shorter than its
      // tail. Such a line is then compared whole and fails.
      EXPECT_EQ(line.substr(line.size() - std::min(line.size(), c.logTails[i].size())), c.logTails[i]);
    }
  }
}

TEST_F(GrabPagingTest, AChainLongerThanTheLimitCostsAtMostThirtyListingRequests) {
  const auto lines = Grab("cap");
  std::vector<int> firstThirty;
  for (int page = 1; page <= 30; ++page) firstThirty.push_back(page);
  EXPECT_EQ(requestedPages, firstThirty);
  // Page 30's rows are in; page 31 is never asked for.
  EXPECT_EQ(Starts(lines), SiteStarts("cap", {30}));
  // back() needs at least one message. Just the last one is compared, since the pages without rows
  // can log lines of their own before it.
  ASSERT_FALSE(log.messages.empty());
  EXPECT_EQ(log.messages.back(),
            "Meer dan 30 pagina's, Kanaal = 1, (cap) Dag = 0, volgende pagina's worden niet opgehaald");
}

}  // namespace
}  // namespace grabber
