// The emulated receiver's disk: a folder whose files and subfolders are the receiver's.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "pvrusb/packet.h"
#include "pvrusb/wire.h"

namespace emulator {

// The packet framing is the contract's.
using pvrusb::ByteOrder;
using pvrusb::FinishPacket;
using pvrusb::Load16;
using pvrusb::Load24;
using pvrusb::Load32;
using pvrusb::Load64;
using pvrusb::MakePacket;
using pvrusb::Store16;
using pvrusb::Store24;
using pvrusb::Store32;
using pvrusb::Store64;

// The packets' check value (pvrusb::Crc16's), computed faster where the processor allows.
uint16_t Crc16(const uint8_t* data, size_t count);

inline constexpr size_t kEntrySize = pvrusb::kEntrySize;
// The longest name a listing entry holds (byte 108 and on stay zero).
inline constexpr size_t kEntryNameMax = pvrusb::kEntryNameMax;
using Entry = std::array<uint8_t, kEntrySize>;

// Modified Julian Day arithmetic; the weekday counts 0 = Sunday .. 6 = Saturday.
int32_t MjdFromDate(int year, int month, int day);
void DateFromMjd(int32_t mjd, int& year, int& month, int& day, int& weekday);

// The folder path of a "\"-separated receiver path, or nothing when the path would leave
// the disk ("..") or holds a component this system cannot name. A "/" in a receiver name is
// "%2F" in the host file's name (listings map it back).
std::optional<std::filesystem::path> MapPath(const std::filesystem::path& root, const std::string& receiverPath);

// What a listing entry says: its local date (a Modified Julian Day) and time of day, whether it
// is a folder, its size, its name (the first kEntryNameMax bytes) and its attribute bits
// (pvrusb::kAttr*, the top 8 bits of the attribute word).
struct EntryFields {
  std::string name;
  bool dir = false;
  uint64_t size = 0;
  uint8_t attrBits = 0;
  int32_t mjd = 0;
  uint8_t hour = 0, minute = 0, second = 0;
};

// The entry as the receiver lays it out (type 1 folder, 2 file), fields in this byte order.
Entry EncodeEntry(const EntryFields& fields, ByteOrder order);
// The name an entry holds.
std::string EntryName(const uint8_t* entry);

// The listing entry of a file or folder: its local mtime, size, name and read-only bit, from
// one look at it, or from the facts a caller already took.
struct FileFacts;
Entry MakeEntry(const std::filesystem::path& item, ByteOrder order);
Entry MakeEntry(const std::filesystem::path& item, const std::optional<FileFacts>& facts, ByteOrder order);
// The ".." entry of a subfolder listing.
Entry MakeParentEntry(const std::filesystem::path& folder, ByteOrder order);

// A local date and time as a file time; nothing when the system cannot place it.
std::optional<std::filesystem::file_time_type> FileTimeOfLocal(const common::LocalDateTime& local);
// The local time a header carries (MJD + h:m:s) as a file time.
std::optional<std::filesystem::file_time_type> HeaderTime(const uint8_t* entry, ByteOrder order);


}  // namespace emulator
