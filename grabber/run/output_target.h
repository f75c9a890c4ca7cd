// Where a guide file goes, by what its name is on the disk: a regular file (or none yet) is
// replaced safely through a neighbour file and a rename; a symbolic link keeps being a link and
// its target is replaced so, in the target's folder; a FIFO or a device is written straight into;
// a Unix socket (tvheadend's xmltv.sock) is connected to and the guide streamed into it. Nothing
// that is not a regular file is ever replaced.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace grabber {

// Puts bytes at target. neighbourSuffix names the file written beside a regular target
// before the rename. With keepUndeletable a regular target without write permission is left
// alone. Fails with the cause.
platform::Status WriteToTarget(platform::FileSystem& files, const std::string& bytes, const std::string& target,
                               const std::string& neighbourSuffix, bool keepUndeletable);

}  // namespace grabber
