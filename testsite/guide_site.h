// Test support: the sample guide website (testsite/guidesite.py) running on loopback for the
// life of the object. Options are the script's command-line options, for example
// {"--today", "2008-03-14", "--fail-first", "2"}.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace testsite {

class GuideSite {
 public:
  explicit GuideSite(const std::vector<std::string>& options = {});
  ~GuideSite();
  GuideSite(const GuideSite&) = delete;
  GuideSite& operator=(const GuideSite&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>/", the value the grabber's BaseURL takes in tests.
  std::string BaseUrl() const;
  // GET of a path on the site ("/_stats", "/_expected?station=1&date=20080314&format=tsv");
  // the body, or an HttpError.
  std::string Fetch(const std::string& pathAndQuery) const;
  // Ends the server now; later requests to its port are refused.
  void Stop();

  // Where the script lies (compiled in from the source tree).
  static std::string ScriptPath();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace testsite
