/*
 * Counts the failed requests since the last success and tells when they add up to a dead site.
 * RequestFailed updates the counts first and then tests both rules, so the failure at hand is
 * included; PassStarted must come before the requests of its pass.
 */
#include "grabber/grab/site_watch.h"

namespace grabber {

std::string FailureReason(const std::string& what) {
  constexpr const char* kMarker = "failed: ";
  const size_t at = what.find(kMarker);
  return at == std::string::npos ? what : what.substr(at + std::char_traits<char>::length(kMarker));
}

int64_t SecondsOf(int64_t dayNumber, int hour, int minute, int second) {
  return dayNumber * 86400 + hour * 3600 + minute * 60 + second;
}

void SiteWatch::RequestSucceeded() {
  failed_ = 0;
  passes_ = 0;
  // pass_ runs on, and -1 matches no pass, so the next failure counts its pass anew.
  lastFailedPass_ = -1;
  failedListings_ = 0;
  reason_.clear();
  sameReason_ = true;
}

std::string SiteWatch::RequestFailed(const std::string& what, bool listing, int64_t started, int64_t ended) {
  const std::string reason = FailureReason(what);
  // Compared before reason_ is overwritten; the first failure has nothing to differ from.
  if (failed_ > 0 && reason != reason_) sameReason_ = false;
  reason_ = reason;
  ++failed_;
  if (pass_ != lastFailedPass_) {
    ++passes_;
    lastFailedPass_ = pass_;
  }
  if (listing) {
    // Taking the start of the request makes its own waiting time count.
    if (failedListings_ == 0) firstListingStart_ = started;
    ++failedListings_;
  }
  const bool manyPasses = failed_ >= rule_.failedRequests && passes_ >= rule_.failedPasses;
  const bool longSilence = failedListings_ >= 2 && ended - firstListingStart_ >= rule_.seconds;
  return manyPasses || longSilence ? Reason() : std::string();
}

std::string SiteWatch::Reason() const {
  const std::string count = std::to_string(failed_);
  constexpr const char* kStatus = "HTTP status ";
  // rfind from position 0 tests whether the reason begins with the status text.
  if (sameReason_ && reason_.rfind(kStatus, 0) == 0) {
    return "the site answered " + reason_.substr(std::char_traits<char>::length(kStatus)) + " to the last " + count +
           " requests";
  }
  return "the last " + count + " requests to the site failed (the last: " + reason_ + ")";
}

}  // namespace grabber
