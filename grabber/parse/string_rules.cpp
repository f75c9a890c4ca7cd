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

bool Contains(const std::string& text, const std::string& pattern) {
  return UpperAnsi(text).find(UpperAnsi(pattern)) != std::string::npos;
}

std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& replacement, bool exactly) {
  if (pattern.empty()) return text;
  // Search in an upper-cased copy (same length, same positions) unless exact.
  const std::string haystack = exactly ? text : UpperAnsi(text);
  const std::string needle = exactly ? pattern : UpperAnsi(pattern);
  std::string result;
  result.reserve(text.size());
  size_t from = 0;
  for (;;) {
    const size_t at = haystack.find(needle, from);
    if (at == std::string::npos) break;
    result.append(text, from, at - from);
    result += replacement;
    from = at + needle.size();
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
  if (at == std::string::npos) at = UpperAnsi(source).find(UpperAnsi(separator));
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

}  // namespace kavrel
