#include "grabber/parse/string_rules.h"

namespace kavrel {

char UpperAnsiChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 0x20);
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 0x20);
  if (u == 0xFF) return static_cast<char>(0x9F);
  if (u == 0x9A || u == 0x9C || u == 0x9E) return static_cast<char>(u - 0x10);
  return c;
}

std::string UpperAnsi(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) c = UpperAnsiChar(c);
  return upper;
}

namespace {

// Position of the first occurrence of an upper-cased needle in text from position from,
// comparing text characters through the upper-case mapping; npos when there is none.
size_t FindUpper(const std::string& text, const std::string& upperNeedle, size_t from) {
  const size_t n = upperNeedle.size();
  if (n == 0) return from <= text.size() ? from : std::string::npos;
  if (text.size() < n) return std::string::npos;
  const char first = upperNeedle[0];
  for (size_t at = from; at + n <= text.size(); ++at) {
    if (UpperAnsiChar(text[at]) != first) continue;
    size_t k = 1;
    while (k < n && UpperAnsiChar(text[at + k]) == upperNeedle[k]) ++k;
    if (k == n) return at;
  }
  return std::string::npos;
}

}  // namespace

bool Contains(const std::string& text, const std::string& pattern) {
  return FindUpper(text, UpperAnsi(pattern), 0) != std::string::npos;
}

std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& replacement, bool exactly) {
  if (pattern.empty() || text.size() < pattern.size()) return text;
  const std::string needle = exactly ? pattern : UpperAnsi(pattern);
  auto find = [&](size_t from) {
    return exactly ? text.find(needle, from) : FindUpper(text, needle, from);
  };
  size_t at = find(0);
  if (at == std::string::npos) return text;
  std::string result;
  result.reserve(text.size());
  size_t from = 0;
  while (at != std::string::npos) {
    result.append(text, from, at - from);
    result += replacement;
    from = at + needle.size();
    at = find(from);
  }
  result.append(text, from, std::string::npos);
  return result;
}

void SplitString(KavrelState& state, const std::string& text, const std::string& separator,
                 std::string& before, std::string& after) {
  if (!Contains(text, separator)) {
    before = text;
    after.clear();
    return;
  }
  // The cut is made at the first exact occurrence. When the separator occurs only in
  // another letter case, the first occurrence regardless of case is taken instead.
  const std::string source = text;  // before/after may alias text
  size_t at = source.find(separator);
  if (at == std::string::npos) at = FindUpper(source, UpperAnsi(separator), 0);
  std::string first = source.substr(0, at);
  std::string second = source.substr(at + separator.size());
  if (!state.KeepDoubleSlash) {
    const size_t comment = second.find("//");
    if (comment != std::string::npos) {
      second.erase(comment);
      DelSpacesRightSide(second);
    }
  }
  state.KeepDoubleSlash = false;
  before = std::move(first);
  after = std::move(second);
}

void DelSpacesRightSide(std::string& text) {
  if (text.empty()) return;
  size_t last = text.size() - 1;
  while (last > 0 && text[last] == ' ') --last;
  text.erase(last + 1);
}

std::string QuoteForLog(const std::string& text) {
  if (text.size() <= kMaxQuotedBytes) return text;
  return text.substr(0, kMaxQuotedBytes) + "...";
}

}  // namespace kavrel
