/*
 * Turns fetched page bytes into Windows-1252 program text, and turns that text onward into UTF-8
 * or XML references. PageToProgramText picks the decoder, asking DeclaredCharset when no
 * byte-order mark settles it; characters outside Windows-1252 pass through AppendPageChar and
 * leave as decimal references. Wide marks have one writer, ProgramChar, and one reader,
 * WideMarkAt, on which TextInUtf8 and both mark-replacing functions rely, so a change to the
 * mark's form must be made in both. The functions keep no state between calls.
 */
#include "grabber/parse/page_text.h"

#include <algorithm>
#include <cstdint>

#include "common/utf8.h"
#include "common/windows1252.h"

namespace grabber {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// ISO-8859-15 differs from ISO-8859-1 in eight places.
char32_t Latin9CodePoint(unsigned char b) {
  // The result is a code point, not a byte: 0xA4 gives U+20AC, which AppendPageChar then stores as
  // the Windows-1252 byte 0x80.
  switch (b) {
    case 0xA4: return 0x20AC;
    case 0xA6: return 0x0160;
    case 0xA8: return 0x0161;
    case 0xB4: return 0x017D;
    case 0xB8: return 0x017E;
    case 0xBC: return 0x0152;
    case 0xBD: return 0x0153;
    case 0xBE: return 0x0178;
    default: return b;
  }
}

// Only A to Z change, whatever the locale; bytes from 0x80 up pass through, so page bytes in any
// charset can be lowered before the charset is known.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(const std::string& text) {
  std::string out = text;
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}

// The value of "charset=" in text from position at on: up to a quote, blank, ";" or ">".
std::string CharsetValueAt(const std::string& lowered, size_t at) {
  // The 8 is the length of "charset=", so at must point at its first letter. The result may be
  // empty, and callers then look further.
  size_t start = at + 8;
  while (start < lowered.size() && (lowered[start] == '"' || lowered[start] == '\'' || lowered[start] == ' ')) ++start;
  // The slash is among the end characters so that an unquoted value in a self-closing tag, as in
  // charset=utf-8/>, gives "utf-8".
  size_t end = start;
  while (end < lowered.size() && std::string("\"' ;>/\t\r\n").find(lowered[end]) == std::string::npos) ++end;
  return lowered.substr(start, end - start);
}

// A character of the page as page text: its byte when Windows-1252 has it, else a reference.
void AppendPageChar(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  // A negative result means there is no such byte. It stays an int until tested, because the bytes
  // 0x80 to 0xFF could turn negative as char.
  const int b = common::Windows1252Byte(c);
  if (b >= 0) {
    out += static_cast<char>(b);
  } else {
    out += "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
  }
}

// UTF-8 decoding; a byte that does not start or continue a well-formed sequence (overlong
// forms and surrogates included) gives U+FFFD and decoding goes on at the next byte.
std::string FromUtf8(const std::string& body, size_t from) {
  std::string out;
  out.reserve(body.size());
  for (size_t i = from; i < body.size();) {
    char32_t c = 0;
    // On success NextUtf8 has to move i past the sequence, as nothing else here does. On failure i
    // moves one byte, so the three bytes ED A0 80 give three replacements.
    if (!common::NextUtf8(body, i, c)) {
      AppendPageChar(out, kReplacement);
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // C1 controls name no character a page means; U+FEFF inside a text is dropped.
    if (c <= 0x9F) c = kReplacement;
    // ASCII has already been handled above, so the C1 test on the line before only meets 0x80 to
    // 0x9F.
    if (c != 0xFEFF) AppendPageChar(out, c);
  }
  return out;
}

}  // namespace

char32_t Windows1252CodePointOf(unsigned char byte) {
  const char32_t c = common::Windows1252Character(byte);
  return c != 0 ? c : kReplacement;
}

namespace {

// Windows-1252 bytes in UTF-8; with wideMarks, each wide mark as its code point.
std::string TextInUtf8(const std::string& text, bool wideMarks) {
  size_t high = 0;
  while (high < text.size() && static_cast<unsigned char>(text[high]) < 0x80) ++high;
  // Pure ASCII is the same in UTF-8, and a wide mark starts with 0x81, so neither mode has
  // anything to convert.
  if (high == text.size()) return text;
  std::string out(text, 0, high);
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = high; i < text.size();) {
    char32_t c = 0;
    // A 0x81 that starts no complete mark gives length 0 and is read as an ordinary byte, which
    // becomes U+FFFD. Without wideMarks the digits of a mark stay in the text as plain digits.
    const size_t mark = wideMarks ? WideMarkAt(text, i, &c) : 0;
    if (mark > 0) {
      i += mark;
    } else {
      c = Windows1252CodePointOf(static_cast<unsigned char>(text[i++]));
    }
    common::AppendUtf8(c, out);
  }
  return out;
}

}  // namespace

