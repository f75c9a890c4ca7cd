#include "grabber/run/day_file_check.h"

#include <cstdio>
#include <set>

#include "grabber/grab/xmltv_writer.h"
#include "grabber/parse/dutch_time.h"
#include "grabber/run/xmltv_utf8.h"

namespace grabber {
namespace {

constexpr size_t kStampLength = 14;

// The lines of a head before its first channel element, and the channel elements.
void SplitHead(const LineList& head, LineList& before, LineList& channels) {
  size_t k = 0;
  while (k < head.size() && head[k].rfind("<channel", 0) != 0) ++k;
  before.assign(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(k));
  channels.assign(head.begin() + static_cast<std::ptrdiff_t>(k), head.end());
}

// The value of attribute name="..." in an element line; false when the line has none.
bool AttributeOf(const std::string& line, const std::string& name, std::string& value, size_t* at = nullptr) {
  const std::string key = " " + name + "=\"";
  const size_t start = line.find(key);
  if (start == std::string::npos) return false;
  const size_t from = start + key.size();
  const size_t end = line.find('"', from);
  if (end == std::string::npos) return false;
  value = line.substr(from, end - from);
  if (at != nullptr) *at = from;
  return true;
}

bool IsStamp(const std::string& text) {
  if (text.size() < kStampLength) return false;
  for (size_t i = 0; i < kStampLength; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return text.size() == kStampLength || text[kStampLength] == ' ';
}

// The day file in the file encoding of the settings. A file without a declaration was written
// in Windows-1252 or holds ASCII alone.
GuideDay InSettingsEncoding(const Instellingen& settings, const GuideDay& dag) {
  const bool fileUtf8 = !dag.head.empty() && DeclaresUtf8(dag.head.front());
  if (fileUtf8 == !settings.Windows1252Files) return dag;
  auto convert = [fileUtf8](const LineList& lines) {
    LineList out;
    out.reserve(lines.size());
    for (const std::string& line : lines) out.push_back(fileUtf8 ? Utf8ToWindows1252(line) : Windows1252ToUtf8(line));
    return out;
  };
  GuideDay out;
  out.head = convert(dag.head);
  out.programmes.reserve(dag.programmes.size());
  for (const LineList& element : dag.programmes) out.programmes.push_back(convert(element));
  return out;
}

}  // namespace

std::string DateDigits(const common::LocalDateTime& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", d.year % 10000, d.month % 100, d.day % 100);
  return text;
}

std::vector<LineList> RestampedProgrammes(const Instellingen& settings, const std::vector<LineList>& programmes) {
  std::vector<LineList> out = programmes;
  DutchZones zones;
  std::string channel;
  for (LineList& element : out) {
    if (element.empty() || element.front().rfind("<programme ", 0) != 0) continue;
    std::string& line = element.front();
    std::string start, stop, who;
    size_t startAt = 0, stopAt = 0;
    if (!AttributeOf(line, "start", start, &startAt) || !AttributeOf(line, "stop", stop, &stopAt) ||
        !IsStamp(start) || !IsStamp(stop) || stopAt < startAt) {
      continue;
    }
    AttributeOf(line, "channel", who);
    if (who != channel) zones.Reset();
    channel = who;
    std::string startStamp = start.substr(0, kStampLength), stopStamp = stop.substr(0, kStampLength);
    std::string startZone = settings.Timezone, stopZone = settings.Timezone;
    if (settings.TimezoneAuto) {
      zones.OfRow(startStamp, stopStamp, startZone, stopZone);
      if (startZone.empty()) startZone = DutchZoneOfStamp(startStamp);
      if (stopZone.empty()) stopZone = DutchZoneOfStamp(stopStamp);
    }
    // The stop first: its place does not move when the start changes length after it.
    line.replace(stopAt, stop.size(), stopStamp + stopZone);
    line.replace(startAt, start.size(), startStamp + startZone);
  }
  return out;
}

DayFileReview ReviewDayFile(const KavrelState& state, const GuideDay& dag, const common::LocalDateTime& date) {
  DayFileReview review;
  const GuideDay file = InSettingsEncoding(state.Instellingen, dag);
  LineList wanted;
  XmltvHead(state, wanted);
  for (int64_t k = 1; k <= state.AantalStations; ++k) XmltvChannel(state, k, wanted);
  LineList wantedBefore, wantedChannels, before, channels;
  SplitHead(wanted, wantedBefore, wantedChannels);
  SplitHead(file.head, before, channels);
  if (channels != wantedChannels) {
    review.match = DayFileMatch::kOtherChannels;
    return review;
  }
  std::set<std::string> declared;
  for (const std::string& line : channels) {
    std::string id;
    if (line.rfind("<channel", 0) == 0 && AttributeOf(line, "id", id)) declared.insert(id);
  }
  const std::string day = DateDigits(date), nextDay = DateDigits(common::AddDays(date, 1));
  for (const LineList& element : file.programmes) {
    const std::string& line = element.front();
    std::string id, start;
    if (!AttributeOf(line, "channel", id) || declared.count(id) == 0) {
      review.match = DayFileMatch::kForeignChannel;
      return review;
    }
    if (AttributeOf(line, "start", start) && start.compare(0, 8, day) != 0 && start.compare(0, 8, nextDay) != 0) {
      review.match = DayFileMatch::kOtherDate;
      return review;
    }
  }
  review.day.head = wantedBefore;
  review.day.head.insert(review.day.head.end(), channels.begin(), channels.end());
  review.day.programmes = RestampedProgrammes(state.Instellingen, file.programmes);
  review.match = review.day == dag ? DayFileMatch::kSame : DayFileMatch::kRewritten;
  return review;
}

}  // namespace grabber
