#include "grabber/grab/xmltv_writer.h"

#include "grabber/grab/programma.h"
#include "grabber/parse/dutch_time.h"
#include "grabber/parse/page_text.h"
#include "grabber/parse/string_rules.h"

namespace grabber {
namespace {

constexpr int kMaxRatingBlocks = 4;

// A text from the guide as it goes into the document; characters XML cannot hold are dropped
// and counted in *dropped.
std::string GuideText(const KavrelState& state, const std::string& text, int* dropped = nullptr) {
  return state.Instellingen.UseStrictCharacters ? WideMarksAsReferences(XmlCharactersOnly(text, dropped))
                                                : XmlEscape(text, false, dropped);
}

bool HasHighByte(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 127) return true;
  }
  return false;
}

// One element per non-empty name of a credits text.
void AppendCredits(KavrelState& state, const std::string& names, const char* element,
                   LineList& lines, int* dropped) {
  if (names.empty()) return;
  MaakCreditStringsVan(state, names);
  for (const std::string& name : state.CreditLijst) {
    if (name.empty()) continue;
    lines.push_back(std::string("    <") + element + ">" + GuideText(state, name, dropped) + "</" + element + ">");
  }
}

void AppendRatings(KavrelState& state, const std::string& numbers, LineList& lines, int* dropped) {
  std::string rest = numbers;
  for (int blocks = 0; blocks < kMaxRatingBlocks && !rest.empty(); ++blocks) {
    std::string number;
    SplitString(state.KeepDoubleSlash, rest, ",", number, rest);
    int64_t slot = 0;
    try {
      slot = std::stoll(number);
    } catch (const std::exception&) {
      throw RangeError("rating number '" + number + "' is not a number");
    }
    const KijkwijzerTp& rating = state.KijkwijzerLijst[slot];
    lines.push_back("  <rating system=\"Kijkwijzer\">");
    lines.push_back("    <value>" + GuideText(state, rating.Waarde, dropped) + "</value>");
    lines.push_back("    <icon src=\"" + XmlEscape(rating.Icoon, true, dropped) + "\"/>");
    lines.push_back("  </rating>");
  }
}

}  // namespace

void XmltvHeadLine(LineList& lines) { lines.push_back(kXmltvHeadLine); }

const char* XmlDeclaration(const Instellingen& settings) {
  return settings.Windows1252Files ? kXmlDeclarationWindows1252 : kXmlDeclarationUtf8;
}

std::string InFileEncoding(const Instellingen& settings, const std::string& line) {
  return settings.Windows1252Files ? line : Windows1252ToUtf8(line);
}

void XmltvHead(const KavrelState& state, LineList& lines) {
  bool highBytes = !state.Instellingen.UseStrictCharacters;
  for (int64_t k = 1; k <= state.AantalStations && !highBytes; ++k) {
    highBytes = HasHighByte(state.StationLijst[k].StationNaam) || HasHighByte(XmltvChannelId(state, k));
  }
  if (highBytes) lines.push_back(XmlDeclaration(state.Instellingen));
  XmltvHeadLine(lines);
}

bool IsXmlCharacter(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

std::string XmlCharactersOnly(const std::string& text, int* dropped) {
  std::string out;
  out.reserve(text.size());
  int count = 0;
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const size_t mark = WideMarkAt(text, i, &c);
    if (mark > 0) {
      if (IsXmlCharacter(c)) {
        out.append(text, i, mark);
      } else {
        ++count;
      }
      i += mark;
      continue;
    }
    // Every other byte is a Windows-1252 character; only the C0 controls can be no XML one.
    if (IsXmlCharacter(static_cast<unsigned char>(text[i]))) {
      out += text[i];
    } else {
      ++count;
    }
    ++i;
  }
  if (dropped != nullptr) *dropped += count;
  return out;
}

