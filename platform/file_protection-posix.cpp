#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_protection.h"

namespace platform {

void CopyProtection(const std::string& from, const std::string& to) {
  struct stat old {};
  if (stat(from.c_str(), &old) != 0) return;
  // Owner first: a change of owner may clear the set-id bits that the mode then restores.
  if (chown(to.c_str(), old.st_uid, old.st_gid) != 0) {
    // Not root: the group still can be one of the user's own groups.
    [[maybe_unused]] const int ignored = chown(to.c_str(), static_cast<uid_t>(-1), old.st_gid);
  }
  chmod(to.c_str(), old.st_mode & 07777);
}

bool MayNotWrite(const std::string& path) { return access(path.c_str(), W_OK) != 0; }

}  // namespace platform
