/*
 * Turns the raw bytes of a settings file into Windows-1252 text and reads a profile from it.
 * ReadSettingsFile hands the bytes to SettingsFileText, which turns away UTF-16 before it chooses
 * between converting and keeping them. FromUtf8 then works one character at a time and relies on
 * the validity check made before it. Problems found on the way are thrown as SettingsError.
 */
#include "grabber/run/settings_text.h"

#include <map>

#include "common/utf8.h"
#include "grabber/run/profile_file.h"
#include "grabber/run/settings.h"
#include "grabber/run/xmltv_utf8.h"

namespace grabber {
namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";


bool IsValidUtf8(const std::string& text, size_t from) {
  char32_t c = 0;
  // NextUtf8 itself moves p on, so the loop has no step; with nothing after from the answer is
  // true.
  for (size_t p = from; p < text.size();) {
    if (!common::NextUtf8(text, p, c)) return false;
  }
  return true;
}

// The Windows-1252 byte of a character, made from the program's one Windows-1252 table
// (Windows1252ToUtf8); nothing for a character that Windows-1252 lacks.
bool Windows1252Byte(char32_t c, char& byte) {
  // Built once, on the first call, by decoding each high byte and turning the pair round: 0x80
  // decodes to the euro sign, so U+20AC maps to 0x80.
  static const std::map<char32_t, char> kBytes = [] {
    std::map<char32_t, char> bytes;
    for (int b = 0x80; b < 0x100; ++b) {
      const std::string utf8 = Windows1252ToUtf8(std::string(1, static_cast<char>(b)));
      size_t p = 0;
      char32_t code = 0;
      // Without the U+FFFD test, a replacement character in a file would be written as some byte
      // that has no character.
      if (common::NextUtf8(utf8, p, code) && code != 0xFFFD) bytes[code] = static_cast<char>(b);
    }
    return bytes;
  }();
  if (c < 0x80) {
    byte = static_cast<char>(c);
    return true;
  }
  const auto it = kBytes.find(c);
  if (it == kBytes.end()) return false;
  byte = it->second;
  return true;
}

std::string Hex(char32_t c) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Four digits up to U+FFFF, six above: 0x150 gives 0150 and 0x1F4FA gives 01F4FA.
  for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) text += kDigits[(c >> shift) & 0xF];
  return text;
}

std::string FromUtf8(const std::string& bytes, size_t from) {
  std::string out;
  size_t line = 1;
  bool comment = false, lineStart = true;
  for (size_t p = from; p < bytes.size();) {
    char32_t c = 0;
    common::NextUtf8(bytes, p, c);
    if (c == '\n') {
      ++line;
      lineStart = true;
      comment = false;
    } else if (lineStart && c != ' ' && c != '\t' && c != '\r') {
      // Blanks leave lineStart set, so an indented semicolon still opens a comment.
      lineStart = false;
      comment = c == ';';
    }
    char byte = 0;
    if (Windows1252Byte(c, byte)) {
      out += byte;
    } else if (comment) {
      out += '?';
    } else {
      throw SettingsError("line " + std::to_string(line) + " holds U+" + Hex(c) +
                          ", a character that Windows-1252 lacks; the program's texts are Windows-1252");
    }
  }
  return out;
}

}  // namespace

std::string SettingsFileText(const std::string& bytes) {
  if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    throw SettingsError("the file is UTF-16; save it as UTF-8 or Windows-1252");
  }
  if (bytes.find('\0') != std::string::npos) {
    throw SettingsError("the file holds NUL bytes (UTF-16 without a byte-order mark?); save it as UTF-8 or Windows-1252");
  }
  if (bytes.compare(0, 3, kBom) == 0) {
    if (!IsValidUtf8(bytes, 3)) throw SettingsError("the file starts with a UTF-8 byte-order mark but is not valid UTF-8");
    return FromUtf8(bytes, 3);
  }
  bool high = false;
  for (const char ch : bytes) high = high || static_cast<unsigned char>(ch) >= 0x80;
  // One invalid sequence anywhere keeps the whole file as it is; pure ASCII is the same in both
  // encodings and needs no conversion.
  return high && IsValidUtf8(bytes, 0) ? FromUtf8(bytes, 0) : bytes;
}

ProfileFile ReadSettingsFile(platform::FileSystem& files, const std::string& path) {
  // Returning here skips the channel check below, which an existing but empty file does not pass.
  if (!files.Stat(path).exists) return ProfileFile();
  const std::string problem = SettingsFileProblem(files, path);
  if (!problem.empty()) throw SettingsError(problem);
  std::string bytes;
  const platform::Status read = files.ReadFile(path, bytes);
  if (!read.ok()) throw SettingsError(read.ToString());
  ProfileFile ini = ProfileFile::FromText(SettingsFileText(bytes));
  if (ini.SectionValues("CHANNEL_ID").empty()) {
    throw SettingsError("section [CHANNEL_ID] is missing or lists no channel; add a line name=station for each channel");
  }
  return ini;
}

}  // namespace grabber
