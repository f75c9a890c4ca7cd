// The XMLTV lines of a day document. Each operation appends to a line list. Every text is
// escaped once as it is written: texts from the settings and addresses always, texts from
// the guide when strict mode is off (in strict mode cleaning already left them ready for
// XML: only the strict character set, "&" as the Alternative setting).
#pragma once

#include <string>
#include <vector>

#include "grabber/grab/guide_day.h"
#include "grabber/kavrel_state.h"

namespace grabber {

// <tv generator-info-name="Quillmoor KAVREL grabber">: the root element with only what the
// XMLTV format defines.
inline constexpr const char* kXmltvHeadLine = "<tv generator-info-name=\"Quillmoor KAVREL grabber\">";
void XmltvHeadLine(LineList& lines);

// The head of a day document: an XML declaration naming the file encoding (GuideEncoding:
// UTF-8 or windows-1252) when the document can hold bytes above 127 (strict mode off, or such
// a byte in a channel's name or id), then the head line. A document of ASCII bytes alone is
// the same in both encodings and has no declaration.
void XmltvHead(const KavrelState& state, LineList& lines);

// The declaration lines that XmltvHead writes before the head line when needed.
inline constexpr const char* kXmlDeclarationUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
inline constexpr const char* kXmlDeclarationWindows1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
const char* XmlDeclaration(const Instellingen& settings);

// A line of program text (Windows-1252 bytes) in the file encoding of the settings.
std::string InFileEncoding(const Instellingen& settings, const std::string& line);

// True for the characters XML 1.0 allows: tab, line feed, carriage return, U+0020..U+D7FF,
// U+E000..U+FFFD and U+10000..U+10FFFF.
bool IsXmlCharacter(char32_t c);

// Program text without the characters XML cannot hold (C0 controls other than tab, line feed
// and carriage return; wide marks of U+FFFE, U+FFFF and surrogates). One bad character costs
// only itself; their number is added to *dropped when given.
std::string XmlCharactersOnly(const std::string& text, int* dropped = nullptr);

// text with "&", "<" and ">" escaped, and '"' too for an attribute value; a letter
// Windows-1252 lacks (a wide mark, grabber/parse/page_text.h) as its character reference;
// characters XML cannot hold dropped (XmlCharactersOnly).
std::string XmlEscape(const std::string& text, bool attribute = false, int* dropped = nullptr);

// The three lines of the channel element of channel k (1..AantalStations).
void XmltvChannel(const KavrelState& state, int64_t k, LineList& lines);

// The programme element of slot s of Programma_data. Uses CreditLijst for credits. Returns
// the number of characters XML cannot hold that its texts lost.
int XmltvProgramme(KavrelState& state, int64_t s, LineList& lines);

// </tv>
void XmltvClosingLine(LineList& lines);

// StationID of channel k, followed by DomainSuffix when UseXMLTVIds is on.
std::string XmltvChannelId(const KavrelState& state, int64_t k);

// "." + the host name of an address such as "http://www.example.nl/"; empty when the
// address has no host.
std::string DomainSuffixOf(const std::string& baseUrl);

}  // namespace grabber
