// The command exchanges with the receiver. Each runs under the protocol's lock; callers retry.
#include "copier/PvrReceiver/protocol.h"

#include <algorithm>
#include <cstring>

namespace copier {

TReply ParseReply(const pvrusbex::TPvrUsbEntries& usb, const uint8_t* buffer, int32_t count) {
  TReply r;
  if (buffer == nullptr || count <= 0) {
    r.reason = kReasonNothingTransferred;
    return r;
  }
  if (count < 4 || usb.Get16bit == nullptr || usb.Get32bit == nullptr || usb.GetCrc16 == nullptr) {
    r.reason = kReasonMalformed;
    return r;
  }
  const int32_t length = usb.Get16bit(buffer);
  if (length > count || length < 8) {
    r.reason = kReasonMalformed;
    return r;
  }
  if (usb.GetCrc16(buffer + 4, length - 4) != usb.Get16bit(buffer + 2)) {
    r.reason = kReasonBadCheck;
    return r;
  }
  r.ok = true;
  r.code = usb.Get32bit(buffer + 4);
  r.data = buffer + 8;
  r.length = length - 8;
  return r;
}

bool ProtocolEntriesPresent(const pvrusbex::TPvrUsbEntries& usb) {
  return usb.UsbCommandSend != nullptr && usb.UsbRead != nullptr && usb.GetCrc16 != nullptr &&
         usb.Get16bit != nullptr && usb.Get32bit != nullptr && usb.Put16bit != nullptr && usb.Put32bit != nullptr &&
         usb.ExtractMjd != nullptr && usb.MakeMjd != nullptr;
}

TPvrProtocol::TPvrProtocol(const pvrusbex::TPvrUsbEntries& usb, const platform::Clock& clock)
    : usb_(usb), clock_(clock), receive_(kReceiveBufferSize) {}

void TPvrProtocol::SetAttemptRetry(uint8_t value) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  attemptRetry_ = value;
}

int32_t TPvrProtocol::Fail(int32_t code) const { return connected_ ? code : kPvrNotConnected; }

int32_t TPvrProtocol::NegativeCode(int32_t code) const {
  if (!connected_) return -kPvrNotConnected;
  if (code == 0) return -MakeDeviceError(kReasonNothingTransferred);
  return -code;
}

bool TPvrProtocol::SendCommand(int32_t command, const void* data, int32_t length) {
  return usb_.UsbCommandSend != nullptr && usb_.UsbCommandSend(command, data, length) != 0;
}

int32_t TPvrProtocol::ReadReply(int32_t limit, bool clear) {
  if (clear) std::fill(receive_.begin(), receive_.end(), uint8_t{0});
  if (usb_.UsbRead == nullptr) return 0;
  const int32_t n = usb_.UsbRead(receive_.data(), limit);
  // A library that claims more than it may place is not trusted beyond the limit.
  return std::clamp(n, 0, limit);
}

int32_t TPvrProtocol::ReadReplyInto(uint8_t* place) {
  if (usb_.UsbRead == nullptr) return 0;
  return std::clamp(usb_.UsbRead(place, kReplyLimit), 0, kReplyLimit);
}

TReply TPvrProtocol::Reply(int32_t limit, bool clear) {
  const int32_t n = ReadReply(limit, clear);
  return ParseReply(usb_, receive_.data(), n);
}

namespace {

std::vector<uint8_t> PathData(const std::string& path) {
  std::vector<uint8_t> data(path.begin(), path.end());
  data.push_back(0);
  return data;
}

}  // namespace

bool TPvrProtocol::TurboExchange(bool on) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!ProtocolEntriesPresent(usb_)) return false;
  const uint8_t data[4] = {0, 0, 0, static_cast<uint8_t>(on ? 1 : 0)};
  if (!SendCommand(kCmdTurbo, data, 4)) return false;
  const TReply r = Reply(kShortReplyLimit, true);
  return r.ok && r.code == kCmdSuccess;
}

bool TPvrProtocol::ListingExchange(const std::string& dir, std::vector<TEntryBytes>& entries, int32_t& code) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  code = kPvrNotConnected;
  entries.clear();
  if (!ProtocolEntriesPresent(usb_)) {
    code = Fail(MakeDeviceError(kReasonNothingTransferred));
    return false;
  }
  const std::vector<uint8_t> request = PathData(dir);
  if (!SendCommand(kCmdHddDir, request.data(), static_cast<int32_t>(request.size()))) {
    code = Fail(MakeDeviceError(kReasonNothingTransferred));
    return false;
  }
  for (;;) {
    const TReply r = Reply(kReplyLimit, true);
    if (!r.ok) {
      code = Fail(MakeDeviceError(r.reason));
      return false;
    }
    if (r.code == kCmdHddDirPart) {
      for (int32_t at = 0; at + kEntrySize <= r.length; at += kEntrySize) {
        TEntryBytes e;
        std::memcpy(e.data(), r.data + at, kEntrySize);
        entries.push_back(e);
      }
      if (!SendCommand(kCmdSuccess, nullptr, 0)) {
        code = Fail(MakeDeviceError(kReasonNothingTransferred));
        return false;
      }
    } else if (r.code == kCmdHddDirEnd) {
      code = 0;
      return true;
    } else {
      code = Fail(MakeDeviceError(kReasonUnexpectedReply));
      return false;
    }
  }
}

