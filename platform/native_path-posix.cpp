/*
 * Passes path bytes through unchanged, and lets the file system resolve a path for comparison.
 */
#include "platform/native_path.h"

namespace platform {

std::filesystem::path NativePath(const std::string& narrow) { return std::filesystem::path(narrow); }

std::string NarrowPath(const std::filesystem::path& path) { return path.string(); }

std::string ComparablePath(const std::string& narrow) {
  if (narrow.empty()) return {};
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(narrow, ec);
  if (ec) return narrow;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
  // If resolving fails, "." and ".." are removed from the text alone, without following links.
  return ec ? absolute.lexically_normal().string() : canonical.string();
}

}  // namespace platform
