// When to give up on a site that no longer answers. Retrying every page with pauses
// multiplies a dead site by every page still to come (hours for a week of channels), while a
// site that fails now and then must keep its retries. The watch follows the run's requests in
// order and says when the failures in a row show a dead site:
//  - at least `failedRequests` requests in a row failed (no request between them succeeded),
//    spread over at least `failedPasses` channel passes (a channel's repeat is a pass), or
//  - listing requests have failed for `seconds` or longer in a row (counted from the start of
//    the first failed listing request of the row), at least two of them: a site that never
//    answers costs a read time-out per request.
// Any request that succeeds ends the row. A page read from the run's cache is no request.
#pragma once

#include <cstdint>
#include <string>

namespace grabber {

struct SiteWatchRule {
  int failedRequests = 8;
  int failedPasses = 2;
  int64_t seconds = 300;
};

class SiteWatch {
 public:
  explicit SiteWatch(SiteWatchRule rule = SiteWatchRule()) : rule_(rule) {}

  // A channel pass begins (a channel's first page for a day, or its repeat).
  void PassStarted() { ++pass_; }
  void RequestSucceeded();
  // A request failed; what is the client's text of it ("GET URL failed: REASON"), listing tells a
  // listing page from a detail page, started and ended are readings of a clock in seconds.
  // Returns why the run gives up ("the site answered 500 to the last 8 requests"), or empty to
  // go on.
  std::string RequestFailed(const std::string& what, bool listing, int64_t started, int64_t ended);

  int FailedInARow() const { return failed_; }

 private:
  std::string Reason() const;

  SiteWatchRule rule_;
  int64_t pass_ = 0;
  int failed_ = 0;
  int passes_ = 0;
  int64_t lastFailedPass_ = -1;
  int failedListings_ = 0;
  int64_t firstListingStart_ = 0;
  std::string reason_;     // the reason of the last failure
  bool sameReason_ = true;  // every failure of the row had that reason
};

// The reason of a failed request from the client's text: what follows "failed: ", else all of it.
std::string FailureReason(const std::string& what);

// Seconds of a date and time since a fixed day, for the watch's readings.
int64_t SecondsOf(int64_t dayNumber, int hour, int minute, int second);

}  // namespace grabber
