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
#include "pvrusb/packet.h"

namespace pvr {

// Command codes, the directory entry and the packet sizes: the vendor contract's.
using pvrusb::kCmdCancel;
using pvrusb::kCmdFail;
using pvrusb::kCmdHddDelete;
using pvrusb::kCmdHddDir;
using pvrusb::kCmdHddDirEnd;
using pvrusb::kCmdHddDirPart;
using pvrusb::kCmdHddFileData;
using pvrusb::kCmdHddFileEnd;
using pvrusb::kCmdHddFileHeader;
using pvrusb::kCmdHddFileSend;
using pvrusb::kCmdSuccess;
using pvrusb::kCmdTurbo;

using pvrusb::kEntryAttrOffset;
using pvrusb::kEntryAttrShift;
using pvrusb::kEntryNameMax;
using pvrusb::kEntryNameOffset;
using pvrusb::kEntrySize;
using pvrusb::kReceiveBufferSize;
using pvrusb::kReplyLimit;
using pvrusb::kShortReplyLimit;
using pvrusb::kWriteBlockSize;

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
