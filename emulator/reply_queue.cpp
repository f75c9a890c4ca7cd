// The replies waiting to be read: packets framed in the session's byte order, lost or
// damaged replies as the fault settings ask, buffers reused between reads.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "emulator/receiver.h"
#include "pvrusb/packet.h"
#include "pvrusb/wire.h"

namespace pvrsim {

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

void Receiver::SendPacket(uint32_t command, std::vector<uint8_t> packet) {
  ++replies_;
  Trace("send", command, packet.size() - 8);
  if (settings_.dropEvery != 0 && replies_ % settings_.dropEvery == 0) {
    RecyclePacketBuffer(std::move(packet));
    pending_.emplace_back();
    return;
  }
  // The header as FinishPacket writes it, with this library's own check value.
  Store16(&packet[0], static_cast<uint16_t>(packet.size()), settings_.order);
  Store32(&packet[4], command, settings_.order);
  Store16(&packet[2], Crc16(&packet[4], packet.size() - 4), settings_.order);
  if (settings_.crcEvery != 0 && replies_ % settings_.crcEvery == 0) packet[3] ^= 0x5A;
  pending_.push_back(std::move(packet));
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
  std::vector<uint8_t> packet = std::move(pending_.front());
  pending_.pop_front();
  if (packet.empty()) return 0;  // a lost reply
  const size_t n = std::min(packet.size(), static_cast<size_t>(limit));
  std::memcpy(buffer, packet.data(), n);
  RecyclePacketBuffer(std::move(packet));
  return static_cast<int32_t>(n);
}

}  // namespace pvrsim
