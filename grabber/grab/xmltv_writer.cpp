/*
 * Turns programme records held as UTF-8 into the bytes of an XMLTV document. DayText and TotalText
 * both go through DocumentOf, which lets one ElementWriter append the channels and then the
 * programmes to a single string, and settles the declaration only once that string is complete.
 * Escaping and counting share NextCodePoint and IsXmlCharacter, so the number of lost characters
 * agrees with what the writer leaves out. The channel helpers at the end turn the run's state into
 * the id and name that a record carries.
 */
#include "grabber/grab/xmltv_writer.h"

#include "common/utf8.h"
#include "common/windows1252.h"
#include "grabber/grab/programma.h"
#include "grabber/parse/page_text.h"

namespace grabber {
namespace {

// The lines of a text whose every line ends with CR LF.
LineList LinesOf(const std::string& text) {
  // The loop stops as soon as `at` reaches the size, so the final CR LF adds no empty line; an
  // empty line inside the text is kept as "".
  LineList lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    // Without a further CR LF, end is npos and the count is huge; substr cuts it to the rest of
    // the text.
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

// The next code point of the text at `at`, advanced past it. The three bytes of a lone
// surrogate read as it; a byte that starts no UTF-8 sequence reads as U+FFFD.
char32_t NextCodePoint(const std::string& text, size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  char32_t c = 0;
  // The fallbacks below read from `at` again, so they count on a failed NextUtf8 leaving it where
  // it was.
  if (common::NextUtf8(text, at, c)) return c;
  const auto byte = [&text](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
  if (lead == 0xED && (byte(at + 1) & 0xE0) == 0xA0 && (byte(at + 2) & 0xC0) == 0x80) {
    // ED A0 80 gives 0xD000 | 0x20 << 6 | 0 = 0xD800, and ED BF BF gives 0xDFFF. Taking the three
    // bytes as one unit makes a surrogate count as one lost character.
    c = 0xD000 | static_cast<char32_t>((byte(at + 1) & 0x3F) << 6) | (byte(at + 2) & 0x3F);
    at += 3;
    return c;
  }
  // One byte is passed even when it is malformed, so the callers' loops always end.
  ++at;
  return 0xFFFD;
}

// Appends text (UTF-8) to out, escaped, in the file encoding: a character Windows-1252 lacks
// as its character reference, in either encoding; characters XML cannot hold dropped.
void AppendEscaped(std::string& out, const std::string& text, bool attribute, bool windows1252) {
  for (size_t i = 0; i < text.size();) {
    const char32_t c = NextCodePoint(text, i);
    // i has already moved past the character, so skipping it here cannot stall the loop.
    if (!IsXmlCharacter(c)) continue;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      default:
        if (c < 0x80) {
          out += static_cast<char>(c);
        } else if (const int byte = common::Windows1252Byte(c); byte < 0) {
          // The reference is decimal and pure ASCII: U+0151 becomes "&#337;", which reads the same
          // under either declaration.
          out += "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
        } else if (windows1252) {
          out += static_cast<char>(byte);
        } else {
          common::AppendUtf8(c, out);
        }
    }
  }
}

// Writes the elements of a day as lines in the file encoding, each ending with CR LF, into one
// string.
class ElementWriter {
 public:
  ElementWriter(std::string& out, bool windows1252) : out_(out), windows1252_(windows1252) {}

  // The line goes out unescaped, so a caller passes markup only; values go through Open, Text or
  // Element.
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
    out_ += StampText(p.start);
    out_ += "\" stop=\"";
    out_ += StampText(p.stop);
    Open("\" channel=\"", p.channel, "\">");
    // Text writes the title even when it is empty, whereas Element leaves out an element without
    // text.
    Text("  <title>", p.title, "</title>");
    const GuideDetails& d = p.Details();
    Element("desc", d.desc);
    // The element name comes from the record and is written as it stands, so it must already be a
    // valid XML name.
    Element(d.subtitleElement, d.subtitle);
    Element("category", d.category);
    if (!d.episodeNumber.empty()) Text("  <episode-num system=\"onscreen\">", d.episodeNumber, "</episode-num>");
    if (!d.subtitles.empty()) Open("  <subtitles type=\"", d.subtitles, "\" />");
    if (!d.aspect.empty()) {
      Line("  <video>");
      Text("    <aspect>", d.aspect, "</aspect>");
      Line("  </video>");
    }
    // The flag decides, not the lists: with credits set and no names, an empty credits element is
    // written.
    if (d.credits) {
      Line("  <credits>");
      Names("actor", d.actors);
      Names("writer", d.writers);
      Names("presenter", d.presenters);
      Line("  </credits>");
    }
    Element("kenmerken", d.kenmerken);
    Element("url", d.url);
    for (const GuideRating& rating : d.ratings) {
      Line("  <rating system=\"Kijkwijzer\">");
      Text("    <value>", rating.value, "</value>");
      Open("    <icon src=\"", rating.icon, "\"/>");
      Line("  </rating>");
    }
    // "yes" means a repeat without a known date; another non-empty value is written as the start
    // of the earlier showing.
    if (d.previouslyShown == "yes") {
      Line("  <previously-shown />");
    } else if (!d.previouslyShown.empty()) {
      Open("  <previously-shown start=\"", d.previouslyShown, "\" />");
    }
    Line("</programme>");
  }

 private:
  // A line of head, the text escaped as an attribute value, and tail.
  void Open(const char* head, const std::string& value, const char* tail) {
    out_ += head;
    AppendEscaped(out_, value, true, windows1252_);
    Line(tail);
  }
  // A line of head, the text escaped, and tail.
  void Text(const char* head, const std::string& text, const char* tail) {
    out_ += head;
    AppendEscaped(out_, text, false, windows1252_);
    Line(tail);
  }
  // <name>text</name> after indent, when there is a text.
  void Element(const std::string& name, const std::string& text, const char* indent = "  ") {
    if (text.empty()) return;
    out_ += indent;
    out_ += '<';
    out_ += name;
    out_ += '>';
    AppendEscaped(out_, text, false, windows1252_);
    out_ += "</";
    out_ += name;
    Line(">");
  }
  void Names(const std::string& element, const std::vector<std::string>& names) {
    for (const std::string& name : names) Element(element, name, "    ");
  }

  // Held by reference: the string must outlive the writer, and the caller may read it between
  // calls.
  std::string& out_;
  const bool windows1252_;
};

// Whether a document of these channels needs its declaration: it can hold bytes above 127.
bool NeedsDeclaration(const Instellingen& settings, const std::vector<GuideChannel>& channels) {
  bool highBytes = !settings.UseStrictCharacters;
  for (size_t k = 0; k < channels.size() && !highBytes; ++k) {
    // The UTF-8 text is tested before escaping, so a name whose only special letter ends up as an
    // ASCII reference still brings a declaration.
    highBytes = HasHighByte(channels[k].name) || HasHighByte(channels[k].id);
  }
  return highBytes;
}

}  // namespace

const char* XmlDeclaration(const Instellingen& settings) {
  return settings.Windows1252Files ? kXmlDeclarationWindows1252 : kXmlDeclarationUtf8;
}

bool IsXmlCharacter(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  // Only the last two code points of the first plane are excluded; U+1FFFE, for example, passes.
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

std::string XmlCharactersOnly(const std::string& text, int* dropped) {
  std::string out;
  out.reserve(text.size());
  int count = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t from = i;
    if (IsXmlCharacter(NextCodePoint(text, i))) {
      // The original bytes are copied, not a re-encoded code point. A byte that starts no sequence
      // counts as U+FFFD, which XML allows, so it stays as it was and is not counted.
      out.append(text, from, i - from);
    } else {
      ++count;
    }
  }
  // Added rather than assigned, so one counter can run over many texts, as XmlCharactersLost does.
  if (dropped != nullptr) *dropped += count;
  return out;
}

std::string XmlEscape(const std::string& text, bool attribute, bool windows1252, int* dropped) {
  // The result of this pass is thrown away; it only counts, and is skipped when nobody asks for
  // the number.
  if (dropped != nullptr) XmlCharactersOnly(text, dropped);
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text, attribute, windows1252);
  return out;
}

