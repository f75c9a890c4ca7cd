#include <filesystem>
#include <system_error>

#include "platform/file_protection.h"
#include "platform/native_path.h"

namespace platform {

// Windows keeps only the read-only attribute in the permission bits; owners stay as they are.
void CopyProtection(const std::string& from, const std::string& to) {
  std::error_code ec;
  const std::filesystem::file_status old = std::filesystem::status(NativePath(from), ec);
  if (ec) return;
  std::filesystem::permissions(NativePath(to), old.permissions(), ec);
}

bool MayNotWrite(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(NativePath(path), ec);
  return !ec && (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
}

}  // namespace platform
