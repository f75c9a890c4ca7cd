// The emulated receiver's disk: a folder whose files and subfolders are the receiver's.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "emulator/wire.h"

namespace pvrsim {

inline constexpr size_t kEntrySize = 114;
using Entry = std::array<uint8_t, kEntrySize>;

// Modified Julian Day arithmetic; the weekday counts 0 = Sunday .. 6 = Saturday.
int32_t MjdFromDate(int year, int month, int day);
void DateFromMjd(int32_t mjd, int& year, int& month, int& day, int& weekday);

// The folder path of a "\"-separated receiver path, or nothing when the path would leave
// the disk ("..") or holds a component this system cannot name.
std::optional<std::filesystem::path> MapPath(const std::filesystem::path& root, const std::string& receiverPath);

// The listing entry of a file or folder (type 1 folder, 2 file), its local mtime, size,
// name and read-only attribute bit (1, in the top 8 bits of the attribute word).
Entry MakeEntry(const std::filesystem::directory_entry& item, ByteOrder order);
// The ".." entry of a subfolder listing.
Entry MakeParentEntry(const std::filesystem::path& folder, ByteOrder order);

// The local time a header carries (MJD + h:m:s) as a file time.
std::optional<std::filesystem::file_time_type> HeaderTime(const uint8_t* entry, ByteOrder order);

// The longest name a listing entry holds (bytes 14-107; byte 108 and on stay zero).
inline constexpr size_t kEntryNameMax = 94;

}  // namespace pvrsim
