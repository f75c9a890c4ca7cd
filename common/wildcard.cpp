#include "common/wildcard.h"

namespace common {

// Classic wildcard match with backtracking to the last "*".
bool WildcardMatch(std::string_view text, std::string_view pattern) {
  size_t n = 0, p = 0;
  size_t star_p = std::string_view::npos, star_n = 0;
  while (n < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[n])) {
      ++n;
      ++p;
    } else if (star_p != std::string_view::npos) {
      p = star_p + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  // The text is used up: what is left of the pattern may only take nothing.
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
  return p == pattern.size();
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  if (WildcardMatch(name, mask)) return true;
  // "name.*" also stands for "name" without an extension.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" && name.find('.') == std::string_view::npos) {
    return WildcardMatch(name, mask.substr(0, mask.size() - 2));
  }
  return false;
}

}  // namespace common
