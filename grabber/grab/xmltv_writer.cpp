#include "grabber/grab/xmltv_writer.h"

#include "grabber/grab/programma.h"
#include "grabber/parse/page_text.h"

namespace grabber {
namespace {

// The lines of a text whose every line ends with CR LF.
LineList LinesOf(const std::string& text) {
  LineList lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

bool HasHighByte(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 127) return true;
  }
  return false;
}

// Appends text to out, escaped (XmlEscape), in one pass.
void AppendEscaped(std::string& out, const std::string& text, bool attribute) {
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == kWideMark) {
      char32_t code = 0;
      const size_t mark = WideMarkAt(text, i, &code);
      if (mark > 0) {
        // A letter Windows-1252 lacks is written as its character reference.
        if (IsXmlCharacter(code)) out += "&#" + std::to_string(static_cast<uint32_t>(code)) + ";";
        i += mark;
        continue;
      }
    }
    ++i;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      default:
        // Every other byte is a Windows-1252 character; only the C0 controls can be no XML one.
        if (IsXmlCharacter(static_cast<unsigned char>(c))) out += c;
    }
  }
}

// Writes the elements of a day as lines of program text, each ending with CR LF, into one
// string; the document is encoded once after.
class ElementWriter {
 public:
  explicit ElementWriter(std::string& out) : out_(out) {}

  void Line(const char* line) {
    out_ += line;
    out_ += "\r\n";
  }

  void Channel(const GuideChannel& channel) {
    Open("<channel id=\"", channel.id, "\">");
    Text("  <display-name>", channel.name, "</display-name>");
    Line("</channel>");
  }

  void Programme(const GuideProgramme& p) {
    out_ += "<programme start=\"";
    AppendEscaped(out_, p.start + p.startZone, true);
    out_ += "\" stop=\"";
    AppendEscaped(out_, p.stop + p.stopZone, true);
    Open("\" channel=\"", p.channel, "\">");
    Text("  <title>", p.title, "</title>");
    Element("desc", p.desc);
    Element(p.subtitleElement, p.subtitle);
    Element("category", p.category);
    if (!p.episodeNumber.empty()) Text("  <episode-num system=\"onscreen\">", p.episodeNumber, "</episode-num>");
    if (!p.subtitles.empty()) Open("  <subtitles type=\"", p.subtitles, "\" />");
    if (!p.aspect.empty()) {
      Line("  <video>");
      Text("    <aspect>", p.aspect, "</aspect>");
      Line("  </video>");
    }
    if (p.credits) {
      Line("  <credits>");
      Names("actor", p.actors);
      Names("writer", p.writers);
      Names("presenter", p.presenters);
      Line("  </credits>");
    }
    Element("kenmerken", p.kenmerken);
    Element("url", p.url);
    for (const GuideRating& rating : p.ratings) {
      Line("  <rating system=\"Kijkwijzer\">");
      Text("    <value>", rating.value, "</value>");
      Open("    <icon src=\"", rating.icon, "\"/>");
      Line("  </rating>");
    }
    if (p.previouslyShown == "yes") {
      Line("  <previously-shown />");
    } else if (!p.previouslyShown.empty()) {
      Open("  <previously-shown start=\"", p.previouslyShown, "\" />");
    }
    Line("</programme>");
  }

 private:
  // A line of head, the text escaped as an attribute value, and tail.
  void Open(const char* head, const std::string& value, const char* tail) {
    out_ += head;
    AppendEscaped(out_, value, true);
    Line(tail);
  }
  // A line of head, the text escaped, and tail.
  void Text(const char* head, const std::string& text, const char* tail) {
    out_ += head;
    AppendEscaped(out_, text, false);
    Line(tail);
  }
  // <name>text</name> after indent, when there is a text.
  void Element(const std::string& name, const std::string& text, const char* indent = "  ") {
    if (text.empty()) return;
    out_ += indent;
    out_ += '<';
    out_ += name;
    out_ += '>';
    AppendEscaped(out_, text, false);
    out_ += "</";
    out_ += name;
    Line(">");
  }
  void Names(const std::string& element, const std::vector<std::string>& names) {
    for (const std::string& name : names) Element(element, name, "    ");
  }

  std::string& out_;
};

