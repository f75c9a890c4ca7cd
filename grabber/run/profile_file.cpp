#include "grabber/run/profile_file.h"

#include <cstdint>
#include <iterator>

#include "grabber/parse/string_rules.h"

namespace kavrel {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

std::string CleanValue(std::string v) {
  v = TrimBlanks(v);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  if (v.size() > ProfileFile::kMaxValueLength) v.resize(ProfileFile::kMaxValueLength);
  return v;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<int> ParseProfileInteger(const std::string& raw) {
  const std::string text = TrimBlanks(raw);
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) return std::nullopt;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int d = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (d < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  int64_t result;
  if (hex) {
    result = static_cast<int32_t>(static_cast<uint32_t>(value));
  } else {
    if (value > (negative ? 2147483648ull : 2147483647ull)) return std::nullopt;
    result = static_cast<int64_t>(value);
  }
  if (negative) result = -result;
  if (result < INT32_MIN || result > INT32_MAX) return std::nullopt;
  return static_cast<int>(result);
}

ProfileFile ProfileFile::FromText(const std::string& text) {
  ProfileFile file;
  size_t current = SIZE_MAX;  // index of the section being read
  for (const std::string& raw : SplitLines(text)) {
    const std::string line = TrimBlanks(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      const std::string name = TrimBlanks(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      const Section* existing = file.FindSection(name);
      if (existing != nullptr) {
        current = static_cast<size_t>(existing - file.sections_.data());
      } else {
        file.sections_.push_back(Section{name, {}});
        current = file.sections_.size() - 1;
      }
      continue;
    }
    if (current == SIZE_MAX) continue;  // lines before the first section belong to none
    const size_t eq = line.find('=');
    Entry e;
    e.key = TrimBlanks(line.substr(0, eq));
    e.value = eq == std::string::npos ? std::string() : CleanValue(line.substr(eq + 1));
    file.sections_[current].entries.push_back(std::move(e));
  }
  return file;
}

ProfileFile ProfileFile::Load(platform::FileSystem& files, const std::string& path) {
  std::string content, error;
  if (!files.ReadFile(path, content, error)) return ProfileFile();
  return FromText(content);
}

const ProfileFile::Section* ProfileFile::FindSection(const std::string& name) const {
  const std::string upper = UpperAnsi(name);
  for (const Section& s : sections_) {
    if (UpperAnsi(s.name) == upper) return &s;
  }
  return nullptr;
}

std::optional<std::string> ProfileFile::Value(const std::string& section, const std::string& key) const {
  const Section* s = FindSection(section);
  if (s == nullptr) return std::nullopt;
  const std::string upper = UpperAnsi(key);
  for (const Entry& e : s->entries) {
    if (UpperAnsi(e.key) == upper) return e.value;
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
  const auto n = ParseProfileInteger(*v);
  return n ? *n : def;
}

bool ProfileFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

std::vector<std::pair<std::string, std::string>> ProfileFile::SectionValues(const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> out;
  const Section* s = FindSection(section);
  if (s == nullptr) return out;
  for (const Entry& e : s->entries) {
    if (e.key.empty()) continue;
    out.emplace_back(e.key, *Value(section, e.key));
  }
  return out;
}

}  // namespace kavrel