bool TPvrProtocol::DeleteExchange(const std::string& path, int32_t& code) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!ProtocolEntriesPresent(usb_)) {
    code = Fail(MakeDeviceError(kReasonNothingTransferred));
    return false;
  }
  const std::vector<uint8_t> request = PathData(path);
  if (!SendCommand(kCmdHddDelete, request.data(), static_cast<int32_t>(request.size()))) {
    code = Fail(MakeDeviceError(kReasonNothingTransferred));
    return false;
  }
  const TReply r = Reply(kShortReplyLimit, true);
  if (!r.ok) {
    code = Fail(MakeDeviceError(r.reason));
    return false;
  }
  if (r.code != kCmdSuccess) {
    code = Fail(MakeDeviceError(kReasonUnexpectedReply));
    return false;
  }
  code = 0;
  return true;
}

namespace {

// The transfer request: direction, path length + 1, path, 0, 64-bit offset.
std::vector<uint8_t> TransferRequest(const pvrusbex::TPvrUsbEntries& usb, uint8_t direction, const std::string& path,
                                     int64_t offset) {
  const size_t n = path.size();
  std::vector<uint8_t> data(n + 12, 0);
  data[0] = direction;
  usb.Put16bit(&data[1], static_cast<uint16_t>(n + 1));
  std::memcpy(&data[3], path.data(), n);
  data[n + 3] = 0;
  usb.Put32bit(&data[n + 4], static_cast<uint32_t>(static_cast<uint64_t>(offset) >> 32));
  usb.Put32bit(&data[n + 8], static_cast<uint32_t>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu));
  return data;
}

}  // namespace

namespace {

// One read in progress: where its bytes go and how many are taken. A data block taken whole
// into dest is copied into the read-ahead buffer only when no other block follows it
// (KeepLastBlock): ahead always ends up holding the last block received.
struct ReadInProgress {
  TReadAhead& ahead;
  uint8_t* dest;
  int32_t wanted;
  int32_t& got;
  int64_t& position;
  int64_t skip;  // bytes of the first blocks before the position asked for
  const uint8_t* lastBlockInDest = nullptr;

  void KeepLastBlock() {
    if (lastBlockInDest == nullptr) return;
    std::memcpy(ahead.Buffer.data(), lastBlockInDest, static_cast<size_t>(ahead.BufferLength));
    lastBlockInDest = nullptr;
  }

  // A data block's bytes (those after its offset) into dest, as far as wanted, and into the
  // read-ahead buffer.
  void TakeBlock(const uint8_t* bytes, int32_t length, int64_t blockOffset) {
    if (skip > 0) {
      // A block shorter than the part to skip passes the rest of the skip on.
      const int32_t drop = static_cast<int32_t>(std::min<int64_t>(skip, length));
      bytes += drop;
      length -= drop;
      blockOffset += drop;
      skip -= drop;
    }
    if (length > TReadAhead::kBufferSize) length = TReadAhead::kBufferSize;
    const int32_t take = std::min(length, wanted - got);
    if (bytes != dest + got) std::memcpy(dest + got, bytes, static_cast<size_t>(take));
    ahead.BufferLength = length;
    ahead.BufferPosition = blockOffset;
    if (take < length) {
      // The block's rest is kept for the next read; the reply buffer is reused at once.
      std::memcpy(ahead.Buffer.data(), bytes, static_cast<size_t>(length));
      lastBlockInDest = nullptr;
    } else {
      // The whole block went to dest: it is copied into the read-ahead buffer from there,
      // once it is known to be the last block received.
      lastBlockInDest = dest + got;
    }
    got += take;
    position += take;
  }
};

}  // namespace

void TPvrProtocol::GiveUpTransfer() {
  uint8_t five[4];
  usb_.Put32bit(five, 5);
  SendCommand(kCmdFail, five, 4);
}

