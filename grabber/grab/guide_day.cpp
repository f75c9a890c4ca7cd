#include "grabber/grab/guide_day.h"

#include <cstring>

#include "grabber/grab/xmltv_writer.h"
#include "grabber/parse/page_text.h"
#include "grabber/parse/string_rules.h"
#include "grabber/parse/text_cleaning.h"

namespace grabber {
namespace {

bool StartsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& line, const std::string& suffix) {
  return line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The text of the one-line element <name>text</name> after indent, decoded; false when the
// line is no such element. An empty name takes any element name and gives it in *name.
bool ElementText(const std::string& line, const std::string& indent, std::string& name, std::string& text) {
  if (!StartsWith(line, (indent + "<").c_str())) return false;
  const size_t open = indent.size() + 1;
  const size_t close = line.find('>', open);
  if (close == std::string::npos) return false;
  const std::string found = line.substr(open, close - open);
  if (found.empty() || found.find_first_of(" /\"") != std::string::npos) return false;
  if (!name.empty() && found != name) return false;
  const std::string end = "</" + found + ">";
  if (!EndsWith(line, end) || line.size() < close + 1 + end.size()) return false;
  name = found;
  text = DecodeCharacterReferences(line.substr(close + 1, line.size() - close - 1 - end.size()));
  return true;
}

bool ElementText(const std::string& line, const std::string& indent, const char* name, std::string& text) {
  std::string wanted = name;
  return ElementText(line, indent, wanted, text);
}

// The text between head and tail of a line that is head TEXT tail, decoded.
bool EnclosedText(const std::string& line, const std::string& head, const std::string& tail, std::string& text) {
  if (!StartsWith(line, head.c_str()) || !EndsWith(line, tail) || line.size() < head.size() + tail.size()) return false;
  text = DecodeCharacterReferences(line.substr(head.size(), line.size() - head.size() - tail.size()));
  return true;
}

// The value of the only attribute of a line that is head"VALUE"tail, decoded.
bool AttributeLine(const std::string& line, const std::string& head, const std::string& tail, std::string& value) {
  if (!StartsWith(line, head.c_str()) || !EndsWith(line, tail) || line.size() < head.size() + tail.size()) return false;
  // The value ends at the first quote: an escaped attribute holds none.
  if (line.find('"', head.size()) != line.size() - tail.size()) return false;
  return EnclosedText(line, head, tail, value);
}

// A UTF-8 line as program text: letters Windows-1252 lacks as character references, which
// decoding a text turns into wide marks.
std::string Utf8ToProgramText(const std::string& line) { return PageToProgramText(line, "text/xml; charset=utf-8"); }

// A stamp attribute: the 14-digit local time and what follows it (the offset); a value of
// another form is kept whole as the time.
void SplitStamp(const std::string& value, std::string& stamp, std::string& zone) {
  constexpr size_t kStampLength = 14;
  bool digits = value.size() >= kStampLength && (value.size() == kStampLength || value[kStampLength] == ' ');
  for (size_t i = 0; digits && i < kStampLength; ++i) digits = value[i] >= '0' && value[i] <= '9';
  stamp = digits ? value.substr(0, kStampLength) : value;
  zone = digits ? value.substr(kStampLength) : std::string();
}

// Reads the lines of a day document from line `at` on.
class DayReader {
 public:
  DayReader(const LineList& lines, size_t at) : lines_(lines), at_(at) {}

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
  bool More() const { return at_ + 1 < lines_.size(); }
  const std::string& Line() const { return lines_[at_]; }
  const std::string& Next() { return lines_[at_++]; }

  bool ReadChannel(GuideDay& day) {
    GuideChannel channel;
    if (!AttributeLine(Next(), "<channel id=\"", "\">", channel.id) || !More()) return false;
    if (!ElementText(Next(), "  ", "display-name", channel.name) || !More()) return false;
    if (Next() != "</channel>") return false;
    day.channels.push_back(std::move(channel));
    return true;
  }

  bool ReadProgramme(GuideDay& day) {
    GuideProgramme p;
    const std::string& head = Next();
    const std::string start = " start=\"", stop = "\" stop=\"", channel = "\" channel=\"";
    const size_t stopAt = head.find(stop), channelAt = head.find(channel);
    if (!StartsWith(head, "<programme start=\"") || stopAt == std::string::npos || channelAt == std::string::npos ||
        channelAt < stopAt || !EndsWith(head, "\">")) {
      return false;
    }
    const size_t startFrom = std::strlen("<programme") + start.size();
    const std::string startValue = head.substr(startFrom, stopAt - startFrom);
    const std::string stopValue = head.substr(stopAt + stop.size(), channelAt - stopAt - stop.size());
    const std::string channelValue = head.substr(channelAt + channel.size(), head.size() - 2 - channelAt - channel.size());
    if ((startValue + stopValue + channelValue).find('"') != std::string::npos) return false;
    SplitStamp(DecodeCharacterReferences(startValue), p.start, p.startZone);
    SplitStamp(DecodeCharacterReferences(stopValue), p.stop, p.stopZone);
    p.channel = DecodeCharacterReferences(channelValue);
    while (More() && Line() != "</programme>") {
      if (!ReadPart(p)) return false;
    }
    if (!More()) return false;
    ++at_;
    day.programmes.push_back(std::move(p));
    return true;
  }

  // One part of a programme element: a line, or the lines of a video, credits or rating.
  bool ReadPart(GuideProgramme& p) {
    const std::string& line = Next();
    std::string text;
    if (ElementText(line, "  ", "title", p.title) || ElementText(line, "  ", "desc", p.desc) ||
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
    if (!ElementText(line, "  ", name, text) || !p.subtitleElement.empty()) return false;
    p.subtitleElement = name;
    p.subtitle = text;
    return true;
  }

  bool ReadVideo(GuideProgramme& p) {
    return More() && ElementText(Next(), "    ", "aspect", p.aspect) && More() && Next() == "  </video>";
  }

  bool ReadCredits(GuideProgramme& p) {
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
        return false;
      }
    }
    if (!More()) return false;
    ++at_;
    return true;
  }

  bool ReadRating(GuideProgramme& p) {
    GuideRating rating;
    if (!More() || !ElementText(Next(), "    ", "value", rating.value)) return false;
    if (!More() || !AttributeLine(Next(), "    <icon src=\"", "\"/>", rating.icon)) return false;
    if (!More() || Next() != "  </rating>") return false;
    p.ratings.push_back(std::move(rating));
    return true;
  }

  const LineList& lines_;
  size_t at_;
};

}  // namespace

std::string JoinLines(const LineList& lines) {
  size_t size = 0;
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
  // The texts of the day are program text: a UTF-8 file's letters are taken into it.
  if (utf8) {
    for (std::string& line : lines) line = Utf8ToProgramText(line);
  }
  GuideDay day;
  day.date = date;
  if (!DayReader(lines, head + 1).Read(day)) return std::nullopt;
  return day;
}

}  // namespace grabber
