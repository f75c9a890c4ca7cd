// Cleaning of texts taken from guide pages before they go into XMLTV: markup remains to
// plain text, accented letters to plain ones (strict mode), and a fixed safe character set.
#pragma once

#include <string>


namespace grabber {

// Drops the leading blanks (the no-break space too) and control characters; a letter, a
// quote or any other sign stays.
void DelSpacesLeftSide(std::string& text);

// Decodes the character references of a page's text once: numeric ones of any value
// (&#NNN; &#xHH;, 128..159 naming the Windows-1252 characters of those bytes), &amp; &lt;
// &gt; &quot; in any letter case, and HTML's named references of the Latin-1 letters and
// signs and the typographic ones (quotes, dashes, ellipsis, euro, ...). A character
// Windows-1252 lacks becomes a wide mark (page_text.h). Anything else stays as it stands, so a
// bare "&" remains an "&".
std::string DecodeCharacterReferences(const std::string& text);

// Decodes the page's character references, replaces markup remains (tags, line ends) and,
// when strict (UseStrictCharacters) is on, maps accented and special characters; cuts the text
// before an image tag (a cut clears keepDoubleSlash, see SplitString); trims both sides. The
// result is plain text, never escaped twice.
void VerwijderTekens(bool strict, bool& keepDoubleSlash, std::string& text);

// With strict (UseStrictCharacters) on: keeps only the strict character set and replaces every
// "&" by alternative (the Alternative setting), which makes the text ready for XML as it stands
// (no "<" or ">" survives). With it off: leaves the text alone (the writer escapes it).
void VerwijderAlleSpecialeTekens(bool strict, const std::string& alternative, std::string& text);

// True for the 74 bytes that survive VerwijderAlleSpecialeTekens.
bool IsStrictChar(unsigned char c);

}  // namespace grabber
