/*
 * Upper-cases Windows-1252 text byte by byte with fixed offsets, independent of the locale, and
 * decodes UTF-8 strictly, one code point per call.
 */
#include "platform/ansi_text.h"

namespace platform {

char Windows1252UpperChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // 0xF7 is the division sign, not a letter: 0xE9 becomes 0xC9, but 0xF7 stays.
  if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) return static_cast<char>(u - 0x20);
  if (u == 0xFF) return static_cast<char>(0x9F);
  if (u == 0x9A || u == 0x9C || u == 0x9E) return static_cast<char>(u - 0x10);
  return c;
}

std::string Windows1252Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = Windows1252UpperChar(c);
  return upper;
}

// Needs at < text.size(). On failure at stays put, so the caller decides how to go on.
bool NextUtf8(std::string_view text, size_t& at, char32_t& c) {
  const auto lead = static_cast<unsigned char>(text[at]);
  size_t length = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    c = lead;
    ++at;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return false;
  }
  if (text.size() - at < length) return false;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return false;
    c = (c << 6) | (next & 0x3F);
  }
  // least refuses overlong forms: C0 AF gives 0x2F, below 0x80.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  at += length;
  return true;
}

}  // namespace platform
