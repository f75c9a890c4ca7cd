// Wildcard rules for names, the same on a PC folder's search and on the receiver's disk, so
// one mask picks the same files on both sides. Exact (case-sensitive) comparison.
#pragma once

#include <cstddef>
#include <string_view>

namespace common {

// What one character of a name is: a byte (names in a single-byte code page, the receiver's
// Windows-1252) or a UTF-8 sequence (Linux file names; a byte that starts no well-formed
// sequence is a character of its own).
enum class Characters { kBytes, kUtf8 };

// The bytes of the character that starts at `at` (1 at the end or for a stray byte).
size_t CharacterLength(std::string_view text, size_t at, Characters chars);

// Match of a whole text: "*" takes any run, "?" one character (or none at the end); when a
// later part fails, the match goes back to the last "*" and lets it take one more character.
// A "*" or "?" in the pattern is always a wildcard, also where the text holds one itself.
bool WildcardMatch(std::string_view text, std::string_view pattern, Characters chars = Characters::kBytes);
// A name under a mask: WildcardMatch, and a mask ending in ".*" also takes a name without
// a dot.
bool MatchesMask(std::string_view name, std::string_view mask, Characters chars = Characters::kBytes);

}  // namespace common
