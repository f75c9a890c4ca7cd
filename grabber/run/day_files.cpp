/*
 * Decides which day files are old enough to delete and which days are not worth grabbing.
 * RemoveOldDayFiles lists the folder of the prefix, lets ParseDayFileName pick out the names that
 * carry a date, and deletes those before the oldest day kept, whose distance comes from
 * ReadKeepDayFilesDays. DayOutsideTheGuide works apart from the files, on the first pages kept in
 * the state.
 */
#include "grabber/run/day_files.h"

#include <stdexcept>
#include <vector>

#include "grabber/messages.h"
#include "grabber/parse/page_lines.h"
#include "platform/pc_dir.h"

namespace grabber {

namespace {
constexpr int kDefaultKeepDays = 14;
constexpr int kMaxKeepDays = 3660;
constexpr const char* kOldDayFilesKept = "an old day file stays";
}  // namespace

int ReadKeepDayFilesDays(const ProfileFile& ini) {
  const int days = ini.ReadInteger("SETUP", "KeepDayFilesDays", kDefaultKeepDays);
  // A negative value must not get through: with -1 the oldest day kept would lie one day after the
  // range start, and the first day of the range itself would be deleted.
  if (days < 0 || days > kMaxKeepDays) {
    throw std::runtime_error("KeepDayFilesDays=" + std::to_string(days) + " is outside the range 0.." +
                             std::to_string(kMaxKeepDays));
  }
  return days;
}

bool ParseDayFileName(const std::string& name, common::LocalDateTime& date) {
  static const std::string kHead = "Kavrel_", kTail = ".xml";
  // The length is tested first: 7 + 8 + 4 = 19 characters. That keeps the tail's start position
  // from going below zero and the digit loop inside the name.
  if (name.size() != kHead.size() + 8 + kTail.size() || name.compare(0, kHead.size(), kHead) != 0 ||
      name.compare(name.size() - kTail.size(), kTail.size(), kTail) != 0) {
    return false;
  }
  int value[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  size_t at = kHead.size();
  for (int part = 0; part < 3; ++part) {
    for (int i = 0; i < widths[part]; ++i, ++at) {
      if (name[at] < '0' || name[at] > '9') return false;
      value[part] = value[part] * 10 + (name[at] - '0');
    }
  }
  if (value[1] < 1 || value[1] > 12 || value[2] < 1 || value[2] > 31) return false;
  // Written only once the whole name has passed, so date is unchanged when the result is false.
  date = common::LocalDateTime{value[0], value[1], value[2]};
  return true;
}

int RemoveOldDayFiles(platform::FileSystem& files, const std::string& dayFilePrefix,
                      const common::LocalDateTime& rangeStart, int keepDays, std::ostream& errors) {
  const size_t slash = dayFilePrefix.find_last_of(platform::PcPathSeparators());
  const std::string folder = slash == std::string::npos ? "." : dayFilePrefix.substr(0, slash + 1);
  // The part after the last separator belongs to the file names: with /days/tv_ the folder is
  // /days/ and a name must start with tv_ before Kavrel_ follows.
  const std::string namePrefix = slash == std::string::npos ? dayFilePrefix : dayFilePrefix.substr(slash + 1);
  std::vector<std::string> names;
  // A missing folder holds no old day files (the run's start says when it should be there).
  if (const platform::Status listed = files.ListFolder(folder, names); !listed.ok()) {
    if (listed.code() != platform::Status::Code::kNotFound) ErrorLine(errors, WithCause(kOldDayFilesKept, listed.ToString()));
    return 0;
  }
  const int64_t oldestKept = common::DayNumber(rangeStart) - keepDays;
  int removed = 0;
  for (const std::string& name : names) {
    common::LocalDateTime date;
    // The prefix comparison comes first, because substr throws when a name is shorter than the
    // prefix.
    if (name.compare(0, namePrefix.size(), namePrefix) != 0 || !ParseDayFileName(name.substr(namePrefix.size()), date)) {
      continue;
    }
    if (common::DayNumber(date) >= oldestKept) continue;
    // dayFilePrefix already ends with namePrefix, so only the remainder of the name is added;
    // otherwise that part would appear twice in the path.
    const platform::Status gone = files.RemoveFile(dayFilePrefix + name.substr(namePrefix.size()));
    if (gone.ok()) {
      ++removed;
    } else {
      ErrorLine(errors, WithCause(kOldDayFilesKept, gone.ToString()));
    }
  }
  return removed;
}

bool DayOutsideTheGuide(const KavrelState& state, const common::LocalDateTime& day) {
  // Without this test the loop would not run for an empty channel list, and each day would count
  // as outside the guide.
  if (state.AantalStations < 1) return false;
  for (int64_t k = 1; k <= state.AantalStations; ++k) {
    const StationLijstTp& station = state.StationLijst[k];
    // A page without day headings, such as a notice, says nothing about which days exist. One such
    // channel settles the answer as false, and the day is then grabbed as usual.
    if (!station.EerstePaginaGeladen || !HoldsDayHeading(station.EerstePagina)) return false;
    if (ListsDay(station.EerstePagina, day)) return false;
  }
  return true;
}

}  // namespace grabber
