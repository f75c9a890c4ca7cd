#include "copier/cli/resume.h"

#include <algorithm>
#include <vector>

namespace copier {
namespace {

// The tail is compared in pieces of at most this size, so a large copy buffer (/B) costs no
// second allocation of its size once files are open.
constexpr int64_t kComparePiece = int64_t{1} << 20;

// Reads bytes.size() bytes from the stream's position on; false when it ends early.
bool ReadWhole(CopyStream& stream, std::vector<uint8_t>& bytes) {
  size_t have = 0;
  while (have < bytes.size()) {
    const int32_t n = stream.Read(bytes.data() + have, static_cast<int32_t>(bytes.size() - have));
    if (n <= 0) return false;
    have += static_cast<size_t>(n);
  }
  return true;
}

// True when both streams hold the same count bytes from the offset on.
bool SameBytesAt(CopyStream& source, CopyStream& dest, int64_t offset, int64_t count) {
  if (source.Seek64(offset, 0) != offset || dest.Seek64(offset, 0) != offset) return false;
  std::vector<uint8_t> from_source;
  std::vector<uint8_t> from_dest;
  for (int64_t left = count; left > 0;) {
    const auto piece = static_cast<size_t>(std::min(left, kComparePiece));
    from_source.resize(piece);
    from_dest.resize(piece);
    if (!ReadWhole(source, from_source) || !ReadWhole(dest, from_dest) || from_source != from_dest) return false;
    left -= static_cast<int64_t>(piece);
  }
  return true;
}

}  // namespace

namespace {

std::string Hex(uint64_t value, int digits) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(static_cast<size_t>(digits), '0');
  for (int k = digits - 1; k >= 0; --k, value >>= 4) text[static_cast<size_t>(k)] = kDigits[value & 15];
  return text;
}

// The folder with its separator, and the marker with the hash of the destination's name.
std::string PartialStem(const std::string& dest_path, std::string_view separators) {
  const size_t cut = dest_path.find_last_of(separators);
  const size_t name_at = cut == std::string::npos ? 0 : cut + 1;
  // FNV-1a over the name's bytes: stable across runs and builds.
  uint64_t hash = 14695981039346656037ull;
  for (size_t k = name_at; k < dest_path.size(); ++k) {
    hash = (hash ^ static_cast<uint8_t>(dest_path[k])) * 1099511628211ull;
  }
  return dest_path.substr(0, name_at) + ".boxferry-" + Hex(hash, 16);
}

}  // namespace

std::string PartialName(const std::string& dest_path, std::string_view separators) {
  return PartialStem(dest_path, separators) + ".part";
}

std::string RandomPartialName(const std::string& dest_path, std::string_view separators, uint32_t random) {
  return PartialStem(dest_path, separators) + "-" + Hex(random, 8) + ".part";
}

namespace {

constexpr std::string_view kPartialMarker = ".boxferry-";
constexpr std::string_view kPartialEnd = ".part";

bool HexDigits(std::string_view text) {
  return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The part between the marker and ".part", when the name has both around it.
bool PartialMiddle(std::string_view name, std::string_view& middle) {
  if (name.size() < kPartialMarker.size() + kPartialEnd.size() || name.substr(0, kPartialMarker.size()) != kPartialMarker ||
      name.substr(name.size() - kPartialEnd.size()) != kPartialEnd) {
    return false;
  }
  middle = name.substr(kPartialMarker.size(), name.size() - kPartialMarker.size() - kPartialEnd.size());
  return true;
}

}  // namespace

bool IsRandomPartialName(std::string_view name) {
  std::string_view middle;
  return PartialMiddle(name, middle) && middle.size() == 25 && middle[16] == '-' && HexDigits(middle.substr(0, 16)) &&
         HexDigits(middle.substr(17));
}

bool IsPartialName(std::string_view name) {
  std::string_view middle;
  return IsRandomPartialName(name) || (PartialMiddle(name, middle) && middle.size() == 16 && HexDigits(middle));
}

std::vector<int64_t> SampleBlocks(int64_t length, int32_t block) {
  std::vector<int64_t> starts;
  if (length <= 0 || block <= 0) return starts;
  const int64_t blocks = (length + block - 1) / block;
  if (blocks <= kSampledBlocks) {
    for (int64_t k = 0; k < blocks; ++k) starts.push_back(k * block);
    return starts;
  }
  // The first and the last block, and eight between them at even steps.
  for (int64_t k = 0; k < kSampledBlocks; ++k) starts.push_back(k * (blocks - 1) / (kSampledBlocks - 1) * block);
  return starts;
}

namespace {

// True when both streams hold the same bytes in every sampled block of their first length bytes.
bool SamplesAgree(CopyStream& source, CopyStream& dest, int64_t length, int32_t block) {
  for (const int64_t start : SampleBlocks(length, block)) {
    if (!SameBytesAt(source, dest, start, std::min<int64_t>(block, length - start))) return false;
  }
  return true;
}

}  // namespace

bool AlreadyComplete(CopyStream& source, CopyStream& dest, int64_t source_size, int32_t block) {
  if (source_size <= 0 || block <= 0 || dest.GetSize64() != source_size) return false;
  const bool same = SamplesAgree(source, dest, source_size, block);
  source.Seek64(0, 0);
  dest.Seek64(0, 0);
  return same;
}

int64_t ResumePoint(CopyStream& source, CopyStream& dest, int64_t source_size, int32_t block) {
  const int64_t kept = dest.GetSize64();
  if (kept > 0 && kept < source_size && block > 0) {
    if (SamplesAgree(source, dest, kept, block) && source.Seek64(kept, 0) == kept && dest.Seek64(kept, 0) == kept) {
      return kept;
    }
  }
  source.Seek64(0, 0);
  dest.Seek64(0, 0);
  return 0;
}

}  // namespace copier
