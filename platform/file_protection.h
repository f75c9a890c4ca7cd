// The protection of a file that is replaced by a new one written beside it: the new file takes
// the old one's permission bits and, where the process may set them, its owner and group, so a
// private file (mode 600) stays private and a shared one keeps its group.
#pragma once

#include <string>

namespace platform {

// Gives file `to` the protection of file `from`. What the process may not set (another owner,
// for a user who is not root) is left as it is; nothing is reported.
void CopyProtection(const std::string& from, const std::string& to);

// True when the existing file path may not be written by this process (its permissions, its
// owner, a read-only attribute).
bool MayNotWrite(const std::string& path);

}  // namespace platform
