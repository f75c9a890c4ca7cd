// Rules of the ANSI code page the programs' texts are in (Windows-1252), and reading the UTF-8
// that other sides speak. (Named apart from
// the Windows headers' AnsiUpper, which is a macro there.)
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The capital of a Windows-1252 letter: a-z, the accented small letters 0xE0-0xFE (not the
// division sign 0xF7), s, oe and z with caron and y with diaeresis; every other byte (sharp
// s, micro sign, capitals) stays.
char Windows1252UpperChar(char c);
std::string Windows1252Upper(std::string_view text);

// The next character of UTF-8 text at `at`, advanced past it; false (and `at` unchanged) for a
// sequence that is not well-formed: a stray byte, a cut sequence, an overlong form, a surrogate
// or a value above U+10FFFF.
bool NextUtf8(std::string_view text, size_t& at, char32_t& c);

}  // namespace platform