std::string XmlEscape(const std::string& text, bool attribute, int* dropped) {
  std::string out;
  out.reserve(text.size());
  for (const char c : XmlCharactersOnly(text, dropped)) {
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

void XmltvClosingLine(LineList& lines) { lines.push_back(kXmltvClosingLine); }

std::string XmltvChannelId(const KavrelState& state, int64_t k) {
  std::string id = state.StationLijst[k].StationID;
  if (state.Instellingen.UseXMLTVIds) id += state.DomainSuffix;
  return id;
}

void XmltvChannel(const KavrelState& state, int64_t k, LineList& lines) {
  lines.push_back(InFileEncoding(state.Instellingen, "<channel id=\"" + XmlEscape(XmltvChannelId(state, k), true) + "\">"));
  lines.push_back(
      InFileEncoding(state.Instellingen, "  <display-name>" + XmlEscape(state.StationLijst[k].StationNaam) + "</display-name>"));
  lines.push_back("</channel>");
}

int XmltvProgramme(KavrelState& state, int64_t s, LineList& lines) {
  const size_t first = lines.size();
  int dropped = 0;
  const auto text = [&](const std::string& t) { return GuideText(state, t, &dropped); };
  const auto attribute = [&](const std::string& t) { return XmlEscape(t, true, &dropped); };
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
  lines.push_back("  <title>" + text(r.Titel) + "</title>");

  if (!settings.FastMode && settings.DetailsWanted) {
    if (settings.Description && !r.Inhoud.empty()) {
      lines.push_back("  <desc>" + text(r.Inhoud) + "</desc>");
    }
    if (settings.Episode && !r.TitelAflevering.empty()) {
      const std::string& name = settings.SubtitleFieldName;
      lines.push_back("  <" + name + ">" + text(r.TitelAflevering) + "</" + name + ">");
    }
    if (settings.Category && !r.Genre.empty()) {
      lines.push_back("  <category>" + text(r.Genre) + "</category>");
    }
    if (settings.Episode && !r.AfleveringsNummer.empty()) {
      lines.push_back("  <episode-num system=\"onscreen\">" + text(r.AfleveringsNummer) + "</episode-num>");
    }
    if (settings.OnderTitel && !r.Ondertiteling.empty()) {
      lines.push_back("  <subtitles type=\"" + attribute(r.Ondertiteling) + "\" />");
    }
    if (settings.AspectRatio && !r.Beeldformaat.empty()) {
      lines.push_back("  <video>");
      lines.push_back("    <aspect>" + text(r.Beeldformaat) + "</aspect>");
      lines.push_back("  </video>");
    }
    if (settings.Credits &&
        (!r.Acteurs.empty() || !r.Presentatoren.empty() || !r.Schrijvers.empty())) {
      lines.push_back("  <credits>");
      AppendCredits(state, r.Acteurs, "actor", lines, &dropped);
      AppendCredits(state, r.Schrijvers, "writer", lines, &dropped);
      AppendCredits(state, r.Presentatoren, "presenter", lines, &dropped);
      lines.push_back("  </credits>");
    }
    if (settings.Kenmerken && !r.Bijzonderheden.empty()) {
      lines.push_back("  <kenmerken>" + text(r.Bijzonderheden) + "</kenmerken>");
    }
    if (settings.Website && !r.WebAdres.empty()) {
      lines.push_back("  <url>" + XmlEscape(r.WebAdres, false, &dropped) + "</url>");
    }
    if (settings.Kijkwijzer && !r.KijkwijzerNrs.empty()) {
      AppendRatings(state, r.KijkwijzerNrs, lines, &dropped);
    }
    if (r.Herhaling == "yes") {
      lines.push_back("  <previously-shown />");
    } else if (!r.Herhaling.empty()) {
      lines.push_back("  <previously-shown start=\"" + attribute(r.Herhaling) + "\" />");
    }
  }
  lines.push_back("</programme>");
  for (size_t i = first; i < lines.size(); ++i) lines[i] = InFileEncoding(settings, lines[i]);
  return dropped;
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

}  // namespace grabber
