/*
 * Turns civil dates into day counts and back, so that day sums, weekdays and ordering become
 * integer work. ToDays is the common step: AddDays, DayNumber, Weekday and, through DayNumber,
 * Compare rest on it and so accept months and days outside their ranges. DaysInMonth and IsValid
 * go to chrono directly and carry nothing over.
 */
#include "common/calendar.h"

#include <chrono>

namespace common {
namespace {

// Months outside 1-12 carry into the year and days outside the month into the months around
// it, so every field value names one day (a stamp read from a file may hold any digits).
std::chrono::sys_days ToDays(const LocalDateTime& t) {
  using namespace std::chrono;
  const int months = t.month - 1;
  // Integer division drops towards zero, so negative months are shifted by 11 first to round down.
  // Month 0 gives months = -1, a carry of -1 and so December of the year before.
  const int yearCarry = months >= 0 ? months / 12 : (months - 11) / 12;
  const auto monthOfYear = static_cast<unsigned>(months - yearCarry * 12 + 1);
  // The day is added as an offset from the 1st, so day 0 is the last day of the month before.
  return sys_days{year{t.year + yearCarry} / month{monthOfYear} / 1} + std::chrono::days{t.day - 1};
}

}  // namespace

LocalDateTime AddDays(const LocalDateTime& t, int days) {
  using namespace std::chrono;
  const year_month_day ymd{ToDays(t) + std::chrono::days{days}};
  // The copy keeps the time of day; only the date fields are replaced.
  LocalDateTime r = t;
  r.year = static_cast<int>(ymd.year());
  r.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  r.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  return r;
}

int64_t DayNumber(const LocalDateTime& t) { return ToDays(t).time_since_epoch().count(); }

LocalDateTime DateOfDayNumber(int64_t days) {
  using namespace std::chrono;
  const year_month_day ymd{sys_days{std::chrono::days{days}}};
  LocalDateTime r;
  r.year = static_cast<int>(ymd.year());
  r.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  r.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  return r;
}

int DaysInMonth(int year, int month) {
  using namespace std::chrono;
  // The month must be 1-12 here, as chrono gives no defined last day for another one.
  const year_month_day_last last{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} / std::chrono::last};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

int Weekday(const LocalDateTime& t) { return static_cast<int>(std::chrono::weekday{ToDays(t)}.c_encoding()); }

LocalDateTime DateOnly(const LocalDateTime& t) {
  LocalDateTime r;
  r.year = t.year;
  r.month = t.month;
  r.day = t.day;
  return r;
}

int Compare(const LocalDateTime& a, const LocalDateTime& b) {
  const int64_t da = DayNumber(a), db = DayNumber(b);
  if (da != db) return da < db ? -1 : 1;
  // Time fields do not carry into the date: 24:00 on the 14th still sorts before 00:00 on the
  // 15th.
  const int64_t ta = ((a.hour * 60 + a.minute) * 60 + a.second) * 1000LL + a.millisecond;
  const int64_t tb = ((b.hour * 60 + b.minute) * 60 + b.second) * 1000LL + b.millisecond;
  if (ta != tb) return ta < tb ? -1 : 1;
  return 0;
}

bool IsValid(const LocalDateTime& t) {
  using namespace std::chrono;
  // The ranges come first because chrono's month and day reliably hold only 0-255, so a value like
  // 257 must not reach the casts below.
  if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31) return false;
  const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)}, day{static_cast<unsigned>(t.day)}};
  return date.ok() && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
         t.second < 60;
}

}  // namespace common
