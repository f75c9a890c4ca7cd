// The command protocol: packets and replies exchanged with the receiver, the receive buffer
// every exchange reads into, and the retry rule around an exchange. It needs only the vendor
// library's entry points, so it is tested against the fake library alone.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "copier/PvrReceiver/PvrReceiver.h"
#include "copier/pvrusbex/pvrusbex.h"
#include "platform/clock.h"
#include "pvrusb/packet.h"

namespace copier {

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
using pvrusb::kEntryHourOffset;
using pvrusb::kEntryMinuteOffset;
using pvrusb::kEntryMjdOffset;
using pvrusb::kEntryNameEnd;
using pvrusb::kEntryNameMax;
using pvrusb::kEntryNameOffset;
using pvrusb::kEntrySecondOffset;
using pvrusb::kEntrySize;
using pvrusb::kEntrySizeOffset;
using pvrusb::kEntryTypeDirectory;
using pvrusb::kEntryTypeFile;
using pvrusb::kEntryTypeOffset;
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

// The file data of the last block a read received, kept for the next read of that handle.
// A data block comes in one reply of at most kReplyLimit bytes, so it always fits.
struct TReadAhead {
  static constexpr int32_t kBufferSize = 69632;
  // Not cleared: only its first BufferLength bytes are ever read, and a block fills them.
  std::array<uint8_t, kBufferSize> Buffer;
  int32_t BufferLength = 0;
  int64_t BufferPosition = 0;
  // The file's size as the header of the last read exchange gave it (-1: none yet), so a
  // reader learns a growing file's new end without listing its folder.
  int64_t ReportedSize = -1;
};
static_assert(TReadAhead::kBufferSize >= kReplyLimit, "a data block must fit the read-ahead buffer");

// The exchanges with one receiver. Each holds Lock() while it runs and tries once; callers
// wrap it in WithRetries. Whether the receiver is connected is kept here, because every
// failure code depends on it.
class TPvrProtocol {
 public:
  // usb must outlive the protocol; clock stamps files written without a valid time.
  TPvrProtocol(const pvrusbex::TPvrUsbEntries& usb, const platform::Clock& clock);
  TPvrProtocol(const TPvrProtocol&) = delete;
  TPvrProtocol& operator=(const TPvrProtocol&) = delete;

  const pvrusbex::TPvrUsbEntries& Usb() const { return usb_; }
  std::recursive_mutex& Lock() { return lock_; }

  bool Connected() const { return connected_; }
  void SetConnected(bool value) { connected_ = value; }
  uint8_t AttemptRetry() const { return attemptRetry_; }
  void SetAttemptRetry(uint8_t value);

  // The retry rule of every command exchange: tried at most AttemptRetry() + 1 times, without
  // delay, and not again once the receiver is reported removed.
  template <typename Attempt>
  bool WithRetries(Attempt&& attempt) {
    for (int left = attemptRetry_; connected_ && left >= 0; --left) {
      if (attempt()) return true;
    }
    return false;
  }

  // The failure code of an exchange: kPvrNotConnected when not connected, else code.
  int32_t Fail(int32_t code) const;
  // A failure code as a handle operation's negative result.
  int32_t NegativeCode(int32_t code) const;

  // Exchanges: true on success; code set on failure.
  bool TurboExchange(bool on);
  bool ListingExchange(const std::string& dir, std::vector<TEntryBytes>& entries, int32_t& code);
  bool DeleteExchange(const std::string& path, int32_t& code);
  // Reads from position on: fills dest with up to wanted bytes (got), advances position by
  // them and keeps the last block received in ahead.
  bool ReadExchange(const std::string& path, int64_t& position, TReadAhead& ahead, uint8_t* dest, int32_t wanted,
                    int32_t& got, int32_t& code);
  // Writes count bytes of data from offset on. When lent is data itself (writable), every data
  // packet after the first is framed in place: the 8 bytes before its block, which belong to
  // the block already sent, hold its offset while it is sent and get their bytes back at once,
  // so a block is not copied. Without lent each block is copied into a packet of its own.
  bool WriteExchange(const std::string& path, const TPvrFileInfo& info, const uint8_t* data, int32_t count,
                     int64_t offset, int32_t& code, uint8_t* lent = nullptr);

 private:
  bool SendCommand(int32_t command, const void* data, int32_t length);
  // One reply into the receive buffer; its length (0 when nothing came).
  int32_t ReadReply(int32_t limit, bool clear);
  // One reply of at most kReplyLimit bytes into place instead.
  int32_t ReadReplyInto(uint8_t* place);
  TReply Reply(int32_t limit, bool clear);
  // The steps of a read (ReadExchange).
  bool OpenRead(const std::string& path, int64_t offset, TReadAhead& ahead, int32_t& code);
  TReply NextReadReply(uint8_t* dest, int32_t wanted, int32_t got, bool skipping, int64_t& blockOffset);
  // Tells the receiver the PC gives the transfer up.
  void GiveUpTransfer();

  const pvrusbex::TPvrUsbEntries& usb_;
  const platform::Clock& clock_;
  std::recursive_mutex lock_;
  bool connected_ = false;
  uint8_t attemptRetry_ = 3;
  std::vector<uint8_t> receive_;
  std::vector<uint8_t> send_;  // a write's data packet, reused from block to block
};

}  // namespace copier