// The transfer request of a read from offset on, and the file's header in reply, taken: the
// header is the file's entry as the receiver has it now, and its size bounds the read.
bool TPvrProtocol::OpenRead(const std::string& path, int64_t offset, TReadAhead& ahead, int32_t& code) {
  const std::vector<uint8_t> request = TransferRequest(usb_, 1, path, offset);
  if (!SendCommand(kCmdHddFileSend, request.data(), static_cast<int32_t>(request.size()))) {
    code = Fail(MakeDeviceError(kReasonNothingTransferred));
    return false;
  }
  const TReply r = Reply(kReplyLimit, false);
  if (!r.ok) {
    code = Fail(MakeDeviceError(r.reason));
    return false;
  }
  if (r.code != kCmdHddFileHeader) {
    code = Fail(MakeDeviceError(kReasonNothingTransferred));
    return false;
  }
  if (r.length != kEntrySize) {
    GiveUpTransfer();
    code = Fail(MakeDeviceError(kReasonMalformed));
    return false;
  }
  const uint64_t high = usb_.Get32bit(r.data + kEntrySizeOffset);
  const uint64_t low = usb_.Get32bit(r.data + kEntrySizeOffset + 4);
  ahead.ReportedSize = static_cast<int64_t>(((high << 32) | low) & 0x7FFFFFFFFFFFFFFFull);
  if (!SendCommand(kCmdSuccess, nullptr, 0)) {
    code = Fail(MakeDeviceError(kReasonNothingTransferred));
    return false;
  }
  return true;
}

// The next reply of a read, with a data block's offset. When a whole reply fits in dest
// from the end of the bytes already taken, less its head, it is received in place: its head
// lands on the last bytes taken, which are kept aside and put back at once, and its bytes
// need no second copy.
TReply TPvrProtocol::NextReadReply(uint8_t* dest, int32_t wanted, int32_t got, bool skipping, int64_t& blockOffset) {
  constexpr int32_t kDataHead = 16;  // header and block offset before a data block's bytes
  uint8_t* place = nullptr;
  uint8_t kept[kDataHead] = {};
  TReply r;
  if (!skipping && got >= kDataHead && static_cast<int64_t>(wanted) - got + kDataHead >= kReplyLimit) {
    place = dest + got - kDataHead;
    std::memcpy(kept, place, kDataHead);
    r = ParseReply(usb_, place, ReadReplyInto(place));
  } else {
    r = Reply(kReplyLimit, false);
  }
  blockOffset = 0;
  if (r.ok && r.code == kCmdHddFileData && r.length > 8) {
    const uint64_t high = usb_.Get32bit(r.data);
    const uint64_t low = usb_.Get32bit(r.data + 4);
    blockOffset = static_cast<int64_t>((high << 32) | low);
  }
  if (place != nullptr) std::memcpy(place, kept, kDataHead);
  return r;
}

bool TPvrProtocol::ReadExchange(const std::string& path, int64_t& position, TReadAhead& ahead, uint8_t* dest,
                                int32_t wanted, int32_t& got, int32_t& code) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  got = 0;
  if (!ProtocolEntriesPresent(usb_)) {
    code = Fail(MakeDeviceError(kReasonNothingTransferred));
    return false;
  }
  const int64_t offset = position - position % 512;
  if (!OpenRead(path, offset, ahead, code)) return false;
  ReadInProgress read{ahead, dest, wanted, got, position, position - offset};
  const auto fail = [&](int32_t reason) {
    read.KeepLastBlock();
    code = Fail(MakeDeviceError(reason));
    return false;
  };
  for (;;) {
    int64_t blockOffset = 0;
    const TReply r = NextReadReply(dest, wanted, got, read.skip > 0, blockOffset);
    if (!r.ok) return fail(r.reason);
    if (r.code == kCmdHddFileEnd) {
      read.KeepLastBlock();
      SendCommand(kCmdSuccess, nullptr, 0);
      code = 0;
      return true;
    }
    if (r.code != kCmdHddFileData) return fail(kReasonNothingTransferred);
    if (r.length <= 8) {
      read.KeepLastBlock();
      GiveUpTransfer();
      code = Fail(MakeDeviceError(kReasonMalformed));
      return false;
    }
    read.TakeBlock(r.data + 8, r.length - 8, blockOffset);
    if (got >= wanted) {
      // Enough: the rest of the transfer is cancelled.
      read.KeepLastBlock();
      if (SendCommand(kCmdCancel, nullptr, 0)) ReadReply(kReplyLimit, false);
      code = 0;
      return true;
    }
    if (!SendCommand(kCmdSuccess, nullptr, 0)) return fail(kReasonNothingTransferred);
  }
}

