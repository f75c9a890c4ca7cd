// Grabber mode hands the run's guide on itself, in UTF-8 with an XML declaration: to the
// --output file (replaced safely, gzip-compressed for a ".gz" name) or to standard output,
// whenever the run's total document holds programmes. Days the guide has nothing for are named in a warning and make the exit
// status 1, as media centres expect from a grabber asked for more days than there are.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "grabber/run/grabber_options.h"
#include "grabber/run/orchestration.h"
#include "grabber/run/xml_check.h"
#include "platform/file_system.h"

namespace grabber {

// runStatus: what RunGrabberProgram returned, result its run (result.document is the total
// document, handed on as it is made: no file holds it on the way); stopped: the run was
// stopped; lastDay: the offset of the range's last day; check: what the guide
// must pass before it is handed on (nullptr: the system's check). A guide that is no well-formed
// XML is not handed on (status 1). Returns the program's exit status.
//
// Missing days count as failures (a warning and status 1) when --days asked for them. Without
// --days the range reaches as far as the site offers: missing days at its end are the end of
// the site's guide, and only a missing day before a day with programmes is a failure.
int DeliverGuide(int runStatus, const RunResult& result, bool stopped,
                 const GrabberOptions& options, platform::FileSystem& files, std::ostream& out,
                 std::ostream& errors, int lastDay = 0, const XmlCheck* check = nullptr,
                 const std::string& neighbourSuffix = kNeighbourSuffix);

// The missing days that count as failures (see DeliverGuide).
std::vector<int> FailedDays(const std::vector<int>& daysWithout, bool daysAskedFor, int lastDay);

}  // namespace grabber
