// The replies waiting to be read: packets framed in the session's byte order, lost or
// damaged replies as the fault settings ask, buffers reused between reads.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "emulator/receiver.h"
#include "pvrusb/packet.h"
#include "pvrusb/wire.h"

namespace emulator {

using namespace pvrusb;  // the command codes

std::vector<uint8_t> Receiver::TakePacketBuffer(size_t size) {
  std::vector<uint8_t> packet;
  if (!spare_.empty()) {
    packet = std::move(spare_.back());
    spare_.pop_back();
  }
  // A reused buffer keeps its bytes: only growth beyond its last size is cleared.
  packet.resize(size);
  return packet;
}

void Receiver::RecyclePacketBuffer(std::vector<uint8_t> packet) {
  constexpr size_t kMaxSpare = 4;
  if (packet.capacity() > 0 && spare_.size() < kMaxSpare) spare_.push_back(std::move(packet));
}

// The header as FinishPacket writes it, with this library's own check value.
void Receiver::Frame(uint8_t* packet, size_t size, uint32_t command, bool damaged) const {
  Store16(&packet[0], static_cast<uint16_t>(size), settings_.order);
  Store32(&packet[4], command, settings_.order);
  Store16(&packet[2], Crc16(&packet[4], size - 4), settings_.order);
  if (damaged) packet[3] ^= 0x5A;
}

void Receiver::SendPacket(uint32_t command, std::vector<uint8_t> packet) {
  ++replies_;
  Trace("send", command, packet.size() - 8);
  if (settings_.dropEvery != 0 && replies_ % settings_.dropEvery == 0) {
    RecyclePacketBuffer(std::move(packet));
    pending_.emplace_back();
    return;
  }
  const bool damaged = settings_.crcEvery != 0 && replies_ % settings_.crcEvery == 0;
  Frame(packet.data(), packet.size(), command, damaged);
  pending_.push_back(Pending{std::move(packet), 0, false});
}

void Receiver::SendFileBlock(std::vector<uint8_t> head, size_t fileBytes) {
  ++replies_;
  Trace("send", kCmdHddFileData, head.size() - 8 + fileBytes);
  if (settings_.dropEvery != 0 && replies_ % settings_.dropEvery == 0) {
    RecyclePacketBuffer(std::move(head));
    pending_.emplace_back();
    return;
  }
  const bool damaged = settings_.crcEvery != 0 && replies_ % settings_.crcEvery == 0;
  pending_.push_back(Pending{std::move(head), fileBytes, damaged});
}

size_t Receiver::ReadFileAt(uint64_t offset, uint8_t* into, size_t count) { return file_.ReadAt(offset, into, count); }

void Receiver::CloseFile() {
  WriteStaged();
  for (Pending& entry : pending_) {
    if (entry.fileBytes == 0) continue;
    const size_t head = entry.packet.size();
    entry.packet.resize(head + entry.fileBytes);
    const size_t got = ReadFileAt(Load64(&entry.packet[8], settings_.order), &entry.packet[head], entry.fileBytes);
    entry.packet.resize(head + got);
    entry.fileBytes = 0;
    Frame(entry.packet.data(), entry.packet.size(), kCmdHddFileData, entry.damaged);
  }
  file_.Close();
}

void Receiver::Reply(uint32_t command, const uint8_t* data, size_t length) {
  std::vector<uint8_t> packet = TakePacketBuffer(8 + length);
  if (length > 0) std::memcpy(&packet[8], data, length);
  SendPacket(command, std::move(packet));
}

void Receiver::ReplyFail() {
  uint8_t five[4];
  Store32(five, 5, settings_.order);
  Reply(kCmdFail, five, 4);
}

int32_t Receiver::Read(uint8_t* buffer, int32_t limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_ || unplugged_ || buffer == nullptr || limit <= 0 || pending_.empty()) return 0;
  Pending entry = std::move(pending_.front());
  pending_.pop_front();
  std::vector<uint8_t>& packet = entry.packet;
  if (packet.empty()) return 0;  // a lost reply
  const size_t head = packet.size();
  if (entry.fileBytes > 0) {
    // A block that fits is read from the file into the reader's buffer and framed there;
    // one that does not is framed whole and cut like any other reply.
    const bool fits = static_cast<size_t>(limit) >= head + entry.fileBytes;
    if (!fits) packet.resize(head + entry.fileBytes);
    uint8_t* into = fits ? buffer : packet.data();
    if (fits) std::memcpy(buffer, packet.data(), head);
    const size_t got = ReadFileAt(Load64(&packet[8], settings_.order), into + head, entry.fileBytes);
    Frame(into, head + got, kCmdHddFileData, entry.damaged);
    if (fits) {
      RecyclePacketBuffer(std::move(packet));
      return static_cast<int32_t>(head + got);
    }
    packet.resize(head + got);
  }
  const size_t n = std::min(packet.size(), static_cast<size_t>(limit));
  std::memcpy(buffer, packet.data(), n);
  RecyclePacketBuffer(std::move(packet));
  return static_cast<int32_t>(n);
}

}  // namespace emulator
