// Writing into what is not a regular file: a FIFO, a device, a Unix socket. The system's side
// of FileSystem::WriteInto.
#pragma once

#include <string>

namespace platform {

// Opens path for writing without making, emptying or replacing it (a socket: connects to it),
// writes all of content and closes it. False with the cause in the system's words.
bool WriteIntoSpecialFile(const std::string& path, bool socket, const std::string& content, std::string& error);

}  // namespace platform
