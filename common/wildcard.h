// Wildcard rules for names, the same on a PC folder's search and on the receiver's disk, so
// one mask picks the same files on both sides. Exact (case-sensitive) comparison.
#pragma once

#include <string_view>

namespace common {

// Match of a whole text: "*" takes any run, "?" one character (or none at the end); when a
// later part fails, the match goes back to the last "*" and lets it take one more character.
// A "*" or "?" in the pattern is always a wildcard, also where the text holds one itself.
bool WildcardMatch(std::string_view text, std::string_view pattern);
// A name under a mask: WildcardMatch, and a mask ending in ".*" also takes a name without
// a dot.
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace common