bool TPvrProtocol::WriteExchange(const std::string& path, const TPvrFileInfo& info, const uint8_t* data,
                                 int32_t count, int64_t offset, int32_t& code, uint8_t* lent) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  if (!ProtocolEntriesPresent(usb_)) {
    code = Fail(MakeDeviceError(kReasonNothingTransferred));
    return false;
  }
  const auto expect = [&](int32_t failReason, bool parseFailGivesReason) {
    const TReply r = Reply(kReplyLimit, false);
    if (!r.ok) {
      code = Fail(MakeDeviceError(parseFailGivesReason ? r.reason : failReason));
      return false;
    }
    if (r.code != kCmdSuccess) {
      code = Fail(MakeDeviceError(failReason));
      return false;
    }
    return true;
  };
  const std::vector<uint8_t> request = TransferRequest(usb_, 0, path, offset);
  if (!SendCommand(kCmdHddFileSend, request.data(), static_cast<int32_t>(request.size()))) {
    code = Fail(MakeDeviceError(kReasonNothingTransferred));
    return false;
  }
  if (!expect(kReasonNothingTransferred, true)) return false;

  // The header entry: date and time, a file's type, size, name, attribute.
  TEntryBytes header{};
  common::LocalDateTime stamp;
  if (!FileDateToDateTime(info.Time, stamp)) stamp = clock_.Now();
  usb_.Put16bit(&header[kEntryMjdOffset], static_cast<uint16_t>(usb_.MakeMjd(stamp.year, stamp.month, stamp.day) & 0xFFFF));
  header[kEntryHourOffset] = static_cast<uint8_t>(stamp.hour);
  header[kEntryMinuteOffset] = static_cast<uint8_t>(stamp.minute);
  header[kEntrySecondOffset] = static_cast<uint8_t>(stamp.second);
  header[kEntryTypeOffset] = kEntryTypeFile;
  usb_.Put32bit(&header[kEntrySizeOffset], static_cast<uint32_t>(static_cast<uint64_t>(info.Size) >> 32));
  usb_.Put32bit(&header[kEntrySizeOffset + 4], static_cast<uint32_t>(static_cast<uint64_t>(info.Size) & 0xFFFFFFFFu));
  const size_t nameLength = std::min<size_t>(info.Name.size(), kEntryNameEnd - kEntryNameOffset);
  std::memcpy(&header[kEntryNameOffset], info.Name.data(), nameLength);
  // The attribute bits go where a listing carries them: the word's top 8 bits.
  usb_.Put32bit(&header[kEntryAttrOffset], static_cast<uint32_t>(info.Attr & 0xFF) << kEntryAttrShift);
  if (!SendCommand(kCmdHddFileHeader, header.data(), kEntrySize)) {
    code = Fail(MakeDeviceError(kReasonNothingTransferred));
    return false;
  }
  if (!expect(kReasonUnexpectedReply, true)) return false;

  if (data != nullptr && count > 0) {
    // One packet's data at a time: the block's offset, then its bytes.
    constexpr int32_t kOffsetSize = 8;
    std::vector<uint8_t>& copy = send_;
    for (int32_t done = 0; done < count;) {
      const int32_t length = std::min(count - done, kWriteBlockSize);
      const auto blockOffset = static_cast<uint64_t>(offset + done);
      const bool inPlace = lent != nullptr && done >= kOffsetSize;
      uint8_t* packet = nullptr;
      std::array<uint8_t, kOffsetSize> kept{};
      if (inPlace) {
        packet = lent + done - kOffsetSize;
        std::memcpy(kept.data(), packet, kOffsetSize);
      } else {
        // Every byte of the reused packet is set here: it needs no clearing.
        copy.resize(static_cast<size_t>(kWriteBlockSize) + kOffsetSize);
        packet = copy.data();
        std::memcpy(packet + kOffsetSize, data + done, static_cast<size_t>(length));
      }
      usb_.Put32bit(packet, static_cast<uint32_t>(blockOffset >> 32));
      usb_.Put32bit(packet + 4, static_cast<uint32_t>(blockOffset & 0xFFFFFFFFu));
      const bool sent = SendCommand(kCmdHddFileData, packet, length + kOffsetSize);
      if (inPlace) std::memcpy(packet, kept.data(), kOffsetSize);
      if (!sent) {
        code = Fail(MakeDeviceError(kReasonNothingTransferred));
        return false;
      }
      if (!expect(kReasonNothingTransferred, true)) return false;
      done += length;
    }
  }
  if (!SendCommand(kCmdHddFileEnd, nullptr, 0)) {
    code = Fail(MakeDeviceError(kReasonNothingTransferred));
    return false;
  }
  if (!expect(kReasonUnexpectedReply, false)) return false;
  code = 0;
  return true;
}

}  // namespace copier
