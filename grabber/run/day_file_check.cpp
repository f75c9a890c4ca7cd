/*
 * Reads a kept day file back, turns it down when its channels or dates do not fit the run, and
 * otherwise restamps it and writes it out again to see whether the bytes would change.
 * ReviewDayFile returns at the first mismatch with review.day still empty, so callers may use the
 * day only for kSame and kRewritten. Restamp has to come before DayText, since the offsets are
 * part of the text that is compared.
 */
#include "grabber/run/day_file_check.h"

#include <cstdio>
#include <set>

#include "grabber/grab/xmltv_writer.h"
#include "grabber/parse/dutch_time.h"

namespace grabber {
namespace {

// The 14-digit stamp of a local time, as the Dutch offset rule reads it.
std::string StampDigits(const common::LocalDateTime& local) { return StampText(GuideTime{local, std::nullopt}); }

}  // namespace

// The remainders keep each field to its width, so 7 December 2026 gives 20261207.
std::string DateDigits(const common::LocalDateTime& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", d.year % 10000, d.month % 100, d.day % 100);
  return text;
}

// Expects the rows grouped by channel, each group in listing order: zones is shared by successive
// rows and is reset when the channel changes, so that one channel's rows do not influence the next
// one's.
void Restamp(const Instellingen& settings, std::vector<GuideProgramme>& programmes) {
  DutchZones zones;
  std::string channel;
  const std::optional<int> fixed = OffsetOfText(settings.Timezone);
  for (GuideProgramme& p : programmes) {
    if (p.channel != channel) zones.Reset();
    channel = p.channel;
    p.start.offsetMinutes = p.stop.offsetMinutes = fixed;
    if (!settings.TimezoneAuto) continue;
    std::string start = StampDigits(p.start.local), stop = StampDigits(p.stop.local), startZone, stopZone;
    zones.OfRow(start, stop, startZone, stopZone);
    // A stamp that OfRow leaves without a zone gets the one that follows from its own digits.
    if (startZone.empty()) startZone = DutchZoneOfStamp(start);
    if (stopZone.empty()) stopZone = DutchZoneOfStamp(stop);
    // The stop of a row in the repeated hour can move back to the start's day.
    p.stop.local = LocalOfStamp(stop).value_or(p.stop.local);
    p.start.offsetMinutes = OffsetOfText(startZone);
    p.stop.offsetMinutes = OffsetOfText(stopZone);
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
  // The lists are compared position by position, so the same channels in another order are also
  // another list.
  if (day->channels != wanted) {
    review.match = DayFileMatch::kOtherChannels;
    return review;
  }
  std::set<std::string> declared;
  for (const GuideChannel& channel : day->channels) declared.insert(channel.id);
  const int64_t today = common::DayNumber(date);
  for (const GuideProgramme& p : day->programmes) {
    if (declared.count(p.channel) == 0) {
      review.match = DayFileMatch::kForeignChannel;
      return review;
    }
    const int64_t startDay = common::DayNumber(p.start.local);
    // Day numbers let the night after cross a month or year end: for 31 December, a start on 1
    // January is today + 1.
    if (startDay != today && startDay != today + 1) {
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
