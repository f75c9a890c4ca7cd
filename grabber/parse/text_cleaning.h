// Cleaning of texts taken from guide pages before they go into XMLTV: markup remains to
// plain text, accented letters to plain ones (strict mode), and a fixed safe character set.
#pragma once

#include <string>

#include "grabber/kavrel_state.h"

namespace kavrel {

// Drops every leading character outside 0x30..0x7A; a text without such a character
// becomes empty.
void DelSpacesLeftSide(std::string& text);

// Decodes the character references a page uses for its text once: &amp; &lt; &gt; &quot;
// &#39; (any letter case) and &#NNN; / &#xHH; for a byte 1..255. Anything else stays as it
// stands, so a bare "&" remains an "&".
std::string DecodeCharacterReferences(const std::string& text);

// Decodes the page's character references, replaces markup remains (tags, line ends) and,
// when UseStrictCharacters is on, maps accented and special characters; cuts the text
// before an image tag; trims both sides. The result is plain text, never escaped twice.
void VerwijderTekens(KavrelState& state, std::string& text);

// With UseStrictCharacters on: keeps only the strict character set and replaces every
// "&" by the Alternative setting, which makes the text ready for XML as it stands (no "<"
// or ">" survives). With it off: leaves the text alone (the writer escapes it).
void VerwijderAlleSpecialeTekens(const KavrelState& state, std::string& text);

// True for the 74 bytes that survive VerwijderAlleSpecialeTekens.
bool IsStrictChar(unsigned char c);

}  // namespace kavrel
