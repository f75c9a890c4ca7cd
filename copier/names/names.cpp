#include "copier/names/names.h"

#include "platform/console.h"
#include "platform/pc_dir.h"

namespace copier {

bool IsReceiverPath(std::string_view path) { return !path.empty() && path.front() == '#'; }

std::string ExtractFileName(std::string_view path, std::string_view separators) {
  const size_t last = path.find_last_of(separators);
  return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string ExtractFilePath(std::string_view path, std::string_view separators) {
  const size_t last = path.find_last_of(separators);
  return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string ExtractFileExt(std::string_view path, std::string_view separators) {
  std::string stops(separators);
  stops.push_back('.');
  const size_t last = path.find_last_of(stops);
  if (last == std::string_view::npos || path[last] != '.') return std::string();
  return std::string(path.substr(last));
}

namespace {

// Base and extension around the last "."; `no_dot_extension` is the extension when there is none.
void SplitAtLastDot(std::string_view text, std::string_view no_dot_extension, std::string_view& base,
                    std::string_view& extension) {
  const size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) {
    base = text;
    extension = no_dot_extension;
  } else {
    base = text.substr(0, dot);
    extension = text.substr(dot + 1);
  }
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  std::string_view mask_base, mask_ext, name_base, name_ext;
  SplitAtLastDot(mask, "*", mask_base, mask_ext);
  SplitAtLastDot(name, "", name_base, name_ext);
  return MatchPart(name_base, mask_base) && MatchPart(name_ext, mask_ext);
}

// The same match as a PC folder's search, so a mask means the same on both sides.
bool MatchPart(std::string_view text, std::string_view mask) { return platform::WildcardMatch(text, mask); }

std::string MaskForDirectories(std::string_view mask) {
  const std::string ext = ExtractFileExt(mask);
  bool wildcards_only = true;
  for (size_t k = 1; k < ext.size(); ++k) {
    if (ext[k] != '*' && ext[k] != '?') wildcards_only = false;
  }
  if (ext.size() < 2 || wildcards_only) return std::string(mask.substr(0, mask.size() - ext.size()));
  return std::string(mask);
}

std::string MakeDestName(std::string_view source_name, std::string_view dest_mask) {
  const std::string mask_ext = ExtractFileExt(dest_mask);
  if (mask_ext.find_first_of("?*") == std::string::npos) return ApplyMask(source_name, dest_mask);
  const std::string source_ext = ExtractFileExt(source_name);
  return ApplyMask(source_name.substr(0, source_name.size() - source_ext.size()),
                   dest_mask.substr(0, dest_mask.size() - mask_ext.size())) +
         ApplyMask(source_ext, mask_ext);
}

std::string ApplyMask(std::string_view source, std::string_view mask) {
  std::string result;
  size_t k = 0;
  for (char m : mask) {
    if (m == '?') {
      if (k < source.size()) result.push_back(source[k++]);
    } else if (m == '*') {
      if (k < source.size()) result.append(source.substr(k));
      k = source.size();
    } else {
      result.push_back(m);
      ++k;
    }
  }
  if (!result.empty() && result.back() == '.') result.pop_back();
  return result;
}

std::string StripInvalidChars(std::string_view name) {
  static constexpr std::string_view kForbidden = "\"*/:<>?|";
  std::string result;
  result.reserve(name.size());
  for (char c : name) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || kForbidden.find(c) != std::string_view::npos) continue;
    result.push_back(c);
  }
  return result;
}

std::string ToOem(std::string_view text) { return platform::ToOem(text); }

std::string Shown(std::string_view text) { return ToOem(EscapeControls(text)); }

SplitResult SplitPath(const std::string& path, std::string_view pc_separators) {
  SplitResult result;
  if (IsReceiverPath(path)) {
    result.dir = ExtractFilePath(path, kTypedReceiverSeparators);
    result.name = ExtractFileName(path, kTypedReceiverSeparators);
    if (result.dir.empty() && path.size() >= 2 && path[1] == ':') {
      result.dir = "#:";
      result.name = path.substr(2);
    }
    return result;
  }
  result.dir = ExtractFilePath(path, pc_separators);
  result.name = ExtractFileName(path, pc_separators);
  return result;
}

std::string EscapeControls(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) {
      shown += "\\x";
      shown += kHex[b >> 4];
      shown += kHex[b & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string AnsiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) {
      c = static_cast<char>(b - 0x20);
    } else if (b == 0x9A || b == 0x9C || b == 0x9E) {
      c = static_cast<char>(b - 0x10);
    } else if (b == 0xFF) {
      c = static_cast<char>(0x9F);
    }
  }
  return upper;
}

}  // namespace copier
