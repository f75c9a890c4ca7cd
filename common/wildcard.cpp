#include "common/wildcard.h"

#include "common/utf8.h"

namespace common {

size_t CharacterLength(std::string_view text, size_t at, Characters chars) {
  if (chars == Characters::kBytes || at >= text.size()) return 1;
  size_t next = at;
  char32_t c = 0;
  return NextUtf8(text, next, c) ? next - at : 1;
}

// Classic wildcard match with backtracking to the last "*". Literal characters compare byte
// by byte; "?" and a "*" that takes one more step move by whole characters, so the text's
// position stays on a character's start (UTF-8 is prefix-free).
bool WildcardMatch(std::string_view text, std::string_view pattern, Characters chars) {
  size_t n = 0, p = 0;
  size_t star_p = std::string_view::npos, star_n = 0;
  while (n < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = p++;
      star_n = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      n += CharacterLength(text, n, chars);
      ++p;
    } else if (p < pattern.size() && pattern[p] == text[n]) {
      ++n;
      ++p;
    } else if (star_p != std::string_view::npos) {
      p = star_p + 1;
      star_n += CharacterLength(text, star_n, chars);
      n = star_n;
    } else {
      return false;
    }
  }
  // The text is used up: what is left of the pattern may only take nothing.
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
  return p == pattern.size();
}

bool MatchesMask(std::string_view name, std::string_view mask, Characters chars) {
  if (WildcardMatch(name, mask, chars)) return true;
  // "name.*" also stands for "name" without an extension.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" && name.find('.') == std::string_view::npos) {
    return WildcardMatch(name, mask.substr(0, mask.size() - 2), chars);
  }
  return false;
}

}  // namespace common
