// boxferry /L: the entries that match a PC or receiver path, one line each with date and
// time, size and name, then a total line.
#pragma once

#include <cstdint>
#include <string>

#include "copier/cli/command_line.h"
#include "copier/cli/copy_driver.h"

namespace copier {

// "15-12-2026  18:33:02          5000000  Film.rec"; folders show "<DIR>" for the size.
// The name is shown with control characters escaped ("\x1B").
std::string FormatListingLine(uint32_t packed_time, bool directory, int64_t size, const std::string& name);
// "2 files, 5000010 Bytes, 1 folder".
std::string FormatListingTotal(int64_t files, int64_t bytes, int64_t folders);

// Lists settings.SourcePath (wildcards as for copies; a folder named without a mask is listed
// whole). Exit status 0 when the folder could be read, also when nothing matched.
int RunListing(const RunSettings& settings, const CopyEnvironment& env);

}  // namespace copier
