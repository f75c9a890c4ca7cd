// The channel-day grab loop: for one day, every channel's listing pages, their programme
// rows and (when details are wanted) each programme's detail page become the programme
// records of that day.
#pragma once

#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "grabber/grab/guide_day.h"
#include "grabber/grab/run_progress.h"
#include "grabber/grab/site_watch.h"
#include "grabber/kavrel_state.h"
#include "grabber/parse/run_log_sink.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/http_client.h"
#include "platform/stop_signal.h"
#include "platform/tray.h"

namespace grabber {

// The collaborators of a grab. The HTTP options of every page pass come from makeOptions
// (the settings' LoadIdhttp); the day being grabbed is counted from state.Vandaag, which the
// run fixes at its start. The tray's tip shows what the loop is fetching. The stop signal is
// asked at every check of UserStopped: a stop (the user's Exit, a stop signal) sets
// UserStopped, which then stays set.
struct GrabContext {
  KavrelState& state;
  const platform::Clock& clock;
  platform::Pauser& pauser;
  RunLogSink& log;
  platform::FileSystem& files;  // the marker file
  platform::Tray& tray;
  platform::HttpClientFactory& http;
  platform::HttpClientOptions (*makeOptions)(const KavrelState&);
  const platform::StopSignal* stop = nullptr;
  // Where the cause of a failed request goes (the error stream), beside the run log's fixed
  // "Connectiefout" line; null drops it.
  std::ostream* errors = nullptr;
  // Follows the requests of the whole run and says when the site counts as dead (the grab
  // then ends with GrabGivenUp); null: every request keeps its retries.
  SiteWatch* siteWatch = nullptr;
  // The channels whose pages did not fit their declared charset, warned of once a run.
  std::set<int64_t> mislabelled = {};
  // Where a line goes when a channel's day is done (a journal or log off a terminal shows so
  // where a long run is); null: no such lines.
  std::ostream* progressLines = nullptr;
  // The figures of the terminal's status line (channel k of n, day, percent done, time
  // left), shown beside the tip; null: the tip alone.
  RunProgress* progress = nullptr;
  // Set by each grab: no channel's listing held the day (it lies past the site's listing),
  // and the cause of the day's last failed request (empty: none failed).
  bool dayPastTheListing = false;
  std::string lastFailure = {};
};

// A request failed, after its retries, in a way no further request changes (a refused login,
// a host that does not exist), or the site watch counts the site as dead: the grab ends, and
// the run with it. what() is the cause.
class GrabGivenUp : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// UserStopped, after taking over a pending stop request.
bool UserStoppedNow(GrabContext& ctx);

// The text with every byte but the unreserved ones (letters, digits, "-._~") written as %XX,
// for a value inside an address.
std::string PercentEncoded(const std::string& text);

// The listing address of channel k, its station key percent-encoded; page > 0 adds
// next_page=page.
std::string ListingAddress(const KavrelState& state, int64_t k, int page);

// Fills day with day Vandaag + dag for all channels: its date, the channel list and one
// programme per programme record kept. Exceptions of the tables and the parsers leave it; day then holds
// what was added so far. A stopped grab leaves day empty.
void TvDataBinnenHalen(GrabContext& ctx, int dag, GuideDay& day);

}  // namespace grabber