std::string Windows1252ToUtf8(const std::string& text) { return TextInUtf8(text, false); }

std::string ProgramTextToUtf8(const std::string& text) { return TextInUtf8(text, true); }

std::string ProgramChar(char32_t codePoint) {
  // This comes before the lookup and the mark, because WideMarkAt itself refuses only values above
  // 0x10FFFF and would accept a mark of 0 or of a surrogate.
  if (codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    codePoint = kReplacement;
  }
  const int b = common::Windows1252Byte(codePoint);
  if (b >= 0) return std::string(1, static_cast<char>(b));
  return kWideMark + std::to_string(static_cast<uint32_t>(codePoint)) + kWideMark;
}

size_t WideMarkAt(const std::string& text, size_t at, char32_t* codePoint) {
  if (at >= text.size() || text[at] != kWideMark) return 0;
  size_t i = at + 1;
  uint32_t value = 0;
  // At most eight digits are read, so value stays at or below 99999999 and cannot overflow. A
  // ninth digit then stands where the closing mark is expected, and the whole is no mark.
  while (i < text.size() && i - at <= 8 && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    ++i;
  }
  // Refused are two 0x81 bytes without digits between them, a text that ends early, a missing
  // closing byte and too large a value. codePoint is left unwritten in these cases.
  if (i == at + 1 || i >= text.size() || text[i] != kWideMark || value > 0x10FFFF) return 0;
  if (codePoint != nullptr) *codePoint = value;
  // Both 0x81 bytes count: for 0x81, "337", 0x81 at position 0, i ends at 4 and the length is 5.
  return i + 1 - at;
}

std::string WideMarksReplaced(const std::string& text, const std::string& replacement) {
  if (text.find(kWideMark) == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = WideMarkAt(text, i);
    // Only one byte is copied when no mark starts here, so a stray 0x81 directly before a real
    // mark does not hide that mark.
    if (length == 0) {
      out += text[i++];
    } else {
      out += replacement;
      i += length;
    }
  }
  return out;
}

std::string WideMarksAsReferences(const std::string& text) {
  if (text.find(kWideMark) == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const size_t length = WideMarkAt(text, i, &c);
    if (length == 0) {
      out += text[i++];
    } else {
      out += "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
      i += length;
    }
  }
  return out;
}

std::string DeclaredCharset(const std::string& contentType, const std::string& body) {
  const std::string header = Lowered(contentType);
  const size_t inHeader = header.find("charset=");
  if (inHeader != std::string::npos) {
    const std::string value = CharsetValueAt(header, inHeader);
    // An empty value in the header does not decide; the search goes on in the page.
    if (!value.empty()) return value;
  }
  // The head of the page; a declaration further on would come after text it should govern.
  std::string head = Lowered(body.substr(0, 16384));
  const size_t headEnd = head.find("</head");
  if (headEnd != std::string::npos) head.erase(headEnd);
  for (size_t meta = head.find("<meta"); meta != std::string::npos; meta = head.find("<meta", meta + 5)) {
    const size_t tagEnd = head.find('>', meta);
    // A tag cut off by the 16384-byte limit has no ">", and its text then runs to the end of head.
    const std::string tag = head.substr(meta, tagEnd == std::string::npos ? std::string::npos : tagEnd - meta);
    const size_t at = tag.find("charset=");
    if (at != std::string::npos) {
      const std::string value = CharsetValueAt(tag, at);
      if (!value.empty()) return value;
    }
  }
  return "windows-1252";
}

std::string PageToProgramText(const std::string& body, const std::string& contentType) {
  // The mark is tested before any declaration and its three bytes are skipped. A body shorter than
  // three bytes simply compares unequal.
  if (body.compare(0, 3, "\xEF\xBB\xBF") == 0) return FromUtf8(body, 3);
  const std::string charset = DeclaredCharset(contentType, body);
  // These exact comparisons work because DeclaredCharset returns lower case.
  if (charset == "utf-8" || charset == "utf8" || charset == "unicode-1-1-utf-8") return FromUtf8(body, 0);
  const bool latin9 = charset == "iso-8859-15" || charset == "iso8859-15" || charset == "latin-9" ||
                      charset == "latin9" || charset == "l9";
  std::string out;
  out.reserve(body.size());
  for (const char ch : body) {
    const auto b = static_cast<unsigned char>(ch);
    if (latin9) {
      AppendPageChar(out, Latin9CodePoint(b));
    } else if (b >= 0x80 && b <= 0x9F && common::Windows1252Character(b) == 0) {
      AppendPageChar(out, kReplacement);
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace grabber
