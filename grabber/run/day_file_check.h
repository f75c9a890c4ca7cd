// Whether a day file belongs to this run's settings, and the day in the form this run writes.
// A day file holds what made it: its channel elements (the channel list), its declaration
// (the file encoding), its head line (the file's form) and its stamps' offsets (the offset rule
// applied to local times the file keeps). The file is read back into its day (ReadGuideDay);
// what the file itself can give is brought to this run's form by writing that day again: the
// encoding, the head line and the offsets of the stamps. What it cannot give makes it
// unusable: a day made for another channel list would give programmes that point at no
// channel of the guide, and a programme that names a channel the file does not declare points
// at nothing.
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
  kIncomplete,       // no whole day document of ours (a file cut short)
  kOtherChannels,    // the channel elements differ from the channel list
  kForeignChannel,   // a programme names a channel the file does not declare
  kOtherDate,        // a programme starts neither on the file's day nor in the night after it
};

struct DayFileReview {
  DayFileMatch match = DayFileMatch::kSame;
  GuideDay day;  // the day in this run's form (kSame, kRewritten)
};

// file: the bytes of the day file of the day date; its programmes start on that date or,
// after the evening, on the next.
DayFileReview ReviewDayFile(const KavrelState& state, const std::string& file, const common::LocalDateTime& date);

// A date as yyyymmdd, as day file names and stamps write it.
std::string DateDigits(const common::LocalDateTime& date);

// The offsets of the programmes' stamps by the settings' offset rule (Timezone, with auto in
// listing order per channel).
void Restamp(const Instellingen& settings, std::vector<GuideProgramme>& programmes);

}  // namespace grabber
