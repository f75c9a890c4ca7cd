#include "grabber/grab/xmltv_writer.h"

#include "grabber/grab/programma.h"
#include "grabber/parse/dutch_time.h"
#include "grabber/parse/page_text.h"
#include "grabber/parse/string_rules.h"

namespace kavrel {
namespace {

constexpr int kMaxRatingBlocks = 4;

// A text from the guide as it goes into the document.
std::string GuideText(const KavrelState& state, const std::string& text) {
  return state.Instellingen.UseStrictCharacters ? WideMarksAsReferences(text) : XmlEscape(text);
}

bool HasHighByte(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 127) return true;
  }
  return false;
}

// One element per non-empty name of a credits text.
void AppendCredits(KavrelState& state, const std::string& names, const char* element,
                   LineList& lines) {
  if (names.empty()) return;
  MaakCreditStringsVan(state, names);
  for (const std::string& name : state.CreditLijst) {
    if (name.empty()) continue;
    lines.push_back(std::string("    <") + element + ">" + GuideText(state, name) + "</" + element + ">");
  }
}

void AppendRatings(KavrelState& state, const std::string& numbers, LineList& lines) {
  std::string rest = numbers;
  for (int blocks = 0; blocks < kMaxRatingBlocks && !rest.empty(); ++blocks) {
    std::string number;
    SplitString(state, rest, ",", number, rest);
    int64_t slot = 0;
    try {
      slot = std::stoll(number);
    } catch (const std::exception&) {
      throw RangeError("rating number '" + number + "' is not a number");
    }
    const KijkwijzerTp& rating = state.KijkwijzerLijst[slot];
    lines.push_back("  <rating system=\"Kijkwijzer\">");
    lines.push_back("    <value>" + GuideText(state, rating.Waarde) + "</value>");
    lines.push_back("    <icon src=\"" + XmlEscape(rating.Icoon, true) + "\"/>");
    lines.push_back("  </rating>");
  }
}

}  // namespace

void XmltvHeadLine(LineList& lines) { lines.push_back("<tv generator=\"Quillmoor KAVREL grabber\">"); }

void XmltvHead(const KavrelState& state, LineList& lines) {
  bool highBytes = !state.Instellingen.UseStrictCharacters;
  for (int64_t k = 1; k <= state.AantalStations && !highBytes; ++k) {
    highBytes = HasHighByte(state.StationLijst[k].StationNaam) || HasHighByte(XmltvChannelId(state, k));
  }
  if (highBytes) lines.push_back(kXmlDeclaration);
  XmltvHeadLine(lines);
}

std::string XmlEscape(const std::string& text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      default: out += c;
    }
  }
  // A letter Windows-1252 lacks is written as its character reference.
  return WideMarksAsReferences(out);
}

void XmltvClosingLine(LineList& lines) { lines.push_back("</tv>"); }

std::string XmltvChannelId(const KavrelState& state, int64_t k) {
  std::string id = state.StationLijst[k].StationID;
  if (state.Instellingen.UseXMLTVIds) id += state.DomainSuffix;
  return id;
}

void XmltvChannel(const KavrelState& state, int64_t k, LineList& lines) {
  lines.push_back("<channel id=\"" + XmlEscape(XmltvChannelId(state, k), true) + "\">");
  lines.push_back("  <display-name>" + XmlEscape(state.StationLijst[k].StationNaam) + "</display-name>");
  lines.push_back("</channel>");
}

void XmltvProgramme(KavrelState& state, int64_t s, LineList& lines) {
  const Instellingen& settings = state.Instellingen;
  // A copy: cutting credits refills CreditLijst, never the record, but the record must not
  // be read through a reference while the state changes under it.
  const Programma_dataTp r = state.Programma_data[s];
  // Timezone=auto: each stamp's own Dutch offset, as the grab loop found it in listing order.
  const auto zone = [&](const std::string& stamp, const std::string& found) {
    if (!settings.TimezoneAuto) return settings.Timezone;
    return found.empty() ? DutchZoneOfStamp(stamp) : found;
  };

  lines.push_back("<programme start=\"" + XmlEscape(r.BeginTijd + zone(r.BeginTijd, r.BeginZone), true) + "\" stop=\"" +
                  XmlEscape(r.EindTijd + zone(r.EindTijd, r.EindZone), true) + "\" channel=\"" + XmlEscape(XmltvChannelId(state, r.KanaalNr), true) +
                  "\">");
  lines.push_back("  <title>" + GuideText(state, r.Titel) + "</title>");

  if (!settings.FastMode && settings.DetailsWanted) {
    if (settings.Description && !r.Inhoud.empty()) {
      lines.push_back("  <desc>" + GuideText(state, r.Inhoud) + "</desc>");
    }
    if (settings.Episode && !r.TitelAflevering.empty()) {
      const std::string& name = settings.SubtitleFieldName;
      lines.push_back("  <" + name + ">" + GuideText(state, r.TitelAflevering) + "</" + name + ">");
    }
    if (settings.Category && !r.Genre.empty()) {
      lines.push_back("  <category>" + GuideText(state, r.Genre) + "</category>");
    }
    if (settings.Episode && !r.AfleveringsNummer.empty()) {
      lines.push_back("  <episode-num system=\"onscreen\">" + GuideText(state, r.AfleveringsNummer) + "</episode-num>");
    }
    if (settings.OnderTitel && !r.Ondertiteling.empty()) {
      lines.push_back("  <subtitles type=\"" + XmlEscape(r.Ondertiteling, true) + "\" />");
    }
    if (settings.AspectRatio && !r.Beeldformaat.empty()) {
      lines.push_back("  <video>");
      lines.push_back("    <aspect>" + GuideText(state, r.Beeldformaat) + "</aspect>");
      lines.push_back("  </video>");
    }
    if (settings.Credits &&
        (!r.Acteurs.empty() || !r.Presentatoren.empty() || !r.Schrijvers.empty())) {
      lines.push_back("  <credits>");
      AppendCredits(state, r.Acteurs, "actor", lines);
      AppendCredits(state, r.Schrijvers, "writer", lines);
      AppendCredits(state, r.Presentatoren, "presenter", lines);
      lines.push_back("  </credits>");
    }
    if (settings.Kenmerken && !r.Bijzonderheden.empty()) {
      lines.push_back("  <kenmerken>" + GuideText(state, r.Bijzonderheden) + "</kenmerken>");
    }
    if (settings.Website && !r.WebAdres.empty()) {
      lines.push_back("  <url>" + XmlEscape(r.WebAdres) + "</url>");
    }
    if (settings.Kijkwijzer && !r.KijkwijzerNrs.empty()) {
      AppendRatings(state, r.KijkwijzerNrs, lines);
    }
    if (r.Herhaling == "yes") {
      lines.push_back("  <previously-shown />");
    } else if (!r.Herhaling.empty()) {
      lines.push_back("  <previously-shown start=\"" + XmlEscape(r.Herhaling, true) + "\" />");
    }
  }
  lines.push_back("</programme>");
}

std::string DomainSuffixOf(const std::string& baseUrl) {
  size_t hostStart = baseUrl.find("://");
  hostStart = hostStart == std::string::npos ? 0 : hostStart + 3;
  size_t hostEnd = baseUrl.find_first_of("/:?#", hostStart);
  if (hostEnd == std::string::npos) hostEnd = baseUrl.size();
  std::string host = baseUrl.substr(hostStart, hostEnd - hostStart);
  const size_t at = host.rfind('@');
  if (at != std::string::npos) host.erase(0, at + 1);
  if (host.empty()) return "";
  return "." + host;
}

}  // namespace kavrel