namespace {

// The document of the channels and the programmes of the days, in their order.
std::string DocumentOf(const Instellingen& settings, const std::vector<GuideChannel>& channels,
                       const std::vector<const GuideDay*>& days) {
  size_t programmes = 0;
  for (const GuideDay* day : days) programmes += day->programmes.size();
  std::string text;
  // A rough estimate that saves reallocations; longer texts simply make the string grow.
  text.reserve(64 + 80 * channels.size() + 120 * programmes);
  ElementWriter writer(text, settings.Windows1252Files);
  writer.Line(kXmltvHeadLine);
  for (const GuideChannel& channel : channels) writer.Channel(channel);
  for (const GuideDay* day : days) {
    for (const GuideProgramme& programme : day->programmes) writer.Programme(programme);
  }
  writer.Line(kXmltvClosingLine);
  // Bytes above 127 are never left to a reader's guess: the declaration names their encoding.
  if (!NeedsDeclaration(settings, channels) && !HasHighByte(text)) return text;
  // Put in front afterwards, because a high byte in a programme text is only known once everything
  // is written.
  std::string declared = XmlDeclaration(settings);
  declared += "\r\n";
  return declared + text;
}

}  // namespace

std::string DayText(const Instellingen& settings, const GuideDay& day) {
  return DocumentOf(settings, day.channels, {&day});
}

std::string TotalText(const Instellingen& settings, const std::vector<GuideDay>& days) {
  // Without days there is no channel list to take, and front() on an empty vector is undefined.
  if (days.empty()) return DocumentOf(settings, {}, {});
  std::vector<const GuideDay*> all;
  for (const GuideDay& day : days) all.push_back(&day);
  return DocumentOf(settings, days.front().channels, all);
}

// The lines are file-encoded bytes without their CR LF. A text that itself holds CR LF is split
// there too, since XML allows both characters.
LineList DayLines(const Instellingen& settings, const GuideDay& day) { return LinesOf(DayText(settings, day)); }

int XmlCharactersLost(const GuideProgramme& p) {
  int dropped = 0;
  const GuideDetails& d = p.Details();
  // These must be the texts that Programme writes: a field added there has to be added here, or
  // its losses go unreported.
  for (const std::string* text : {&p.title, &d.desc, &d.subtitle, &d.category, &d.episodeNumber, &d.subtitles,
                                  &d.aspect, &d.kenmerken, &d.url, &d.previouslyShown}) {
    XmlCharactersOnly(*text, &dropped);
  }
  for (const auto* names : {&d.actors, &d.writers, &d.presenters}) {
    for (const std::string& name : *names) XmlCharactersOnly(name, &dropped);
  }
  for (const GuideRating& rating : d.ratings) {
    XmlCharactersOnly(rating.value, &dropped);
    XmlCharactersOnly(rating.icon, &dropped);
  }
  return dropped;
}

GuideChannel ChannelOf(const KavrelState& state, int64_t k) {
  // The run's state holds program text, while the writer decodes UTF-8, so both fields are
  // converted here. k is not checked against the list.
  return GuideChannel{ProgramTextToUtf8(XmltvChannelId(state, k)), ProgramTextToUtf8(state.StationLijst[k].StationNaam)};
}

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