// Whether a document of these channels needs its declaration: it can hold bytes above 127.
bool NeedsDeclaration(const Instellingen& settings, const std::vector<GuideChannel>& channels) {
  bool highBytes = !settings.UseStrictCharacters;
  for (size_t k = 0; k < channels.size() && !highBytes; ++k) {
    highBytes = HasHighByte(channels[k].name) || HasHighByte(channels[k].id);
  }
  return highBytes;
}

}  // namespace

void XmltvHeadLine(LineList& lines) { lines.push_back(kXmltvHeadLine); }

const char* XmlDeclaration(const Instellingen& settings) {
  return settings.Windows1252Files ? kXmlDeclarationWindows1252 : kXmlDeclarationUtf8;
}

std::string InFileEncoding(const Instellingen& settings, const std::string& line) {
  return settings.Windows1252Files ? line : Windows1252ToUtf8(line);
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
  if (dropped != nullptr) XmlCharactersOnly(text, dropped);
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text, attribute);
  return out;
}

std::string DayText(const Instellingen& settings, const GuideDay& day) {
  std::string text;
  text.reserve(64 + 80 * day.channels.size() + 120 * day.programmes.size());
  ElementWriter writer(text);
  writer.Line(kXmltvHeadLine);
  for (const GuideChannel& channel : day.channels) writer.Channel(channel);
  for (const GuideProgramme& programme : day.programmes) writer.Programme(programme);
  writer.Line(kXmltvClosingLine);
  text = InFileEncoding(settings, text);
  // Bytes above 127 are never left to a reader's guess: the declaration names their encoding.
  if (!NeedsDeclaration(settings, day.channels) && !HasHighByte(text)) return text;
  std::string declared = XmlDeclaration(settings);
  declared += "\r\n";
  return declared + text;
}

LineList DayLines(const Instellingen& settings, const GuideDay& day) { return LinesOf(DayText(settings, day)); }

int XmlCharactersLost(const GuideProgramme& p) {
  int dropped = 0;
  for (const std::string* text : {&p.title, &p.desc, &p.subtitle, &p.category, &p.episodeNumber, &p.subtitles,
                                  &p.aspect, &p.kenmerken, &p.url, &p.previouslyShown}) {
    XmlCharactersOnly(*text, &dropped);
  }
  for (const auto* names : {&p.actors, &p.writers, &p.presenters}) {
    for (const std::string& name : *names) XmlCharactersOnly(name, &dropped);
  }
  for (const GuideRating& rating : p.ratings) {
    XmlCharactersOnly(rating.value, &dropped);
    XmlCharactersOnly(rating.icon, &dropped);
  }
  return dropped;
}

GuideChannel ChannelOf(const KavrelState& state, int64_t k) {
  return GuideChannel{XmltvChannelId(state, k), state.StationLijst[k].StationNaam};
}

void XmltvHead(const KavrelState& state, LineList& lines) {
  std::vector<GuideChannel> channels;
  for (int64_t k = 1; k <= state.AantalStations; ++k) channels.push_back(ChannelOf(state, k));
  if (NeedsDeclaration(state.Instellingen, channels)) lines.push_back(XmlDeclaration(state.Instellingen));
  XmltvHeadLine(lines);
}

void XmltvChannel(const KavrelState& state, int64_t k, LineList& lines) {
  std::string text;
  ElementWriter(text).Channel(ChannelOf(state, k));
  for (std::string& line : LinesOf(InFileEncoding(state.Instellingen, text))) lines.push_back(std::move(line));
}

int XmltvProgramme(KavrelState& state, int64_t s, LineList& lines) {
  // A copy: cutting credits refills CreditLijst, never the record, but the record must not
  // be read through a reference while the state changes under it.
  const Programma_dataTp record = state.Programma_data[s];
  const GuideProgramme programme = GuideProgrammeOf(state, record);
  std::string text;
  ElementWriter(text).Programme(programme);
  for (std::string& line : LinesOf(InFileEncoding(state.Instellingen, text))) lines.push_back(std::move(line));
  return XmlCharactersLost(programme);
}

void XmltvClosingLine(LineList& lines) { lines.push_back(kXmltvClosingLine); }

std::string XmltvChannelId(const KavrelState& state, int64_t k) {
  std::string id = state.StationLijst[k].StationID;
  if (state.Instellingen.UseXMLTVIds) id += state.DomainSuffix;
  return id;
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
