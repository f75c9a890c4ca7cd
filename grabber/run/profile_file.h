// A reader for Windows profile (INI) files with the rules of the Windows profile functions:
// section and key names match without regard to case, blanks around names and values are
// dropped, one pair of enclosing quotes is dropped from a value, a value holds at most 2047
// characters, and for a key that occurs twice in a section the first occurrence counts.
// Lines starting with ";" are comments; a line without "=" inside a section is a key with an
// empty value. The text is kept as bytes (Windows-1252); nothing is converted.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace grabber {

// No settings file comes near this size; reading a larger one would only cost memory.
inline constexpr unsigned long long kMaxSettingsBytes = 1ull << 20;

// Empty when path can be read as a settings file (or is not there); otherwise why not: it is
// not a regular file (a device such as /dev/zero, a FIFO, a folder) or larger than
// kMaxSettingsBytes.
std::string SettingsFileProblem(platform::FileSystem& files, const std::string& path);

class ProfileFile {
 public:
  // An empty profile: every read yields its default (the settings file is missing).
  ProfileFile() = default;
  // Parses the file content; line ends are CR LF, LF or CR.
  static ProfileFile FromText(const std::string& text);
  // Reads the file; a file that cannot be read gives an empty profile. Throws
  // std::runtime_error for a file that is no settings file (SettingsFileProblem).
  static ProfileFile Load(platform::FileSystem& files, const std::string& path);

  // The value of Key in Section, or nothing when the section or key is missing.
  std::optional<std::string> Value(const std::string& section, const std::string& key) const;
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  // Decimal, or hexadecimal with "$" or "0x"; anything else gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  // An integer, 0 false and anything else true; a non-number gives the default.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  // All key=value pairs of a section in file order; a key seen twice is listed twice, each
  // time with the value of its first occurrence.
  std::vector<std::pair<std::string, std::string>> SectionValues(const std::string& section) const;

  static constexpr size_t kMaxValueLength = 2047;

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  const Section* FindSection(const std::string& name) const;
  std::vector<Section> sections_;
};

}  // namespace grabber
