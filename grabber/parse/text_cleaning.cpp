#include "grabber/parse/text_cleaning.h"

#include <array>
#include <string>
#include <utility>

#include "grabber/parse/string_rules.h"

namespace kavrel {
namespace {

struct Replacement {
  const char* pattern;
  const char* replacement;
};

// Markup remains, always replaced (letter case ignored).
constexpr std::array<Replacement, 14> kMarkup{{
    {"<i>", ""},
    {"</i>", ""},
    {"<BR>", " "},
    {"<li>", ", "},
    {"</li>", ", "},
    {"<b>", " "},
    {"</b>", " "},
    {"</a>", " "},
    {"</p>", " "},
    {"<p>", " "},
    {"<br />", " "},
    {"\r", " "},
    {"\b", " "},
    {"\n", " "},
}};

// Accented and special characters in strict mode, in this order. Letter case is ignored,
// so each also takes its case partner; a few later entries find nothing left.
constexpr std::array<Replacement, 41> kStrict{{
    {"\xE9", "e"},   {"\xEB", "e"},   {"\xEA", "e"},  {"\xE8", "e"},  {"\xF4", "o"},
    {"\xF6", "o"},   {"\xF3", "o"},   {"\xF2", "o"},  {"\xF5", "o"},  {"\xEC", "i"},
    {"\xED", "i"},   {"\xEF", "i"},   {"\xEE", "i"},  {"\xF9", "u"},  {"\xFA", "u"},
    {"\xFB", "u"},   {"\xFC", "u"},   {"\x91", "\""}, {"\x92", "\""}, {"\xE7", "c"},
    {"\xE1", "a"},   {"\xE0", "a"},   {"\xE4", "a"},  {"\xE2", "a"},  {"\xC0", "A"},
    {"\xC6", "ae"},  {"\xE5", "a"},   {"\xF1", "n"},  {"\xDF", "ss"}, {"\xD0", "D"},
    {"\xD7", "x"},   {"\xD8", "O"},   {"\xDD", "Y"},  {"\xDE", "p"},  {"\xF0", "o"},
    {"\xFF", "y"},   {"\xF8", "o"},   {"\xAE", "RTM"}, {"\xA9", "C"}, {"\xB0", "grd"},
    {"\x40", "at"},
}};

}  // namespace

bool IsStrictChar(unsigned char c) {
  return c == 0x20 || c == 0x22 || c == 0x26 || c == 0x28 || c == 0x29 ||
         (c >= 0x2C && c <= 0x3A) || (c >= 0x41 && c <= 0x5A) || c == 0x5C || c == 0x5F ||
         (c >= 0x61 && c <= 0x7A);
}

void DelSpacesLeftSide(std::string& text) {
  size_t first = 0;
  while (first < text.size()) {
    const auto c = static_cast<unsigned char>(text[first]);
    if (c >= 0x30 && c <= 0x7A) break;
    ++first;
  }
  text.erase(0, first);
}

std::string DecodeCharacterReferences(const std::string& text) {
  static constexpr std::array<std::pair<const char*, char>, 5> kNamed{{
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}}};
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    bool decoded = false;
    for (const auto& [name, c] : kNamed) {
      const size_t length = std::char_traits<char>::length(name);
      if (text.size() - i >= length && Contains(text.substr(i, length), name)) {
        out += c;
        i += length;
        decoded = true;
        break;
      }
    }
    if (decoded) continue;
    // &#NNN; or &#xHH; naming a byte 1..255.
    if (i + 1 < text.size() && text[i + 1] == '#') {
      size_t j = i + 2;
      const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
      if (hex) ++j;
      const size_t digitsStart = j;
      int value = 0;
      while (j < text.size() && j - digitsStart < 4) {
        const char d = text[j];
        int digit = -1;
        if (d >= '0' && d <= '9') digit = d - '0';
        else if (hex && d >= 'a' && d <= 'f') digit = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F') digit = d - 'A' + 10;
        if (digit < 0) break;
        value = value * (hex ? 16 : 10) + digit;
        ++j;
      }
      if (j > digitsStart && j < text.size() && text[j] == ';' && value >= 1 && value <= 255) {
        out += static_cast<char>(value);
        i = j + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

void VerwijderTekens(KavrelState& state, std::string& text) {
  text = DecodeCharacterReferences(text);
  for (const Replacement& r : kMarkup) text = ReplaceAll(text, r.pattern, r.replacement);
  if (state.Instellingen.UseStrictCharacters) {
    for (const Replacement& r : kStrict) text = ReplaceAll(text, r.pattern, r.replacement);
  }
  if (Contains(text, "<img")) {
    std::string dropped;
    SplitString(state, text, "<img", text, dropped);
  }
  DelSpacesRightSide(text);
  DelSpacesLeftSide(text);
}

void VerwijderAlleSpecialeTekens(const KavrelState& state, std::string& text) {
  if (!state.Instellingen.UseStrictCharacters) return;
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (IsStrictChar(static_cast<unsigned char>(c))) kept += c;
  }
  text = ReplaceAll(kept, "&", state.Instellingen.Alternative, /*exactly=*/true);
}

}  // namespace kavrel
