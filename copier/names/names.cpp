/*
 * Takes receiver and PC paths apart, builds destination names from masks, and converts and escapes
 * names on their way between receiver, PC and terminal. The leading "#" tested by IsReceiverPath
 * decides which separator rules SplitPath and TypedReceiverPath apply. MakeDestName cuts the
 * source name and the mask at their extensions with ExtractFileExt and passes the parts to
 * ApplyMask. ReceiverTextToPc and PcTextToReceiver run the Windows-1252 converters only where PC
 * names are UTF-8 and copy the bytes elsewhere.
 */
#include "copier/names/names.h"

#include <algorithm>

#include "common/utf8.h"
#include "common/windows1252.h"
#include "platform/console.h"
#include "platform/pc_dir.h"

namespace copier {

bool IsReceiverPath(std::string_view path) { return !path.empty() && path.front() == '#'; }

std::string ExtractFileName(std::string_view path, std::string_view separators) {
  const size_t last = path.find_last_of(separators);
  return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

// Cuts at the same separator as ExtractFileName, so with equal separator sets the two results
// joined give the path back.
std::string ExtractFilePath(std::string_view path, std::string_view separators) {
  const size_t last = path.find_last_of(separators);
  return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

// The dot joins the separators in one search, so whichever comes last is found. If that is a
// separator, the dot belongs to a folder: "#:\Data.Files\Test" has no extension, while "name." has
// ".".
std::string ExtractFileExt(std::string_view path, std::string_view separators) {
  std::string stops(separators);
  stops.push_back('.');
  const size_t last = path.find_last_of(stops);
  if (last == std::string_view::npos || path[last] != '.') return std::string();
  return std::string(path.substr(last));
}

std::string MaskForDirectories(std::string_view mask) {
  const std::string ext = ExtractFileExt(mask);
  bool wildcards_only = true;
  // Starts at 1 to skip the dot. A lone "." never enters the loop and is dropped by the size test
  // below, so "abc." gives "abc"; "x.?r" stays whole because of its "r".
  for (size_t k = 1; k < ext.size(); ++k) {
    if (ext[k] != '*' && ext[k] != '?') wildcards_only = false;
  }
  if (ext.size() < 2 || wildcards_only) return std::string(mask.substr(0, mask.size() - ext.size()));
  return std::string(mask);
}

std::string MakeDestName(std::string_view source_name, std::string_view dest_mask, common::Characters chars) {
  const std::string mask_ext = ExtractFileExt(dest_mask);
  // Without a wildcard in its extension the mask is applied to the whole name: "*.bak" turns
  // "Test.rec" into "Test.rec.bak". With one, stem and extension go separately: "new.*" gives
  // "new" and ".rec".
  if (mask_ext.find_first_of("?*") == std::string::npos) return ApplyMask(source_name, dest_mask, chars);
  const std::string source_ext = ExtractFileExt(source_name);
  return ApplyMask(source_name.substr(0, source_name.size() - source_ext.size()),
                   dest_mask.substr(0, dest_mask.size() - mask_ext.size()), chars) +
         ApplyMask(source_ext, mask_ext, chars);
}

std::string ApplyMask(std::string_view source, std::string_view mask, common::Characters chars) {
  std::string result;
  size_t k = 0;
  for (size_t i = 0; i < mask.size();) {
    const size_t mask_char = common::CharacterLength(mask, i, chars);
    // Zero once the source is used up, so a further "?" adds nothing and k stays at the end.
    const size_t source_char = k < source.size() ? common::CharacterLength(source, k, chars) : 0;
    if (mask[i] == '?') {
      result.append(source.substr(k, source_char));
      k += source_char;
    } else if (mask[i] == '*') {
      if (k < source.size()) result.append(source.substr(k));
      k = source.size();
    } else {
      result.append(mask.substr(i, mask_char));
      // A literal uses up one source character: "ab*" over "Test" skips "T" and "e", and the "*"
      // then adds "st".
      k += source_char;
    }
    i += mask_char;
  }
  // Also turns an empty source extension under ".*" into nothing, so "Test" with "*.*" stays
  // "Test".
  if (!result.empty() && result.back() == '.') result.pop_back();
  return result;
}

common::Characters PcCharacters() {
  return platform::PcNamesAreUtf8() ? common::Characters::kUtf8 : common::Characters::kBytes;
}

std::string StripInvalidChars(std::string_view name) {
  static constexpr std::string_view kForbidden = "\"*/:<>?|";
  std::string result;
  result.reserve(name.size());
  for (char c : name) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control codes
    // without this cast.
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || kForbidden.find(c) != std::string_view::npos) continue;
    result.push_back(c);
  }
  return result;
}

std::string ToOem(std::string_view text) { return platform::ToOem(text); }

// Escaping runs first because EscapeControls looks for two-byte controls in the PC's encoding,
// which ToOem may change.
std::string Shown(std::string_view text) { return ToOem(EscapeControls(text)); }

std::string TypedReceiverPath(std::string_view path) {
  std::string result(path);
  if (IsReceiverPath(result)) std::replace(result.begin(), result.end(), '/', '\\');
  return result;
}

SplitResult SplitPath(const std::string& path, std::string_view pc_separators) {
  SplitResult result;
  if (IsReceiverPath(path)) {
    result.dir = ExtractFilePath(path, kReceiverSeparators);
    result.name = ExtractFileName(path, kReceiverSeparators);
    // No "\" was found, so the drive itself becomes the folder: "#:Test.rec" gives "#:" and
    // "Test.rec", and "#:" alone gives an empty name.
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
  // Where names are UTF-8, the control characters 0x80-0x9F come as two bytes (0xC2 and the
  // code); a receiver name's undefined bytes become those (Windows1252ToUtf8).
  const bool utf8 = platform::PcNamesAreUtf8();
  for (size_t k = 0; k < text.size(); ++k) {
    auto b = static_cast<unsigned char>(text[k]);
    const bool high_control = utf8 && b == 0xC2 && k + 1 < text.size() &&
                              static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
                              static_cast<unsigned char>(text[k + 1]) <= 0x9F;
    // Steps over the lead byte, so the pair 0xC2 0x9D is shown as the single code "\x9D".
    if (high_control) b = static_cast<unsigned char>(text[++k]);
    if (b < 32 || b == 127 || high_control) {
      shown += "\\x";
      shown += kHex[b >> 4];
      shown += kHex[b & 15];
    } else {
      shown += static_cast<char>(b);
    }
  }
  return shown;
}

namespace {

// A byte's character; the five bytes the code page leaves undefined stand for the C1 control
// of the same number, so every byte string converts and comes back.
char32_t ByteCharacter(unsigned char b) {
  const char32_t c = common::Windows1252Character(b);
  return c != 0 ? c : b;
}

}  // namespace

std::string Windows1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char b : text) common::AppendUtf8(ByteCharacter(static_cast<unsigned char>(b)), out);
  return out;
}

// Empties out before reading, so text must not view the same string.
bool Utf8ToWindows1252(std::string_view text, std::string& out) {
  out.clear();
  for (size_t at = 0; at < text.size();) {
    char32_t c = 0;
    // NextUtf8 moves the position on; the loop has no step of its own.
    if (!common::NextUtf8(text, at, c)) {
      out.clear();
      return false;
    }
    int byte = common::Windows1252Byte(c);
    // Takes a control character back only if its byte has no other meaning: U+0081 becomes 0x81,
    // but U+0080 is refused because byte 0x80 already stands for the euro sign.
    if (byte < 0 && c >= 0x80 && c <= 0x9F && ByteCharacter(static_cast<unsigned char>(c)) == c) byte = static_cast<int>(c);
    if (byte < 0) {
      out.clear();
      return false;
    }
    out.push_back(static_cast<char>(byte));
  }
  return true;
}

std::string ReceiverTextToPc(std::string_view text) {
  return platform::PcNamesAreUtf8() ? Windows1252ToUtf8(text) : std::string(text);
}

bool PcTextToReceiver(std::string_view text, std::string& out) {
  if (platform::PcNamesAreUtf8()) return Utf8ToWindows1252(text, out);
  out.assign(text);
  return true;
}

}  // namespace copier
