// Command packets and replies exchanged with the receiver, and the listing records the
// directory search keeps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "copier/pvrusbex/pvrusbex.h"
#include "platform/clock.h"

namespace pvr {

// Command codes.
inline constexpr int32_t kCmdFail = 0x0001;
inline constexpr int32_t kCmdSuccess = 0x0002;
inline constexpr int32_t kCmdCancel = 0x0003;
inline constexpr int32_t kCmdTurbo = 0x0102;
inline constexpr int32_t kCmdHddDir = 0x1002;
inline constexpr int32_t kCmdHddDirPart = 0x1003;
inline constexpr int32_t kCmdHddDirEnd = 0x1004;
inline constexpr int32_t kCmdHddDelete = 0x1005;
inline constexpr int32_t kCmdHddFileSend = 0x1008;
inline constexpr int32_t kCmdHddFileHeader = 0x1009;
inline constexpr int32_t kCmdHddFileData = 0x100A;
inline constexpr int32_t kCmdHddFileEnd = 0x100B;

inline constexpr int32_t kEntrySize = 114;
inline constexpr int32_t kEntryNameOffset = 14;
inline constexpr int32_t kEntryNameMax = 94;
inline constexpr int32_t kEntryAttrOffset = 110;
inline constexpr int32_t kReplyLimit = 65535;
inline constexpr int32_t kShortReplyLimit = 16;
inline constexpr int32_t kReceiveBufferSize = 69631;
inline constexpr int32_t kWriteBlockSize = 0xFE00;

using TEntryBytes = std::array<uint8_t, kEntrySize>;

struct TReply {
  bool ok = false;
  uint32_t code = 0;
  const uint8_t* data = nullptr;
  int32_t length = 0;
  int32_t reason = 0;  // 0, or kReasonNothingTransferred / kReasonMalformed / kReasonBadCheck
};

// Checks a reply packet: length field, check value; gives its command code and data.
TReply ParseReply(const pvrusbex::TPvrUsbEntries& usb, const uint8_t* buffer, int32_t count);

// True when the entry points the exchanges need are all present.
bool ProtocolEntriesPresent(const pvrusbex::TPvrUsbEntries& usb);

struct TDirEntry;

struct TFileSearchInfo {
  std::string Mask;
  std::string DirMask;
  int32_t ExcludeAttr = 0;
  std::vector<std::unique_ptr<TDirEntry>> nodes;  // the listing's chain, owned here
};

struct TDirEntry {
  TEntryBytes bytes{};
  TDirEntry* first = nullptr;
  TDirEntry* next = nullptr;
  TFileSearchInfo* info = nullptr;
};

// A calendar date-time check (month lengths, leap years, clock ranges).
bool ValidDateTime(const platform::LocalDateTime& t);

}  // namespace pvr
