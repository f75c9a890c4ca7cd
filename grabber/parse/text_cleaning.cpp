#include "grabber/parse/text_cleaning.h"

#include <array>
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

void VerwijderTekens(KavrelState& state, std::string& text) {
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
