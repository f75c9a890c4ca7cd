// What a run does about the day files beyond fetching them: old ones are removed, so a day
// folder does not grow for ever, and days the guide site does not list yet are not grabbed
// channel by channel.
#pragma once

#include <ostream>
#include <string>

#include "common/calendar.h"
#include "grabber/kavrel_state.h"
#include "grabber/run/profile_file.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace grabber {

// KeepDayFilesDays of section SETUP: 0..3660 days, default 14. Throws std::runtime_error with
// the key for a value outside.
int ReadKeepDayFilesDays(const ProfileFile& ini);

// True for a day file's own name: "Kavrel_" + yyyymmdd + ".xml"; date is then that day.
bool ParseDayFileName(const std::string& name, common::LocalDateTime& date);

// Removes the day files of dayFilePrefix (SingleDayFilePath) dated before rangeStart minus
// keepDays. Only names of the day files' own form are touched; a user's other files stay.
// Returns the number removed. A day file that cannot be removed, or a folder that is there
// but cannot be listed, is said on errors with the system's cause.
int RemoveOldDayFiles(platform::FileSystem& files, const std::string& dayFilePrefix,
                      const common::LocalDateTime& rangeStart, int keepDays, std::ostream& errors);

// True when every channel's kept first listing page lists days and none of them is day: the
// guide site does not offer that day (yet), and grabbing it channel by channel only finds
// empty days. False when some channel has no kept page.
bool DayOutsideTheGuide(const KavrelState& state, const common::LocalDateTime& day);

}  // namespace grabber
