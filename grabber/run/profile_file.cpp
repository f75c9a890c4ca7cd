/*
 * Parses INI text into sections with their entries in file order, and answers lookups from that
 * list. Load first lets SettingsFileProblem refuse what is no settings file, then hands the bytes
 * to FromText. The typed reads build on each other: ReadBool asks ReadInteger, which asks Value,
 * which asks FindSection, and a missing or unusable value falls back to the caller's default.
 */
#include "grabber/run/profile_file.h"

#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

#include "common/windows1252.h"
#include "grabber/parse/string_rules.h"

namespace grabber {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Text of blanks alone ends with b equal to e and gives an empty string.
std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The order matters: outer blanks go first so the quotes are found, blanks inside the quotes
// survive, and the length is cut last, so the dropped quotes do not count towards the limit. A
// lone quote character is kept.
std::string CleanValue(std::string v) {
  v = TrimBlanks(v);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  if (v.size() > ProfileFile::kMaxValueLength) v.resize(ProfileFile::kMaxValueLength);
  return v;
}

}  // namespace

ProfileFile ProfileFile::FromText(const std::string& text) {
  ProfileFile file;
  // SIZE_MAX means no section has started yet.
  size_t current = SIZE_MAX;  // index of the section being read
  std::unordered_map<std::string, size_t> index;  // upper-case section name -> index
  for (const std::string& raw : LinesOfText(text)) {
    const std::string line = TrimBlanks(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // Without a closing bracket the rest of the line is the name; text after the bracket is
      // ignored.
      const std::string name = TrimBlanks(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      // Found through an index, so many section lines cost linear time too.
      const auto [at, added] = index.emplace(common::Windows1252Upper(name), file.sections_.size());
      // For a name seen before, emplace changes nothing and returns the earlier index, so lines
      // under a second [s] join the first [S].
      if (added) file.sections_.push_back(Section{name, {}});
      current = at->second;
      continue;
    }
    if (current == SIZE_MAX) continue;  // lines before the first section belong to none
    const size_t eq = line.find('=');
    Entry e;
    // Only the first "=" divides the line: "K=a=b" gives key "K" and value "a=b". Without one,
    // npos makes the whole line the key.
    e.key = TrimBlanks(line.substr(0, eq));
    e.value = eq == std::string::npos ? std::string() : CleanValue(line.substr(eq + 1));
    file.sections_[current].entries.push_back(std::move(e));
  }
  return file;
}

std::string SettingsFileProblem(platform::FileSystem& files, const std::string& path) {
  const platform::FileStatus status = files.Stat(path);
  if (!status.exists) return {};
  if (status.folder || status.special || status.socket) return "the settings file is not a regular file";
  if (status.size > kMaxSettingsBytes) {
    return "the settings file is larger than " + std::to_string(kMaxSettingsBytes >> 20) +
           " MiB; no settings file needs that much";
  }
  return {};
}

ProfileFile ProfileFile::Load(platform::FileSystem& files, const std::string& path) {
  // Must come before ReadFile, so that a device or an oversized file is refused without being
  // read.
  const std::string problem = SettingsFileProblem(files, path);
  if (!problem.empty()) throw std::runtime_error(problem);
  std::string content;
  if (!files.ReadFile(path, content).ok()) return ProfileFile();
  return FromText(content);
}

const ProfileFile::Section* ProfileFile::FindSection(const std::string& name) const {
  const std::string upper = common::Windows1252Upper(name);
  for (const Section& s : sections_) {
    if (common::Windows1252Upper(s.name) == upper) return &s;
  }
  return nullptr;
}

std::optional<std::string> ProfileFile::Value(const std::string& section, const std::string& key) const {
  const Section* s = FindSection(section);
  if (s == nullptr) return std::nullopt;
  const std::string upper = common::Windows1252Upper(key);
  for (const Entry& e : s->entries) {
    if (common::Windows1252Upper(e.key) == upper) return e.value;
  }
  return std::nullopt;
}

std::string ProfileFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
  const auto v = Value(section, key);
  return v ? *v : def;
}

int ProfileFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const auto v = Value(section, key);
  if (!v) return def;
  const auto n = ParseInteger(*v);
  return n ? *n : def;
}

bool ProfileFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  // The default travels as 1 or 0, so it comes back unchanged when there is no number.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

std::vector<std::pair<std::string, std::string>> ProfileFile::SectionValues(const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> out;
  const Section* s = FindSection(section);
  if (s == nullptr) return out;
  // The first value of every key, found once: linear in the number of lines.
  std::unordered_map<std::string, const std::string*> first;
  // emplace keeps the first value of a key. The pointers stay valid because the entries are not
  // changed here.
  for (const Entry& e : s->entries) first.emplace(common::Windows1252Upper(e.key), &e.value);
  for (const Entry& e : s->entries) {
    // A line such as "=5" has an empty key and is left out.
    if (e.key.empty()) continue;
    out.emplace_back(e.key, *first.at(common::Windows1252Upper(e.key)));
  }
  return out;
}

}  // namespace grabber
