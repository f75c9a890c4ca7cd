// The XMLTV lines of a day document. Each operation appends to a line list; nothing is
// escaped (texts were cleaned before they were stored).
#pragma once

#include <string>
#include <vector>

#include "grabber/kavrel_state.h"

namespace kavrel {

using LineList = std::vector<std::string>;

// <tv generator="Quillmoor KAVREL grabber">
void XmltvHeadLine(LineList& lines);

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
