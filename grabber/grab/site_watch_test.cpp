/*
 * Plays short runs of events through a SiteWatch and checks after which event it gives up and with
 * what text. The cases lie on both sides of the two rules: enough failures over enough passes, and
 * listings that fail for long enough. Times are plain seconds set by each case, so no clock is
 * involved. Two smaller tests cover a chosen rule and the cutting of the reason.
 */
#include "grabber/grab/site_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace grabber {
namespace {

// One event of a run as the watch sees it.
struct Event {
  char kind;    // 'p' a pass starts, 's' a request succeeds, 'l' a listing fails, 'd' a detail fails
  int64_t at;   // the clock when the request ended (seconds)
  // The start handed to the watch is at minus took, so 0 means a request that failed at once.
  int64_t took = 0;  // how long the request took
  const char* reason = "HTTP status 500";
};

struct WatchCase {
  const char* name;
  std::vector<Event> events;
  int givesUpAt;  // index of the event after which the watch gives up; -1: never
  const char* why;
};

TEST(SiteWatch, GivesUpOnlyOnARunOfFailuresThatShowsADeadSite) {
  // With the default settings a pass makes four requests (three retries).
  const std::vector<Event> pass = {{'p', 0}, {'l', 0}, {'l', 7}, {'l', 14}, {'l', 21}};
  // Repeats the failing pass n times and then adds more. A pass is five events, so the second one
  // fills indexes 5 to 9 and its last failure, the eighth, is at 9.
  const auto passes = [&pass](int n, std::vector<Event> more = {}) {
    std::vector<Event> events;
    for (int i = 0; i < n; ++i) events.insert(events.end(), pass.begin(), pass.end());
    events.insert(events.end(), more.begin(), more.end());
    return events;
  };
  // In the time-out case the first listing starts at 120 - 120 = 0. The second ends at 247, under
  // the 300 seconds; the third ends at 374 and gives up with only three failures. In the cached
  // page case seven details fail in the first pass and one in the second, which makes eight
  // failures over two passes at index 10.
  const WatchCase cases[] = {
      {"one pass that fails: a flaky page keeps its retries", passes(1), -1, ""},
      {"a second pass that fails too: dead", passes(2), 9, "the site answered 500 to the last 8 requests"},
      {"eight requests in one pass (many retries) are not enough",
       passes(1, {{'l', 28}, {'l', 35}, {'l', 42}, {'l', 49}, {'l', 56}}), -1, ""},
      {"seven passes of one request each", passes(0, {{'p', 0}, {'l', 0}, {'p', 1}, {'l', 1}, {'p', 2}, {'l', 2},
                                                      {'p', 3}, {'l', 3}, {'p', 4}, {'l', 4}, {'p', 5}, {'l', 5},
                                                      {'p', 6}, {'l', 6}}),
       -1, ""},
      {"a success ends the row", passes(1, {{'s', 22}, {'p', 23}, {'l', 23}, {'l', 30}, {'l', 37}, {'l', 44}}), -1, ""},
      {"the site comes back after three failures",
       {{'p', 0}, {'l', 0}, {'l', 7}, {'l', 14}, {'s', 21}, {'p', 23}, {'s', 23}}, -1, ""},
      {"listings that time out for five minutes",
       {{'p', 0},
        {'l', 120, 120, "nothing received for 120000 ms"},
        {'l', 247, 120, "nothing received for 120000 ms"},
        {'l', 374, 120, "nothing received for 120000 ms"}},
       3, "the last 3 requests to the site failed (the last: nothing received for 120000 ms)"},
      {"one long time-out alone is no row", {{'p', 0}, {'l', 400, 400}}, -1, ""},
      {"detail failures do not count for the time",
       {{'p', 0}, {'s', 0}, {'d', 200, 200}, {'d', 400, 200}, {'d', 600, 200}}, -1, ""},
      {"failed details of a cached page in a second pass count with the first",
       {{'p', 0}, {'s', 0}, {'d', 1}, {'d', 2}, {'d', 3}, {'d', 4}, {'d', 5}, {'d', 6}, {'d', 7}, {'p', 8}, {'d', 8}},
       10, "the site answered 500 to the last 8 requests"},
      {"different reasons are named by the last",
       passes(1, {{'p', 22}, {'l', 23}, {'l', 24}, {'l', 25}, {'l', 26, 0, "Recv failure: Connection reset by peer"}}), 9,
       "the last 8 requests to the site failed (the last: Recv failure: Connection reset by peer)"},
  };
  // A new watch for each case, so no failures carry over.
  for (const WatchCase& c : cases) {
    SiteWatch watch;
    int gaveUpAt = -1;
    std::string why;
    // Stops at the first event that gives up, so why keeps that text. In a case that never gives
    // up it holds the empty answer to the last failure.
    for (size_t i = 0; i < c.events.size() && gaveUpAt < 0; ++i) {
      const Event& e = c.events[i];
      if (e.kind == 'p') watch.PassStarted();
      if (e.kind == 's') watch.RequestSucceeded();
      if (e.kind == 'l' || e.kind == 'd') {
        // The reason is wrapped in the client's form, so the expected texts also show that the
        // part up to "failed: " is cut off.
        why = watch.RequestFailed(std::string("GET http://gids.test/x failed: ") + e.reason, e.kind == 'l',
                                  e.at - e.took, e.at);
        if (!why.empty()) gaveUpAt = static_cast<int>(i);
      }
    }
    EXPECT_EQ(gaveUpAt, c.givesUpAt) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
}

TEST(SiteWatch, TheRuleCanBeChosen) {
  // Two failures in a single pass are enough here. Both requests start and end at 0, so the 300
  // seconds play no part.
  SiteWatch watch(SiteWatchRule{2, 1, 300});
  watch.PassStarted();
  EXPECT_EQ(watch.RequestFailed("GET u failed: HTTP status 302", true, 0, 0), "");
  EXPECT_EQ(watch.RequestFailed("GET u failed: HTTP status 302", true, 0, 0),
            "the site answered 302 to the last 2 requests");
}

TEST(FailureReason, TheTextAfterFailed) {
  EXPECT_EQ(FailureReason("GET http://a/ failed: HTTP status 404"), "HTTP status 404");
  // Text without the marker comes back whole.
  EXPECT_EQ(FailureReason("no marker"), "no marker");
}

}  // namespace
}  // namespace grabber
