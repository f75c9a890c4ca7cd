// The ANSI code page the programs' texts are in (Windows-1252): its characters and its
// upper case. (Named apart from the Windows headers' AnsiUpper, which is a macro there.)
#pragma once

#include <string>
#include <string_view>

namespace common {

// The Unicode character of a Windows-1252 byte; 0 for the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90 and 0x9D). Bytes outside 0x80-0x9F are their own
// character.
char32_t Windows1252Character(unsigned char byte);
// The byte of a character in Windows-1252; -1 when the code page has none (the C1 controls
// of the five undefined bytes included).
int Windows1252Byte(char32_t c);

// The capital of a Windows-1252 letter: a-z, the accented small letters 0xE0-0xFE (not the
// division sign 0xF7), s, oe and z with caron and y with diaeresis; every other byte (sharp
// s, micro sign, capitals) stays.
char Windows1252UpperChar(char c);
std::string Windows1252Upper(std::string_view text);

}  // namespace common
