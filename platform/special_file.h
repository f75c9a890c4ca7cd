// Writing into what is not a regular file: a FIFO, a device, a Unix socket. The system's side
// of FileSystem::WriteInto.
#pragma once

#include <string>

#include "platform/status.h"

namespace platform {

// Opens path for writing without making, emptying or replacing it (a socket: connects to it),
// writes all of content and closes it. Fails with the cause in the system's words.
Status WriteIntoSpecialFile(const std::string& path, bool socket, const std::string& content);

}  // namespace platform
