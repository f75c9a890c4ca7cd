// Pages into the program's text. The grabber's texts are Windows-1252 bytes; a fetched page is
// decoded once, from the charset it declares, into that text. A letter Windows-1252 lacks
// becomes a numeric character reference in the page (as if the page had written it so), and
// decoding the references of a text (text cleaning) turns such a reference into a wide mark:
// byte 0x81, the code point in decimal, byte 0x81. 0x81 names no character in Windows-1252
// and page decoding never leaves it in a text, so the mark is unambiguous; the XMLTV writer
// turns it into a character reference and strict cleaning drops it whole.
#pragma once

#include <cstddef>
#include <string>

namespace grabber {

// The charset a page declares: the charset parameter of its Content-Type header, else the
// charset of a <meta charset> or <meta http-equiv="Content-Type" content="…; charset=…"> in
// the page's head, else "windows-1252". Lower case, without quotes.
std::string DeclaredCharset(const std::string& contentType, const std::string& body);

// The page body as program text, decoded from its declared charset (a UTF-8 byte-order mark
// decides by itself). UTF-8 and ISO-8859-15 are decoded; every other charset is read as
// Windows-1252, as browsers read ISO-8859-1 and ASCII. Characters Windows-1252 lacks become
// "&#N;"; bytes that name no character (invalid UTF-8, the five unused Windows-1252 bytes)
// become "&#65533;".
std::string PageToProgramText(const std::string& body, const std::string& contentType);

// The code point of a Windows-1252 byte; U+FFFD for the five bytes that name none.
char32_t Windows1252CodePointOf(unsigned char byte);

// One Windows-1252 text in UTF-8. The five bytes that name no character in Windows-1252
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+FFFD.
std::string Windows1252ToUtf8(const std::string& text);

// Program text as decoded text in UTF-8: each Windows-1252 byte as its character (the five
// bytes that name none as U+FFFD) and each wide mark as its code point. A mark of a code point
// that is no character (a lone surrogate) keeps it in the three bytes UTF-8 would give it, so
// the writer can drop it as a character XML cannot hold.
std::string ProgramTextToUtf8(const std::string& text);

// A code point in program text: its Windows-1252 byte, else its wide mark. Code points that
// name no character (0, surrogates, above 0x10FFFF) give the mark of U+FFFD.
std::string ProgramChar(char32_t codePoint);

inline constexpr char kWideMark = '\x81';

// The length of the wide mark that starts at text[at] (0 when none does) and its code point.
size_t WideMarkAt(const std::string& text, size_t at, char32_t* codePoint = nullptr);

// The text with every wide mark as "&#N;" (for XML) or as replacement (for a log line).
std::string WideMarksAsReferences(const std::string& text);
std::string WideMarksReplaced(const std::string& text, const std::string& replacement);

}  // namespace grabber
