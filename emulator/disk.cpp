#include "emulator/disk.h"

#include <chrono>
#include <cstring>
#include <string_view>

#include "emulator/os.h"
#include "platform/native_path.h"
#include "pvrusb/mjd.h"

namespace pvrsim {
namespace {

void FillTime(Entry& e, std::filesystem::file_time_type when, ByteOrder order) {
  const auto sys = std::chrono::file_clock::to_sys(when);
  const time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
  std::tm local{};
  if (!ToLocalTime(seconds, local)) return;
  int32_t mjd = MjdFromDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  if (mjd < 0) mjd = 0;
  if (mjd > 0xFFFF) mjd = 0xFFFF;
  Store16(&e[pvrusb::kEntryMjdOffset], static_cast<uint16_t>(mjd), order);
  e[pvrusb::kEntryHourOffset] = static_cast<uint8_t>(local.tm_hour);
  e[pvrusb::kEntryMinuteOffset] = static_cast<uint8_t>(local.tm_min);
  e[pvrusb::kEntrySecondOffset] = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
}

void FillName(Entry& e, const std::string& name) {
  const size_t n = name.size() < kEntryNameMax ? name.size() : kEntryNameMax;
  std::memcpy(&e[pvrusb::kEntryNameOffset], name.data(), n);
}

// A receiver name may hold "/", which separates host paths: the host file's name holds "%2F"
// in its place, on every host. A receiver name that itself holds "%2F" would share that host
// name; recordings are not named so.
constexpr std::string_view kHostSlash = "%2F";

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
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

std::optional<std::filesystem::path> MapPath(const std::filesystem::path& root, const std::string& receiverPath) {
  std::filesystem::path result = root;
  size_t start = 0;
  while (start <= receiverPath.size()) {
    size_t end = receiverPath.find('\\', start);
    if (end == std::string::npos) end = receiverPath.size();
    const std::string part = receiverPath.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    result /= platform::NativePath(Replaced(part, "/", kHostSlash));
  }
  return result;
}

Entry MakeEntry(const std::filesystem::directory_entry& item, ByteOrder order) {
  Entry e{};
  std::error_code ec;
  const bool folder = item.is_directory(ec);
  const auto when = item.last_write_time(ec);
  if (!ec) FillTime(e, when, order);
  e[pvrusb::kEntryTypeOffset] = folder ? pvrusb::kEntryTypeDirectory : pvrusb::kEntryTypeFile;
  uint64_t size = 0;
  if (!folder) {
    size = item.file_size(ec);
    if (ec) size = 0;
  }
  Store64(&e[pvrusb::kEntrySizeOffset], size, order);
  FillName(e, Replaced(platform::NarrowPath(item.path().filename()), kHostSlash, "/"));
  const auto perms = item.status(ec).permissions();
  const bool readOnly = !ec && (perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
  const uint32_t attr = readOnly ? pvrusb::kAttrReadOnly : 0;
  Store32(&e[pvrusb::kEntryAttrOffset], attr << pvrusb::kEntryAttrShift, order);
  return e;
}

Entry MakeParentEntry(const std::filesystem::path& folder, ByteOrder order) {
  Entry e{};
  std::error_code ec;
  const auto when = std::filesystem::last_write_time(folder, ec);
  if (!ec) FillTime(e, when, order);
  e[pvrusb::kEntryTypeOffset] = pvrusb::kEntryTypeDirectory;
  FillName(e, "..");
  return e;
}

std::optional<std::filesystem::file_time_type> HeaderTime(const uint8_t* entry, ByteOrder order) {
  int year = 0, month = 0, day = 0, weekday = 0;
  DateFromMjd(Load16(entry + pvrusb::kEntryMjdOffset, order), year, month, day, weekday);
  const int hour = entry[pvrusb::kEntryHourOffset], minute = entry[pvrusb::kEntryMinuteOffset],
            second = entry[pvrusb::kEntrySecondOffset];
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  const time_t seconds = mktime(&local);
  if (seconds == static_cast<time_t>(-1)) return std::nullopt;
  return std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(seconds));
}

}  // namespace pvrsim
