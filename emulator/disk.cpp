/*
 * Translates between the host's file system and the receiver's listing entries. Outwards,
 * MakeEntry takes the facts of one item, SetTime turns its write time into local date and clock
 * fields, and EncodeEntry lays the fields out in the byte order asked for. Inwards, MapPath turns
 * a receiver path into a host path and HeaderTime turns an entry's date back into a file time. The
 * name swap in MapPath and its reverse in MakeEntry must stay a pair, or listed names would not
 * lead back to their files.
 */
#include "emulator/disk.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>

#include "emulator/disk_file.h"
#include "emulator/os.h"
#include "platform/native_path.h"
#include "pvrusb/mjd.h"

namespace emulator {
namespace {

// When the local time cannot be worked out the fields stay as they were, so a fresh EntryFields
// keeps day 0 at 00:00:00.
void SetTime(EntryFields& f, std::filesystem::file_time_type when) {
  const auto sys = std::chrono::file_clock::to_sys(when);
  const time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
  std::tm local{};
  if (!ToLocalTime(seconds, local)) return;
  // The entry stores the day in 16 bits. Without the clamp, the cast in EncodeEntry would wrap day
  // 65536 round to 0.
  f.mjd = std::clamp<int32_t>(MjdFromDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), 0, 0xFFFF);
  f.hour = static_cast<uint8_t>(local.tm_hour);
  f.minute = static_cast<uint8_t>(local.tm_min);
  // tm_sec can be 60 in a leap second, and HeaderTime refuses anything above 59.
  f.second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
}

// A receiver name may hold "/", which separates host paths: the host file's name holds "%2F"
// in its place, on every host. A receiver name that itself holds "%2F" would share that host
// name; recordings are not named so.
constexpr std::string_view kHostSlash = "%2F";

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a replacement is not scanned again: "a/b"
  // becomes "a%2Fb" and the search goes on at index 4. from must not be empty.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

int32_t MjdFromDate(int year, int month, int day) {
  using namespace std::chrono;
  const sys_days d{std::chrono::year{year} / static_cast<unsigned>(month) / static_cast<unsigned>(day)};
  return static_cast<int32_t>((d - pvrusb::kMjdEpoch).count());
}

void DateFromMjd(int32_t mjd, int& year, int& month, int& day, int& weekday) {
  using namespace std::chrono;
  const sys_days d = pvrusb::kMjdEpoch + days{mjd};
  const year_month_day ymd{d};
  year = static_cast<int>(ymd.year());
  month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  weekday = static_cast<int>(std::chrono::weekday{d}.c_encoding());  // 0 = Sunday
}

// Empty parts and "." are skipped, so leading, doubled and trailing backslashes do not matter:
// "\A\\B/C" gives A, then B%2FC, under root. An empty path gives root itself.
std::optional<std::filesystem::path> MapPath(const std::filesystem::path& root, const std::string& receiverPath) {
  std::filesystem::path result = root;
  size_t start = 0;
  while (start <= receiverPath.size()) {
    size_t end = receiverPath.find('\\', start);
    if (end == std::string::npos) end = receiverPath.size();
    const std::string part = receiverPath.substr(start, end - start);
    // Moved on before the skips below, which would otherwise loop forever. After the last part
    // start is size + 1, which ends the loop.
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    result /= platform::NativePath(Replaced(part, "/", kHostSlash));
  }
  return result;
}

Entry EncodeEntry(const EntryFields& f, ByteOrder order) {
  Entry e{};
  Store16(&e[pvrusb::kEntryMjdOffset], static_cast<uint16_t>(f.mjd), order);
  e[pvrusb::kEntryHourOffset] = f.hour;
  e[pvrusb::kEntryMinuteOffset] = f.minute;
  e[pvrusb::kEntrySecondOffset] = f.second;
  e[pvrusb::kEntryTypeOffset] = f.dir ? pvrusb::kEntryTypeDirectory : pvrusb::kEntryTypeFile;
  Store64(&e[pvrusb::kEntrySizeOffset], f.size, order);
  // The cut counts bytes, so it can split a multi-byte character. Bytes after a shorter name stay
  // zero from the initialisation above, and EntryName finds the end by them.
  std::memcpy(&e[pvrusb::kEntryNameOffset], f.name.data(), std::min(f.name.size(), kEntryNameMax));
  Store32(&e[pvrusb::kEntryAttrOffset], static_cast<uint32_t>(f.attrBits) << pvrusb::kEntryAttrShift, order);
  return e;
}

std::string EntryName(const uint8_t* entry) {
  const auto* name = reinterpret_cast<const char*>(entry + pvrusb::kEntryNameOffset);
  return std::string(name, strnlen(name, kEntryNameMax));
}

Entry MakeEntry(const std::filesystem::path& item, ByteOrder order) { return MakeEntry(item, LookAt(item), order); }

// Without facts the entry still carries the name, as a file of size 0 dated day 0.
Entry MakeEntry(const std::filesystem::path& item, const std::optional<FileFacts>& facts, ByteOrder order) {
  EntryFields f;
  if (facts) {
    f.dir = facts->dir;
    if (facts->written) SetTime(f, *facts->written);
    if (!f.dir) f.size = facts->size;
    f.attrBits = facts->readOnly ? static_cast<uint8_t>(pvrusb::kAttrReadOnly) : uint8_t{0};
  }
  f.name = Replaced(platform::NarrowPath(item.filename()), kHostSlash, "/");
  return EncodeEntry(f, order);
}

Entry MakeParentEntry(const std::filesystem::path& folder, ByteOrder order) {
  EntryFields f;
  f.dir = true;
  f.name = "..";
  std::error_code ec;
  const auto when = std::filesystem::last_write_time(folder, ec);
  if (!ec) SetTime(f, when);
  return EncodeEntry(f, order);
}

std::optional<std::filesystem::file_time_type> FileTimeOfLocal(const common::LocalDateTime& local) {
  std::tm t{};
  t.tm_year = local.year - 1900;
  t.tm_mon = local.month - 1;
  t.tm_mday = local.day;
  t.tm_hour = local.hour;
  t.tm_min = local.minute;
  t.tm_sec = local.second;
  // A negative value lets mktime decide whether daylight saving time applies on that date.
  t.tm_isdst = -1;
  const time_t seconds = mktime(&t);
  if (seconds == static_cast<time_t>(-1)) return std::nullopt;
  return std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(seconds));
}

std::optional<std::filesystem::file_time_type> HeaderTime(const uint8_t* entry, ByteOrder order) {
  int year = 0, month = 0, day = 0, weekday = 0;
  DateFromMjd(Load16(entry + pvrusb::kEntryMjdOffset, order), year, month, day, weekday);
  const int hour = entry[pvrusb::kEntryHourOffset], minute = entry[pvrusb::kEntryMinuteOffset],
            second = entry[pvrusb::kEntrySecondOffset];
  // Checked here because mktime would accept such values and carry them over: hour 25 would become
  // 01:00 of the next day.
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return FileTimeOfLocal(common::LocalDateTime{year, month, day, hour, minute, second, 0});
}

}  // namespace emulator
