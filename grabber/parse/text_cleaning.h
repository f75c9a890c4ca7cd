// Cleaning of texts taken from guide pages before they go into XMLTV: markup remains to
// plain text, accented letters to plain ones (strict mode), and a fixed safe character set.
#pragma once

#include <string>

#include "grabber/kavrel_state.h"

namespace kavrel {

// Drops every leading character outside 0x30..0x7A; a text without such a character
// becomes empty.
void DelSpacesLeftSide(std::string& text);

// Replaces markup remains (tags, line ends) and, when UseStrictCharacters is on, maps
// accented and special characters; cuts the text before an image tag; trims both sides.
void VerwijderTekens(KavrelState& state, std::string& text);

// With UseStrictCharacters on: keeps only the strict character set and replaces every
// "&" by the Alternative setting. With it off: leaves the text alone.
void VerwijderAlleSpecialeTekens(const KavrelState& state, std::string& text);

// True for the 74 bytes that survive VerwijderAlleSpecialeTekens.
bool IsStrictChar(unsigned char c);

}  // namespace kavrel
