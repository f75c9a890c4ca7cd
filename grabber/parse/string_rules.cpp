/*
 * Supplies byte-string searching, replacing, splitting, trimming, log quoting, integer parsing and
 * line cutting. Contains, ReplaceAll and SplitString share FindUpper, which folds the case of the
 * text through a table but expects a needle that is upper-cased already. SplitString is the one
 * with state across calls: its keepDoubleSlash flag belongs to the caller and lasts until a call
 * finds its separator.
 */
#include "grabber/parse/string_rules.h"

#include "common/windows1252.h"
#include "grabber/parse/page_text.h"

#include <array>
#include <cstdint>

namespace grabber {

namespace {

// The upper-case mapping of every byte, made once: the searches below run over every line of
// every page.
const std::array<char, 256>& UpperOfByte() {
  // The static is filled on the first call, which C++ makes safe between threads, and is only read
  // afterwards. Lookups must index it by unsigned char, since a byte such as 0xE9 can be negative
  // as char.
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int b = 0; b < 256; ++b) t[static_cast<size_t>(b)] = common::Windows1252UpperChar(static_cast<char>(b));
    return t;
  }();
  return table;
}

// Position of the first occurrence of an upper-cased needle in text from position from,
// comparing text characters through the upper-case mapping; npos when there is none.
size_t FindUpper(const std::string& text, const std::string& upperNeedle, size_t from) {
  const size_t n = upperNeedle.size();
  // An empty needle is found at from itself, which is what makes Contains true for an empty
  // pattern.
  if (n == 0) return from <= text.size() ? from : std::string::npos;
  if (text.size() < n) return std::string::npos;
  const std::array<char, 256>& upper = UpperOfByte();
  const auto up = [&upper](char c) { return upper[static_cast<unsigned char>(c)]; };
  const char first = upperNeedle[0];
  // The bound keeps text[at + k] inside the text for each k below n; a from past the end falls
  // straight through to npos.
  for (size_t at = from; at + n <= text.size(); ++at) {
    if (up(text[at]) != first) continue;
    size_t k = 1;
    while (k < n && up(text[at + k]) == upperNeedle[k]) ++k;
    if (k == n) return at;
  }
  return std::string::npos;
}

}  // namespace

bool Contains(const std::string& text, const std::string& pattern) {
  return FindUpper(text, common::Windows1252Upper(pattern), 0) != std::string::npos;
}

std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& replacement, bool exactly) {
  // An empty pattern must leave here: it would match at from without moving it, and the loop below
  // would not end.
  if (pattern.empty() || text.size() < pattern.size()) return text;
  const std::string needle = exactly ? pattern : common::Windows1252Upper(pattern);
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
    // The search resumes in the source text behind the match, not in result. "aaa" with "aa"
    // replaced by "b" matches at 0, resumes at 2, finds nothing more and appends the last "a",
    // giving "ba". The needle must be as long as the pattern for this step to be right.
    from = at + needle.size();
    at = find(from);
  }
  result.append(text, from, std::string::npos);
  return result;
}

void SplitString(bool& keepDoubleSlash, const std::string& text, const std::string& separator,
                 std::string& before, std::string& after) {
  if (!Contains(text, separator)) {
    // before is assigned first: if after aliases text, clearing it earlier would lose the input.
    before = text;
    after.clear();
    return;
  }
  // The cut is made at the first exact occurrence. When the separator occurs only in
  // another letter case, the first occurrence regardless of case is taken instead.
  const std::string source = text;  // before/after may alias text
  size_t at = source.find(separator);
  // Contains has already found the separator in some letter case, so this second search fills in a
  // position whenever the exact one fails.
  if (at == std::string::npos) at = FindUpper(source, common::Windows1252Upper(separator), 0);
  std::string first = source.substr(0, at);
  std::string second = source.substr(at + separator.size());
  if (!keepDoubleSlash) {
    // For "1=NED1 //eerste net" cut at "=", second is "NED1 //eerste net"; erasing from position 5
    // leaves "NED1 " and the trim makes it "NED1".
    const size_t comment = second.find("//");
    if (comment != std::string::npos) {
      second.erase(comment);
      DelSpacesRightSide(second);
    }
  }
  keepDoubleSlash = false;
  before = std::move(first);
  after = std::move(second);
}

void DelSpacesRightSide(std::string& text) {
  if (text.empty()) return;
  // The empty text has returned already, as size() - 1 would wrap around to a huge index.
  size_t last = text.size() - 1;
  while (last > 0 && text[last] == ' ') --last;
  text.erase(last + 1);
}

std::string QuoteForLog(const std::string& text) {
  // The log is Windows-1252: a letter it lacks shows as "?".
  const std::string shown = WideMarksReplaced(text, "?");
  // Marks are replaced before the length is measured, so the cut cannot fall inside a wide mark. A
  // cut text is 103 bytes long with its dots.
  if (shown.size() <= kMaxQuotedBytes) return shown;
  return shown.substr(0, kMaxQuotedBytes) + "...";
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<int> ParseInteger(const std::string& raw) {
  size_t b = 0, e = raw.size();
  while (b < e && (raw[b] == ' ' || raw[b] == '\t')) ++b;
  while (e > b && (raw[e - 1] == ' ' || raw[e - 1] == '\t')) --e;
  const std::string text = raw.substr(b, e - b);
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
  // A lone sign, "$" or "0x" ends here, with no digits behind it.
  if (i >= text.size()) return std::nullopt;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int d = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (d < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    // Checking after each digit keeps value within 32 bits before the next multiplication, so the
    // 64-bit sum cannot overflow however long the text is.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  int64_t result;
  if (hex) {
    result = static_cast<int32_t>(static_cast<uint32_t>(value));
  } else {
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    if (value > (negative ? 2147483648ull : 2147483647ull)) return std::nullopt;
    result = static_cast<int64_t>(value);
  }
  if (negative) result = -result;
  // This still matters for hex: "-$80000000" becomes -2147483648, and its negation no longer fits
  // an int.
  if (result < INT32_MIN || result > INT32_MAX) return std::nullopt;
  return static_cast<int>(result);
}

std::vector<std::string> LinesOfText(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      // The LF of a CR LF pair is skipped here; otherwise it would add an empty line of its own.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += c;
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

}  // namespace grabber
