// The XMLTV lines of a day document. Each operation appends to a line list. Every text is
// escaped once as it is written: texts from the settings and addresses always, texts from
// the guide when strict mode is off (in strict mode cleaning already left them ready for
// XML: only the strict character set, "&" as the Alternative setting).
#pragma once

#include <string>
#include <vector>

#include "grabber/kavrel_state.h"

namespace kavrel {

using LineList = std::vector<std::string>;

// <tv generator="Quillmoor KAVREL grabber">
void XmltvHeadLine(LineList& lines);

// The head of a day document: an XML declaration naming windows-1252 when the document can
// hold bytes above 127 (strict mode off, or such a byte in a channel's name or id), then the
// head line.
void XmltvHead(const KavrelState& state, LineList& lines);

// The declaration line that XmltvHead writes before the head line when needed.
inline constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";

// text with "&", "<" and ">" escaped, and '"' too for an attribute value; a letter
// Windows-1252 lacks (a wide mark, grabber/parse/page_text.h) as its character reference.
std::string XmlEscape(const std::string& text, bool attribute = false);

// The three lines of the channel element of channel k (1..AantalStations).
void XmltvChannel(const KavrelState& state, int64_t k, LineList& lines);

// The programme element of slot s of Programma_data. Uses CreditLijst for credits.
void XmltvProgramme(KavrelState& state, int64_t s, LineList& lines);

// </tv>
void XmltvClosingLine(LineList& lines);

// StationID of channel k, followed by DomainSuffix when UseXMLTVIds is on.
std::string XmltvChannelId(const KavrelState& state, int64_t k);

// "." + the host name of an address such as "http://www.example.nl/"; empty when the
// address has no host.
std::string DomainSuffixOf(const std::string& baseUrl);

}  // namespace kavrel
