#include "copier/cli/resume.h"

#include <algorithm>
#include <vector>

namespace copier {
namespace {

// Reads count bytes from the offset on; false when the stream cannot move there or ends early.
bool ReadAt(CopyStream& stream, int64_t offset, std::vector<uint8_t>& bytes) {
  if (stream.Seek64(offset, 0) != offset) return false;
  size_t have = 0;
  while (have < bytes.size()) {
    const int32_t n = stream.Read(bytes.data() + have, static_cast<int32_t>(bytes.size() - have));
    if (n <= 0) return false;
    have += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string PartialName(const std::string& dest_path) { return dest_path + ".part"; }

int64_t ResumePoint(CopyStream& source, CopyStream& dest, int64_t source_size, int32_t block) {
  const int64_t kept = dest.GetSize64();
  if (kept > 0 && kept < source_size && block > 0) {
    const auto tail = static_cast<size_t>(std::min<int64_t>(block, kept));
    std::vector<uint8_t> from_source(tail);
    std::vector<uint8_t> from_dest(tail);
    if (ReadAt(source, kept - static_cast<int64_t>(tail), from_source) &&
        ReadAt(dest, kept - static_cast<int64_t>(tail), from_dest) && from_source == from_dest &&
        source.Seek64(0, 1) == kept && dest.Seek64(0, 1) == kept) {
      return kept;
    }
  }
  source.Seek64(0, 0);
  dest.Seek64(0, 0);
  return 0;
}

}  // namespace copier
