// Whether a day file belongs to this run's settings, and the file in the form this run writes.
// A day file holds what made it: its channel elements (the channel list), its declaration
// (the file encoding), its head line (the file's form) and its stamps' offsets (the offset rule
// applied to local times the file keeps). What the file itself can give is brought to this
// run's form: the encoding, the head line and the offsets of the stamps. What it cannot give
// makes it unusable: a day made for another channel list would give programmes that point at
// no channel of the guide, and a programme that names a channel the file does not declare
// points at nothing.
#pragma once

#include <string>
#include <vector>

#include "common/calendar.h"
#include "grabber/grab/guide_day.h"
#include "grabber/kavrel_state.h"

namespace grabber {

enum class DayFileMatch {
  kSame,             // the file is what this run would write
  kRewritten,        // only its encoding, head line or offsets differed; day holds the new form
  kOtherChannels,    // the channel elements differ from the channel list
  kForeignChannel,   // a programme names a channel the file does not declare
  kOtherDate,        // a programme starts neither on the file's day nor in the night after it
};

struct DayFileReview {
  DayFileMatch match = DayFileMatch::kSame;
  GuideDay day;  // the day in this run's form (kSame, kRewritten)
};

// dag: a day file read by ReadGuideDay, of the day date; its programmes start on that date
// or, after the evening, on the next.
DayFileReview ReviewDayFile(const KavrelState& state, const GuideDay& dag, const common::LocalDateTime& date);

// A date as yyyymmdd, as day file names and stamps write it.
std::string DateDigits(const common::LocalDateTime& date);

// The offsets of the stamps of programme elements by the settings' offset rule (Timezone, with
// auto in listing order per channel); an element whose first line is no programme line of the
// writer's form stays as it is.
std::vector<LineList> RestampedProgrammes(const Instellingen& settings, const std::vector<LineList>& programmes);

}  // namespace grabber
