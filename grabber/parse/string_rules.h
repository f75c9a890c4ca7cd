// The text rules every part of the grabber shares: the case-insensitive containment test and replace, the tokeniser SplitString and the
// right-hand trim DelSpacesRightSide. Texts are byte strings; nothing is converted. Letter
// case follows common::Windows1252Upper.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace grabber {

// True when pattern occurs in text, ignoring letter case. An empty pattern is contained.
bool Contains(const std::string& text, const std::string& pattern);

// Every occurrence of pattern replaced, left to right, without re-scanning inserted text.
// Ignores letter case unless exactly is set; the replaced bytes are the text's own.
// An empty pattern leaves the text unchanged.
std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& replacement, bool exactly = false);

// Cuts text at the first occurrence of separator into before and after. Without an
// occurrence: before = text, after empty, keepDoubleSlash untouched. With one, a "//"
// comment is cut off after (and the blanks before it) unless keepDoubleSlash is set;
// keepDoubleSlash is then cleared. before and after may alias text.
void SplitString(bool& keepDoubleSlash, const std::string& text, const std::string& separator,
                 std::string& before, std::string& after);

// Drops trailing spaces (0x20 only); the first character always stays.
void DelSpacesRightSide(std::string& text);

// Page text as a log line quotes it: at most kMaxQuotedBytes bytes, then "..." when cut, so
// one huge row cannot flood the log.
inline constexpr size_t kMaxQuotedBytes = 100;
std::string QuoteForLog(const std::string& text);

// Integer text as the settings and the guide's links carry it: optional sign, then decimal
// digits or "$"/"0x" followed by hex digits (up to 32 bits, wrapping like a 32-bit integer).
// Blanks and tabs around the number are allowed. Nothing when the text is not such a number.
std::optional<int> ParseInteger(const std::string& text);

// A text as lines: CR, LF or CR LF end a line; a last line without an end counts when it
// is not empty.
std::vector<std::string> LinesOfText(const std::string& text);

}  // namespace grabber
