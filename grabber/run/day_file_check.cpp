#include "grabber/run/day_file_check.h"

#include <cstdio>
#include <set>

#include "grabber/grab/xmltv_writer.h"
#include "grabber/parse/dutch_time.h"

namespace grabber {
namespace {

bool IsStamp(const std::string& text) {
  constexpr size_t kStampLength = 14;
  if (text.size() != kStampLength) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string DateDigits(const common::LocalDateTime& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", d.year % 10000, d.month % 100, d.day % 100);
  return text;
}

void Restamp(const Instellingen& settings, std::vector<GuideProgramme>& programmes) {
  DutchZones zones;
  std::string channel;
  for (GuideProgramme& p : programmes) {
    if (!IsStamp(p.start) || !IsStamp(p.stop)) continue;
    if (p.channel != channel) zones.Reset();
    channel = p.channel;
    p.startZone = p.stopZone = settings.Timezone;
    if (settings.TimezoneAuto) {
      zones.OfRow(p.start, p.stop, p.startZone, p.stopZone);
      if (p.startZone.empty()) p.startZone = DutchZoneOfStamp(p.start);
      if (p.stopZone.empty()) p.stopZone = DutchZoneOfStamp(p.stop);
    }
  }
}

DayFileReview ReviewDayFile(const KavrelState& state, const std::string& file, const common::LocalDateTime& date) {
  DayFileReview review;
  std::optional<GuideDay> day = ReadGuideDay(file, date);
  if (!day) {
    review.match = DayFileMatch::kIncomplete;
    return review;
  }
  std::vector<GuideChannel> wanted;
  for (int64_t k = 1; k <= state.AantalStations; ++k) wanted.push_back(ChannelOf(state, k));
  if (day->channels != wanted) {
    review.match = DayFileMatch::kOtherChannels;
    return review;
  }
  std::set<std::string> declared;
  for (const GuideChannel& channel : day->channels) declared.insert(channel.id);
  const std::string today = DateDigits(date), nextDay = DateDigits(common::AddDays(date, 1));
  for (const GuideProgramme& p : day->programmes) {
    if (declared.count(p.channel) == 0) {
      review.match = DayFileMatch::kForeignChannel;
      return review;
    }
    if (p.start.compare(0, 8, today) != 0 && p.start.compare(0, 8, nextDay) != 0) {
      review.match = DayFileMatch::kOtherDate;
      return review;
    }
  }
  Restamp(state.Instellingen, day->programmes);
  review.day = std::move(*day);
  review.match = DayText(state.Instellingen, review.day) == file ? DayFileMatch::kSame : DayFileMatch::kRewritten;
  return review;
}

}  // namespace grabber
