/*
 * Reads a day document back into records, line by line, and converts guide times to stamps and
 * back. ReadGuideDay checks the declaration, the head line and the ending, brings the lines to
 * UTF-8 and hands them to DayReader, which moves one position forward through channels, programmes
 * and the closing line. The helpers match whole lines with exact indents, and a line that does not
 * fit makes the whole read give nothing. Character references are decoded after the conversion to
 * UTF-8, so both yield the same encoding. A programme's details sit behind a pointer that is
 * filled on first writable access.
 */
#include "grabber/grab/guide_day.h"

#include <cstdio>
#include <cstring>

#include "common/utf8.h"
#include "grabber/grab/xmltv_writer.h"
#include "grabber/parse/page_text.h"
#include "grabber/parse/string_rules.h"

namespace grabber {
namespace {

bool StartsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// The size test comes first because the subtraction would wrap for a line shorter than the suffix.
bool EndsWith(const std::string& line, const std::string& suffix) {
  return line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Escaped XML text as decoded UTF-8 text: the five named references and numeric ones (a code
// point that is no character, such as a lone surrogate, kept for the writer to drop); an "&"
// that starts no reference stays.
std::string XmlTextDecoded(const std::string& raw) {
  if (raw.find('&') == std::string::npos) return raw;
  static const struct { const char* name; char c; } kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    // A character other than "&" gets no semicolon and so falls into the plain copy below.
    const size_t semicolon = raw[i] == '&' ? raw.find(';', i) : std::string::npos;
    // A reference may have at most 9 characters between "&" and ";". The longest useful one,
    // "#x10FFFF", has 8, and the limit keeps the digits few enough for stoul not to overflow.
    if (semicolon == std::string::npos || semicolon - i > 10) {
      out += raw[i++];
      continue;
    }
    const std::string name = raw.substr(i + 1, semicolon - i - 1);
    bool known = false;
    for (const auto& named : kNamed) {
      if (name == named.name) {
        out += named.c;
        known = true;
      }
    }
    // At least one character must follow "#x". For "&#x;" hex stays false, the digits become "x",
    // the decimal check refuses them and the text is left as it stands.
    const bool hex = name.size() > 2 && name[0] == '#' && name[1] == 'x';
    const std::string digits = name.size() > 1 && name[0] == '#' ? name.substr(hex ? 2 : 1) : std::string();
    if (!known && !digits.empty() &&
        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos) {
      const unsigned long c = std::stoul(digits, nullptr, hex ? 16 : 10);
      // Values past the last Unicode code point are not converted: "&#1114112;" (0x110000) stays
      // as written.
      if (c <= 0x10FFFF) {
        common::AppendUtf8(static_cast<char32_t>(c), out);
        known = true;
      }
    }
    if (!known) {
      // Copies just the "&" and goes on with the next character, so a reference right behind it is
      // still found: "&&amp;" becomes "&&".
      out += raw[i++];
      continue;
    }
    // Continues behind the reference, so decoded text is not decoded twice: "&amp;lt;" gives
    // "&lt;" and not "<".
    i = semicolon + 1;
  }
  return out;
}

// The text of the one-line element <name>text</name> after indent, decoded; false when the
// line is no such element. An empty name takes any element name and gives it in *name.
bool ElementText(const std::string& line, const std::string& indent, std::string& name, std::string& text) {
  // name and text are written just before returning true, so a caller can try one line against
  // several fields in turn without spoiling them.
  if (!StartsWith(line, (indent + "<").c_str())) return false;
  const size_t open = indent.size() + 1;
  const size_t close = line.find('>', open);
  if (close == std::string::npos) return false;
  const std::string found = line.substr(open, close - open);
  // A blank, slash or quote in the tag means attributes, a closing tag or a self-closing one.
  // Those forms are matched elsewhere as whole lines.
  if (found.empty() || found.find_first_of(" /\"") != std::string::npos) return false;
  if (!name.empty() && found != name) return false;
  const std::string end = "</" + found + ">";
  if (!EndsWith(line, end) || line.size() < close + 1 + end.size()) return false;
  name = found;
  text = XmlTextDecoded(line.substr(close + 1, line.size() - close - 1 - end.size()));
  return true;
}

bool ElementText(const std::string& line, const std::string& indent, const char* name, std::string& text) {
  // The general form writes the name it found, so it gets a local copy to write to.
  std::string wanted = name;
  return ElementText(line, indent, wanted, text);
}

// The text between head and tail of a line that is head TEXT tail, decoded.
bool EnclosedText(const std::string& line, const std::string& head, const std::string& tail, std::string& text) {
  // The length test keeps head and tail from sharing a character. In the line <subtitles type=" />
  // the single quote would otherwise end the head and begin the tail at once.
  if (!StartsWith(line, head.c_str()) || !EndsWith(line, tail) || line.size() < head.size() + tail.size()) return false;
  text = XmlTextDecoded(line.substr(head.size(), line.size() - head.size() - tail.size()));
  return true;
}

// The value of the only attribute of a line that is head"VALUE"tail, decoded.
bool AttributeLine(const std::string& line, const std::string& head, const std::string& tail, std::string& value) {
  if (!StartsWith(line, head.c_str()) || !EndsWith(line, tail) || line.size() < head.size() + tail.size()) return false;
  // The value ends at the first quote: an escaped attribute holds none.
  if (line.find('"', head.size()) != line.size() - tail.size()) return false;
  return EnclosedText(line, head, tail, value);
}


// Reads the lines of a day document from line `at` on.
class DayReader {
 public:
  // Keeps a reference to the lines, so they must outlive the reader.
  DayReader(const LineList& lines, size_t at) : lines_(lines), at_(at) {}

  // The order is fixed: a channel after the first programme ends the second loop early and fails
  // the last check. On false the day may already hold some records, so the caller has to drop it.
  bool Read(GuideDay& day) {
    while (More() && StartsWith(Line(), "<channel")) {
      if (!ReadChannel(day)) return false;
    }
    while (More() && StartsWith(Line(), "<programme")) {
      if (!ReadProgramme(day)) return false;
    }
    // The closing line last, and nothing between the elements.
    return at_ + 1 == lines_.size() && lines_[at_] == kXmltvClosingLine;
  }

 private:
  // False on the last line, which keeps the closing line from being consumed as part of an element
  // and keeps Line and Next within the list.
  bool More() const { return at_ + 1 < lines_.size(); }
  const std::string& Line() const { return lines_[at_]; }
  // The reference stays valid after the step, since the reader does not change the lines.
  const std::string& Next() { return lines_[at_++]; }

  bool ReadChannel(GuideDay& day) {
    GuideChannel channel;
    if (!AttributeLine(Next(), "<channel id=\"", "\">", channel.id) || !More()) return false;
    if (!ElementText(Next(), "  ", "display-name", channel.name) || !More()) return false;
    if (Next() != "</channel>") return false;
    day.channels.push_back(std::move(channel));
    return true;
  }

  // Cuts the head line at its markers, each of which includes the quote that closes the value
  // before it. The lines up to the closing tag are then left to ReadPart.
  bool ReadProgramme(GuideDay& day) {
    GuideProgramme p;
    const std::string& head = Next();
    const std::string start = " start=\"", stop = "\" stop=\"", channel = "\" channel=\"";
    const size_t stopAt = head.find(stop), channelAt = head.find(channel);
    if (!StartsWith(head, "<programme start=\"") || stopAt == std::string::npos || channelAt == std::string::npos ||
        channelAt < stopAt || !EndsWith(head, "\">")) {
      return false;
    }
    // This is 18, the length of the opening up to and including the first quote.
    const size_t startFrom = std::strlen("<programme") + start.size();
    const std::string startValue = head.substr(startFrom, stopAt - startFrom);
    const std::string stopValue = head.substr(stopAt + stop.size(), channelAt - stopAt - stop.size());
    const std::string channelValue = head.substr(channelAt + channel.size(), head.size() - 2 - channelAt - channel.size());
    // A quote left inside one of the values means a further attribute or a wrong order.
    if ((startValue + stopValue + channelValue).find('"') != std::string::npos) return false;
    // A stamp without a real date refuses the day, but an unknown offset text does not: it reads
    // as no offset.
    const std::optional<GuideTime> startTime = GuideTimeOf(startValue), stopTime = GuideTimeOf(stopValue);
    if (!startTime || !stopTime) return false;
    p.start = *startTime;
    p.stop = *stopTime;
    p.channel = XmlTextDecoded(channelValue);
    while (More() && Line() != "</programme>") {
      if (!ReadPart(p)) return false;
    }
    // The loop also ends when the lines run out, and then the programme was never closed.
    if (!More()) return false;
    ++at_;
    day.programmes.push_back(std::move(p));
    return true;
  }

  // One part of a programme element: a line, or the lines of a video, credits or rating.
  bool ReadPart(GuideProgramme& programme) {
    const std::string& line = Next();
    // Tried before Details() is called, because that call creates the details. A programme with
    // nothing but a title stays without them.
    if (ElementText(line, "  ", "title", programme.title)) return true;
    GuideDetails& p = programme.Details();
    std::string text;
    if (ElementText(line, "  ", "desc", p.desc) ||
        ElementText(line, "  ", "category", p.category) || ElementText(line, "  ", "kenmerken", p.kenmerken) ||
        ElementText(line, "  ", "url", p.url)) {
      return true;
    }
    if (EnclosedText(line, "  <episode-num system=\"onscreen\">", "</episode-num>", p.episodeNumber)) return true;
    if (AttributeLine(line, "  <subtitles type=\"", "\" />", p.subtitles)) return true;
    if (line == "  <previously-shown />") {
      p.previouslyShown = "yes";
      return true;
    }
    if (AttributeLine(line, "  <previously-shown start=\"", "\" />", p.previouslyShown)) return true;
    if (line == "  <video>") return ReadVideo(p);
    if (line == "  <credits>") return ReadCredits(p);
    if (line == "  <rating system=\"Kijkwijzer\">") return ReadRating(p);
    // Any other one-line element holds the episode title, under the name the settings gave.
    std::string name;
    // This match takes any name, so it has to come after all the named elements. A second unknown
    // element finds subtitleElement filled and refuses the day.
    if (!ElementText(line, "  ", name, text) || !p.subtitleElement.empty()) return false;
    p.subtitleElement = name;
    p.subtitle = text;
    return true;
  }

  bool ReadVideo(GuideDetails& p) {
    return More() && ElementText(Next(), "    ", "aspect", p.aspect) && More() && Next() == "  </video>";
  }

  bool ReadCredits(GuideDetails& p) {
    // Set before the names are read, so an empty credits element survives being read and written
    // again.
    p.credits = true;
    while (More() && Line() != "  </credits>") {
      std::string name, text;
      if (!ElementText(Next(), "    ", name, text)) return false;
      if (name == "actor") {
        p.actors.push_back(text);
      } else if (name == "writer") {
        p.writers.push_back(text);
      } else if (name == "presenter") {
        p.presenters.push_back(text);
      } else {
        // An unknown role refuses the day. Skipping it would lose the line when the day is written
        // again.
        return false;
      }
    }
    if (!More()) return false;
    ++at_;
    return true;
  }

  bool ReadRating(GuideDetails& p) {
    GuideRating rating;
    if (!More() || !ElementText(Next(), "    ", "value", rating.value)) return false;
    // The icon's tail has no blank before the slash, unlike the subtitles and previously-shown
    // lines. It must match the writer's form to the character.
    if (!More() || !AttributeLine(Next(), "    <icon src=\"", "\"/>", rating.icon)) return false;
    if (!More() || Next() != "  </rating>") return false;
    p.ratings.push_back(std::move(rating));
    return true;
  }

  const LineList& lines_;
  size_t at_;
};

}  // namespace

// Copies the details themselves, so two programmes never share them. The copy constructor runs
// through here too, so a new field has to be added here and in operator==.
GuideProgramme& GuideProgramme::operator=(const GuideProgramme& other) {
  if (this == &other) return *this;
  channel = other.channel;
  start = other.start;
  stop = other.stop;
  title = other.title;
  details_ = other.details_ ? std::make_unique<GuideDetails>(*other.details_) : nullptr;
  return *this;
}

const GuideDetails& GuideProgramme::Details() const {
  // One shared empty object, so reading a programme without details allocates nothing.
  static const GuideDetails kNone;
  return details_ ? *details_ : kNone;
}

// Calling this on a non-const programme creates the details even if the caller just reads them.
GuideDetails& GuideProgramme::Details() {
  if (!details_) details_ = std::make_unique<GuideDetails>();
  return *details_;
}

// Compares through the const Details, so a programme without details equals one whose details are
// all empty.
bool GuideProgramme::operator==(const GuideProgramme& other) const {
  return channel == other.channel && start == other.start && stop == other.stop && title == other.title &&
         Details() == other.Details();
}

std::string StampText(const GuideTime& time) {
  const common::LocalDateTime& t = time.local;
  char text[32];
  // The remainders hold each number to its width, so a normal date gives exactly 14 digits.
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year % 10000, t.month % 100, t.day % 100,
                t.hour % 100, t.minute % 100, t.second % 100);
  std::string stamp = text;
  if (time.offsetMinutes) {
    // Splits the absolute value, so the sign appears once: -330 gives 330, then 5 and 30, written
    // " -0530". An offset of 0 is written " +0000" and differs from having none.
    const int minutes = *time.offsetMinutes < 0 ? -*time.offsetMinutes : *time.offsetMinutes;
    std::snprintf(text, sizeof text, " %c%02d%02d", *time.offsetMinutes < 0 ? '-' : '+', minutes / 60 % 100,
                  minutes % 60);
    stamp += text;
  }
  return stamp;
}

std::optional<common::LocalDateTime> LocalOfStamp(const std::string& stamp) {
  constexpr size_t kStampLength = 14;
  // The digit check comes first so that stoi cannot fail. "20260229120000" passes it but is
  // refused by IsValid, as 2026 has no 29 February.
  if (stamp.size() != kStampLength || stamp.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const auto number = [&stamp](size_t at, size_t length) { return std::stoi(stamp.substr(at, length)); };
  const common::LocalDateTime t{number(0, 4), number(4, 2), number(6, 2), number(8, 2), number(10, 2), number(12, 2), 0};
  if (!common::IsValid(t)) return std::nullopt;
  return t;
}

std::optional<int> OffsetOfText(const std::string& text) {
  constexpr int kMaxHours = 14;
  if (text.size() != 6 || text[0] != ' ' || (text[1] != '+' && text[1] != '-') ||
      text.find_first_not_of("0123456789", 2) != std::string::npos) {
    return std::nullopt;
  }
  const int hours = std::stoi(text.substr(2, 2)), minutes = std::stoi(text.substr(4, 2));
  if (hours > kMaxHours || minutes > 59) return std::nullopt;
  // " -0530" gives -(5 * 60 + 30) = -330.
  return (text[1] == '-' ? -1 : 1) * (hours * 60 + minutes);
}

std::optional<GuideTime> GuideTimeOf(const std::string& text) {
  if (text.size() > 14 && text[14] != ' ') return std::nullopt;
  const std::optional<common::LocalDateTime> local = LocalOfStamp(text.substr(0, 14));
  // Must precede substr(14), which throws for a text shorter than 14 characters.
  if (!local) return std::nullopt;
  return GuideTime{*local, OffsetOfText(text.substr(14))};
}

std::string JoinLines(const LineList& lines) {
  size_t size = 0;
  // The 2 is for CR LF, so the text is allocated once at its full size.
  for (const std::string& line : lines) size += line.size() + 2;
  std::string content;
  content.reserve(size);
  for (const std::string& line : lines) {
    content += line;
    content += "\r\n";
  }
  return content;
}

std::optional<GuideDay> ReadGuideDay(const std::string& document, const common::LocalDateTime& date) {
  LineList lines = LinesOfText(document);
  // Index of the <tv line: 0 without a declaration, 1 with one. The size check below then leaves
  // at least one line behind it for the reader to start on.
  size_t head = 0;
  bool utf8 = false;
  if (!lines.empty() && StartsWith(lines.front(), "<?xml")) {
    utf8 = lines.front() == kXmlDeclarationUtf8;
    if (!utf8 && lines.front() != kXmlDeclarationWindows1252) return std::nullopt;
    head = 1;
  }
  // A file cut short lacks its closing line, or ends inside a line.
  if (lines.size() < head + 2 || !StartsWith(lines[head], "<tv") || !EndsWith(lines[head], ">") ||
      !EndsWith(document, "\r\n")) {
    return std::nullopt;
  }
  // The texts of a day are UTF-8: a Windows-1252 file's letters are taken into it.
  if (!utf8) {
    // Done before any parsing, since a decoded reference adds UTF-8 bytes to the text.
    for (std::string& line : lines) line = Windows1252ToUtf8(line);
  }
  GuideDay day;
  // The date comes from the caller; the document is not searched for it.
  day.date = date;
  if (!DayReader(lines, head + 1).Read(day)) return std::nullopt;
  return day;
}

}  // namespace grabber
