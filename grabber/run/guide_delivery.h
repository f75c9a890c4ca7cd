// Grabber mode hands the run's guide on itself, in UTF-8 with an XML declaration: to the
// --output file (replaced safely, gzip-compressed for a ".gz" name) or to standard output,
// whenever the run's total document holds programmes. Days the guide has nothing for are named in a warning and make the exit
// status 1, as media centres expect from a grabber asked for more days than there are.
#pragma once

#include <ostream>
#include <string>

#include "grabber/run/grabber_options.h"
#include "grabber/run/orchestration.h"
#include "grabber/run/xml_check.h"
#include "platform/file_system.h"

namespace kavrel {

// runStatus: what RunGrabberProgram returned; stopped: the run was stopped; temporaryFile:
// the run's total document; check: what the guide must pass before it is handed on (nullptr:
// the system's check). A guide that is no well-formed XML is not handed on (status 1). Returns
// the program's exit status.
int DeliverGuide(int runStatus, const RunResult& result, bool stopped, const std::string& temporaryFile,
                 const GrabberOptions& options, platform::FileSystem& files, std::ostream& out,
                 std::ostream& errors, const XmlCheck* check = nullptr);

}  // namespace kavrel
