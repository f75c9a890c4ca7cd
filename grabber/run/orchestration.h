// The one run of the grabber: every day of the range around today is taken from its day file
// or fetched, fetched days are kept as day files, all usable days are joined into the total
// document, and the total file is replaced when the document holds enough programmes.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "grabber/grab/grab_loop.h"
#include "grabber/kavrel_state.h"
#include "grabber/parse/string_rules.h"
#include "grabber/run/update_epg_message.h"
#include "grabber/run/xml_check.h"
#include "grabber/parse/run_log_sink.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/stop_signal.h"
#include "platform/window_message.h"

namespace grabber {

// Fetches one day (the grab loop in a real run).
// What became of the last day fetched, beside its programmes: whether it lies past the site's
// listing (no channel lists it, which is normal at the end of the range), and the cause of
// the last request that failed during it (empty: none failed).
struct DayOutcome {
  bool pastTheListing = false;
  std::string lastFailure;
};

class DayGrabber {
 public:
  virtual ~DayGrabber() = default;
  virtual void TvDataBinnenHalen(int dag, GuideDay& day) = 0;
  virtual DayOutcome LastDay() const { return {}; }
};

// An error that ends the run at once: a ReDownload_Days entry that is not a whole number, a
// day file that cannot be written.
class RunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a file written by rename is called while it is written, beside its target: the
// target's name + a suffix. A run's own suffix (NeighbourSuffix) keeps two runs that write
// one target (two settings files with one total file, one --output) from writing into each
// other's file: each renames a whole file of its own over the target.
inline constexpr const char* kNeighbourSuffix = ".kavrel-new";
std::string NeighbourSuffix(long processId);

struct RunContext {
  KavrelState& state;
  const platform::Clock& clock;
  platform::Pauser& pauser;
  RunLogSink& log;
  DayGrabber& grabber;
  platform::FileSystem& files;  // day files, the total file (beside it, then renamed)
  platform::WindowMessenger& messenger;  // the UpdateEPG message
  const platform::StopSignal* stop = nullptr;
  // False when the caller hands the total document on itself (grabber mode): no file is
  // written for it, and the total file is neither replaced nor reported. True:
  // the document is written only to the total file's neighbour, checked first, and renamed.
  bool installTotalFile = true;
  // The check of the total file and of day files before reuse; nullptr: the system's.
  const XmlCheck* xmlCheck = nullptr;
  // The suffix of the files written beside their targets: a run's own (NeighbourSuffix).
  std::string neighbourSuffix = kNeighbourSuffix;
  // Where the causes of failures the run goes on after are written; nullptr: nowhere.
  std::ostream* errors = nullptr;
};

struct RunResult {
  bool installed = false;  // a new total file is in place
  int total = 0;           // programmes of the total document
  int totalMinimum = 0;
  std::vector<int> daysWithout;  // offsets of the days that did not go into the total document
  std::string notWellFormed;     // why the total document was not installed when it is no good XML
  std::string installError;      // why the total file could not be replaced
  std::string document;          // the total document the run made (not compressed)
};

// The whole run. Errors that end the run (RunError, LogWriteError, ...) leave it.
RunResult ZoekenNaarBestanden(RunContext& ctx);

// Writes content beside path and renames it over path, so path is either whole or as it was.
// Throws RunError when the file cannot be written.
void SaveDocument(platform::FileSystem& files, const std::string& content, const std::string& path,
                  const std::string& neighbourSuffix = kNeighbourSuffix);

// Puts the file source in place of target without ever leaving target half-written: the
// content goes to a temporary file beside target (gzip-compressed when target ends in ".gz"),
// which is then renamed over it. With
// keepUndeletable, a target without write permission (one that could not be deleted) is
// left alone. Returns false when the target was not replaced; the old file then stays.
// A target that is not a regular file is written as output_target.h says. The cause of a
// failure goes to *error when given.
bool ReplaceFileSafely(platform::FileSystem& files, const std::string& source, const std::string& target,
                       bool keepUndeletable, std::string* error = nullptr,
                       const std::string& neighbourSuffix = kNeighbourSuffix);
// The same with the document itself in place of the source file.
bool ReplaceFileWithDocument(platform::FileSystem& files, const std::string& document, const std::string& target,
                             bool keepUndeletable, std::string* error = nullptr,
                             const std::string& neighbourSuffix = kNeighbourSuffix);

}  // namespace grabber
