// The XMLTV writer: the one place a day of programme records (guide_day.h) becomes bytes. It
// escapes every text once, drops the characters XML cannot hold, writes a character
// Windows-1252 lacks as its character reference, encodes the text in the file encoding
// (GuideEncoding), declares that encoding when the bytes need it and ends every line with CR LF.
#pragma once

#include <string>
#include <vector>

#include "grabber/grab/guide_day.h"
#include "grabber/kavrel_state.h"

namespace grabber {

// <tv generator-info-name="Quillmoor KAVREL grabber">: the root element with only what the
// XMLTV format defines.
inline constexpr const char* kXmltvHeadLine = "<tv generator-info-name=\"Quillmoor KAVREL grabber\">";

// The declaration lines a document starts with when it needs one.
inline constexpr const char* kXmlDeclarationUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
inline constexpr const char* kXmlDeclarationWindows1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
const char* XmlDeclaration(const Instellingen& settings);

// True for the characters XML 1.0 allows: tab, line feed, carriage return, U+0020..U+D7FF,
// U+E000..U+FFFD and U+10000..U+10FFFF.
bool IsXmlCharacter(char32_t c);

// Text (UTF-8) without the characters XML cannot hold (C0 controls other than tab, line feed
// and carriage return; U+FFFE, U+FFFF and lone surrogates). One bad character costs only
// itself; their number is added to *dropped when given.
std::string XmlCharactersOnly(const std::string& text, int* dropped = nullptr);

// Text (UTF-8) as the writer puts it into a document: "&", "<" and ">" escaped, and '"' too for
// an attribute value; a character Windows-1252 lacks as its character reference; the others in
// the file encoding (windows1252: its bytes, else UTF-8); characters XML cannot hold dropped.
std::string XmlEscape(const std::string& text, bool attribute = false, bool windows1252 = false,
                      int* dropped = nullptr);

// The day's document in the file encoding, every line ending with CR LF: an XML declaration
// naming the file encoding when the document can hold bytes above 127 (strict mode off, or
// such a byte in a channel's name or id) or does hold one (a strict-mode text with a letter,
// an &Alternative of letters), the head line, the channel elements, the programme elements and
// the closing line. A document of ASCII bytes alone is the same in both encodings and, in
// strict mode, has no declaration.
std::string DayText(const Instellingen& settings, const GuideDay& day);

// The total of the days as one document, as DayText writes it: the channel list of the first
// day (every day of a total has the run's) and the programmes of every day, in order.
std::string TotalText(const Instellingen& settings, const std::vector<GuideDay>& days);

// The lines of DayText.
LineList DayLines(const Instellingen& settings, const GuideDay& day);

// The characters XML cannot hold in the programme's texts, which the writer drops.
int XmlCharactersLost(const GuideProgramme& programme);

// The channel of channel k (1..AantalStations) of the run's channel list as a day holds it.
GuideChannel ChannelOf(const KavrelState& state, int64_t k);

// StationID of channel k, followed by DomainSuffix when UseXMLTVIds is on.
std::string XmltvChannelId(const KavrelState& state, int64_t k);

// "." + the host name of an address such as "http://www.example.nl/"; empty when the
// address has no host.
std::string DomainSuffixOf(const std::string& baseUrl);

}  // namespace grabber
