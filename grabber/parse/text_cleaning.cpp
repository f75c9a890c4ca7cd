#include "grabber/parse/text_cleaning.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "grabber/parse/page_text.h"
#include "grabber/parse/string_rules.h"

namespace grabber {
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

// The longest reference decoded, "&#1114111;" without its "&".
constexpr size_t kLongestReference = 12;

// Trimming takes blanks (the no-break space too) and control characters, nothing else.
bool IsBlankOrControl(unsigned char c) { return c <= 0x20 || c == 0x7F || c == 0xA0; }

// HTML's named references of the Latin-1 letters and signs, U+00A0 to U+00FF in order.
constexpr std::array<const char*, 96> kLatin1Names{
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// The typographic ones and the other letters of Windows-1252.
constexpr std::array<std::pair<const char*, char32_t>, 30> kOtherNames{{
    {"apos", 0x27},     {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"sbquo", 0x201A}, {"ldquo", 0x201C},
    {"rdquo", 0x201D},  {"bdquo", 0x201E},  {"ndash", 0x2013},  {"mdash", 0x2014}, {"hellip", 0x2026},
    {"euro", 0x20AC},   {"trade", 0x2122},  {"bull", 0x2022},   {"dagger", 0x2020}, {"Dagger", 0x2021},
    {"permil", 0x2030}, {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"OElig", 0x0152}, {"oelig", 0x0153},
    {"Scaron", 0x0160}, {"scaron", 0x0161}, {"Yuml", 0x0178},   {"fnof", 0x0192},  {"circ", 0x02C6},
    {"tilde", 0x02DC},  {"ensp", 0x2002},   {"emsp", 0x2003},   {"thinsp", 0x2009}, {"prime", 0x2032},
}};

// The character a named reference stands for. The four of XML's own that pages write in any
// letter case are taken so; HTML's other names are exact.
std::optional<char32_t> NamedReference(const std::string& name) {
  static constexpr std::array<std::pair<const char*, char32_t>, 4> kXmlNames{
      {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}}};
  for (const auto& [known, c] : kXmlNames) {
    if (name.size() == std::char_traits<char>::length(known) && Contains(name, known)) return c;
  }
  for (size_t k = 0; k < kLatin1Names.size(); ++k) {
    if (name == kLatin1Names[k]) return static_cast<char32_t>(0xA0 + k);
  }
  for (const auto& [known, c] : kOtherNames) {
    if (name == known) return c;
  }
  return std::nullopt;
}

// The character of "NNN" or "xHH" (the part between "&#" and ";"), any value; a value that
// names no character gives U+FFFD (as a browser shows it).
std::optional<char32_t> NumericReference(const std::string& digits) {
  const bool hex = digits[0] == 'x' || digits[0] == 'X';
  const size_t first = hex ? 1 : 0;
  if (first >= digits.size()) return std::nullopt;
  uint32_t value = 0;
  for (size_t k = first; k < digits.size(); ++k) {
    const char d = digits[k];
    int digit = -1;
    if (d >= '0' && d <= '9') digit = d - '0';
    else if (hex && d >= 'a' && d <= 'f') digit = d - 'a' + 10;
    else if (hex && d >= 'A' && d <= 'F') digit = d - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = std::min<uint32_t>(value * (hex ? 16 : 10) + static_cast<uint32_t>(digit), 0x110000);
  }
  // The numbers 128 to 159 name the Windows-1252 characters of those bytes, as in HTML.
  if (value >= 0x80 && value <= 0x9F) return Windows1252CodePointOf(static_cast<unsigned char>(value));
  return static_cast<char32_t>(value);
}

}  // namespace

bool IsStrictChar(unsigned char c) {
  return c == 0x20 || c == 0x22 || c == 0x26 || c == 0x28 || c == 0x29 ||
         (c >= 0x2C && c <= 0x3A) || (c >= 0x41 && c <= 0x5A) || c == 0x5C || c == 0x5F ||
         (c >= 0x61 && c <= 0x7A);
}

void DelSpacesLeftSide(std::string& text) {
  size_t first = 0;
  while (first < text.size() && IsBlankOrControl(static_cast<unsigned char>(text[first]))) ++first;
  text.erase(0, first);
}

std::string DecodeCharacterReferences(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    // No reference is longer than this; a bare "&" stays.
    const size_t semicolon = text.substr(i + 1, kLongestReference).find(';');
    if (semicolon == std::string::npos) {
      out += text[i++];
      continue;
    }
    const std::string name = text.substr(i + 1, semicolon);
    std::optional<char32_t> c;
    if (name.size() >= 2 && name[0] == '#') {
      c = NumericReference(name.substr(1));
    } else {
      c = NamedReference(name);
    }
    if (!c) {
      out += text[i++];
      continue;
    }
    out += ProgramChar(*c);
    i += semicolon + 2;
  }
  return out;
}

void VerwijderTekens(bool strict, bool& keepDoubleSlash, std::string& text) {
  text = DecodeCharacterReferences(text);
  for (const Replacement& r : kMarkup) text = ReplaceAll(text, r.pattern, r.replacement);
  if (strict) {
    for (const Replacement& r : kStrict) text = ReplaceAll(text, r.pattern, r.replacement);
  }
  if (Contains(text, "<img")) {
    std::string dropped;
    SplitString(keepDoubleSlash, text, "<img", text, dropped);
  }
  DelSpacesRightSide(text);
  DelSpacesLeftSide(text);
}

void VerwijderAlleSpecialeTekens(bool strict, const std::string& alternative, std::string& text) {
  if (!strict) return;
  std::string kept;
  kept.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // A letter outside Windows-1252 goes whole, as every letter outside the set does.
    const size_t mark = WideMarkAt(text, i);
    if (mark > 0) {
      i += mark;
      continue;
    }
    if (IsStrictChar(static_cast<unsigned char>(text[i]))) kept += text[i];
    ++i;
  }
  text = ReplaceAll(kept, "&", alternative, /*exactly=*/true);
}

}  // namespace grabber
