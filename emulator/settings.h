// The emulated receiver's settings (from the environment: PVRSIM_DISK, PVRSIM_FAULTS,
// PVRSIM_BYTEORDER, PVRSIM_LIST_PART, PVRSIM_TRACE) and the sizes one packet allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emulator/disk.h"
#include "pvrusb/packet.h"

namespace emulator {

inline constexpr uint64_t kBlock = pvrusb::kWriteBlockSize;  // the data of one file-data packet
inline constexpr size_t kMaxPacket = pvrusb::kReplyLimit;
inline constexpr size_t kMaxCommandData = kMaxPacket - pvrusb::kPacketHeaderSize;  // what one packet can carry
inline constexpr size_t kMaxListEntries = kMaxCommandData / kEntrySize;

struct Settings {
  std::filesystem::path disk;  // PVRSIM_DISK; empty: never attached
  uint64_t crcEvery = 0;       // every Nth reply carries a wrong check value
  uint64_t dropEvery = 0;      // every Nth reply is lost
  std::optional<uint64_t> unplugAfter;  // file-data bytes until the receiver is removed
  std::optional<uint64_t> unplugAt;     // the receiver is removed when this command arrives
  uint64_t dataDelayMs = 0;             // each block of file data takes this long (a slow cable)
  ByteOrder order = ByteOrder::Big;     // PVRSIM_BYTEORDER
  size_t listPartEntries = 574;          // entries per listing part (PVRSIM_LIST_PART)
  std::string trace;                     // PVRSIM_TRACE
  // Given in process only: called at each listing with the folder as the command names it and
  // the entries the disk gives, which it may replace or reorder (listings no disk can give).
  std::function<void(const std::string& folder, std::vector<Entry>& entries)> listing;
};

Settings ReadSettings();

}  // namespace emulator
