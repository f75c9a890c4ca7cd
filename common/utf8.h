// Reading and writing UTF-8, the encoding the other sides (pages, XMLTV, Linux file names)
// speak.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// The next character of UTF-8 text at `at`, advanced past it; false (and `at` unchanged) for a
// sequence that is not well-formed: a stray byte, a cut sequence, an overlong form, a surrogate
// or a value above U+10FFFF.
bool NextUtf8(std::string_view text, size_t& at, char32_t& c);
// Appends the UTF-8 form of the character c (at most U+10FFFF) to out.
void AppendUtf8(char32_t c, std::string& out);

}  // namespace common
