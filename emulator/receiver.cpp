#include "emulator/receiver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "emulator/os.h"
#include "emulator/wire.h"
#include "platform/pvr_window_abi.h"

namespace pvrsim {
namespace {

constexpr uint32_t kFail = 0x0001, kSuccess = 0x0002, kCancel = 0x0003, kTurbo = 0x0102, kDir = 0x1002,
                   kDirPart = 0x1003, kDirEnd = 0x1004, kDelete = 0x1005, kFileSend = 0x1008, kFileHeader = 0x1009,
                   kFileData = 0x100A, kFileEnd = 0x100B;
constexpr uint64_t kBlock = 65024;
constexpr size_t kMaxListEntries = (65535 - 8) / kEntrySize;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

std::string PathText(const uint8_t* data, size_t length) {
  const auto* text = reinterpret_cast<const char*>(data);
  return std::string(text, strnlen(text, length));
}

}  // namespace

Settings ReadSettings() {
  Settings s;
  s.disk = Env("PVRSIM_DISK");
  s.trace = Env("PVRSIM_TRACE");
  const std::string part = Env("PVRSIM_LIST_PART");
  if (!part.empty()) {
    const unsigned long n = std::strtoul(part.c_str(), nullptr, 10);
    if (n >= 1) s.listPartEntries = std::min<size_t>(n, kMaxListEntries);
  }
  std::stringstream faults(Env("PVRSIM_FAULTS"));
  std::string item;
  while (std::getline(faults, item, ',')) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = item.substr(0, eq);
    const uint64_t value = std::strtoull(item.c_str() + eq + 1, nullptr, 10);
    if (key == "crc") s.crcEvery = value;
    if (key == "drop") s.dropEvery = value;
    if (key == "unplug-after") s.unplugAfter = value;
  }
  return s;
}

Receiver& TheReceiver() {
  static Receiver receiver;
  return receiver;
}

Receiver::~Receiver() {
  JoinTasks();
  ReleaseWindow(pnpWindow_);
}

void Receiver::JoinTasks() {
  cancelTask_ = true;
  for (std::thread& t : tasks_) {
    if (t.joinable()) t.join();
  }
  tasks_.clear();
  cancelTask_ = false;
}

void Receiver::Init() {
  JoinTasks();
  std::lock_guard<std::mutex> lock(mutex_);
  ReleaseWindow(pnpWindow_);
  pnpWindow_ = nullptr;
  settings_ = ReadSettings();
  trace_ = std::ofstream();
  if (!settings_.trace.empty()) trace_.open(settings_.trace, std::ios::app);
  open_ = false;
  unplugged_ = false;
  replies_ = 0;
  dataBytes_ = 0;
  pending_.clear();
  turbo_ = false;
  state_ = State::Idle;
  listParts_.clear();
  file_ = std::fstream();
  taskPercent_ = 0;
}

bool Receiver::Attached() const {
  std::error_code ec;
  return !unplugged_ && !settings_.disk.empty() && std::filesystem::is_directory(settings_.disk, ec);
}

int32_t Receiver::StartPnpNotice(void* window) {
  std::lock_guard<std::mutex> lock(mutex_);
  RetainWindow(window);
  ReleaseWindow(pnpWindow_);
  pnpWindow_ = window;
  open_ = Attached();
  return open_ ? 1 : 0;
}

int32_t Receiver::TryDeviceOpen() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = Attached();
  return open_ ? 1 : 0;
}

int32_t Receiver::DeviceArrival(const char*) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Attached()) open_ = true;
  return open_ && !unplugged_ ? 1 : 0;
}

void Receiver::DeviceRemoval() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = false;
}

int32_t Receiver::Identify(uint32_t* vendor, uint32_t* product) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_ || unplugged_ || vendor == nullptr || product == nullptr) return 0;
  *vendor = 0x11DB;
  *product = 0x1000;
  return 1;
}

int32_t Receiver::Version(uint16_t* version) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_ || unplugged_ || version == nullptr) return 0;
  *version = 0x0100;
  return 1;
}

void Receiver::Trace(const char* direction, uint32_t command, size_t length) {
  if (!trace_.is_open()) return;
  char line[64];
  std::snprintf(line, sizeof line, "%s 0x%04x %zu\n", direction, static_cast<unsigned>(command), length);
  trace_ << line;
  trace_.flush();
}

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
  FinishPacket(packet.data(), packet.size(), command);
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
  Store32(five, 5);
  Reply(kFail, five, 4);
}

void Receiver::Unplug() {
  unplugged_ = true;
  open_ = false;
  pending_.clear();
  state_ = State::Idle;
  file_ = std::fstream();
  if (pnpWindow_ == nullptr) return;
  // A device-interface removal notification; the window copies it.
  const char name[] = "\\\\?\\usb#vid_11db&pid_1000#pvrsim";
  removal_.assign(28 + sizeof name, 0);
  const uint32_t size = static_cast<uint32_t>(removal_.size());
  const uint32_t type = PVR_DBT_DEVTYP_DEVICEINTERFACE;
  std::memcpy(&removal_[0], &size, 4);
  std::memcpy(&removal_[4], &type, 4);
  std::memcpy(&removal_[28], name, sizeof name);
  PostToWindow(pnpWindow_, PVR_WM_DEVICECHANGE, PVR_DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<intptr_t>(removal_.data()));
}

void Receiver::CountData(uint64_t bytes) {
  dataBytes_ += bytes;
  if (settings_.unplugAfter && dataBytes_ >= *settings_.unplugAfter && !unplugged_) Unplug();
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

void Receiver::SendNextBlock() {
  // The block is read straight into its packet: header (8), block offset (8), bytes.
  std::vector<uint8_t> packet = TakePacketBuffer(16 + kBlock);
  file_.read(reinterpret_cast<char*>(packet.data() + 16), static_cast<std::streamsize>(kBlock));
  const auto got = static_cast<uint64_t>(file_.gcount());
  if (got == 0) {
    RecyclePacketBuffer(std::move(packet));
    state_ = State::ReadEnd;
    Reply(kFileEnd);
    return;
  }
  packet.resize(16 + got);
  Store64(&packet[8], fileOffset_);
  fileOffset_ += got;
  state_ = State::ReadData;
  SendPacket(kFileData, std::move(packet));
  CountData(got);
}

void Receiver::HandleTransferRequest(const uint8_t* data, int32_t length) {
  if (length < 12) return ReplyFail();
  const uint8_t direction = data[0];
  const size_t pathSpace = Load16(data + 1);
  if (pathSpace < 1 || 3 + pathSpace + 8 > static_cast<size_t>(length)) return ReplyFail();
  const std::string path = PathText(data + 3, pathSpace);
  const uint64_t offset = Load64(data + 3 + pathSpace);
  const auto target = MapPath(settings_.disk, path);
  std::error_code ec;
  if (!target) return ReplyFail();
  filePath_ = *target;
  fileOffset_ = offset;
  if (direction == 1) {
    if (!std::filesystem::is_regular_file(filePath_, ec)) return ReplyFail();
    file_.open(filePath_, std::ios::in | std::ios::binary);
    if (!file_) return ReplyFail();
    file_.seekg(static_cast<std::streamoff>(offset));
    if (!file_) {
      file_.clear();
      file_.seekg(0, std::ios::end);
    }
    const Entry header = MakeEntry(std::filesystem::directory_entry(filePath_, ec));
    state_ = State::ReadHeader;
    Reply(kFileHeader, header.data(), header.size());
    return;
  }
  if (direction == 0) {
    if (!std::filesystem::is_directory(filePath_.parent_path(), ec) || std::filesystem::is_directory(filePath_, ec)) {
      return ReplyFail();
    }
    state_ = State::WriteHeader;
    writeEnd_ = offset;
    Reply(kSuccess);
    return;
  }
  ReplyFail();
}

int32_t Receiver::CommandSend(uint32_t command, const uint8_t* data, int32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_ || unplugged_ || length < 0 || (length > 0 && data == nullptr)) return 0;
  Trace("recv", command, static_cast<size_t>(length));
  std::error_code ec;
  switch (command) {
    case kTurbo:
      pending_.clear();
      if (length != 4) {
        ReplyFail();
      } else {
        turbo_ = data[3] != 0;
        Reply(kSuccess);
      }
      break;
    case kDir: {
      pending_.clear();
      state_ = State::Idle;
      file_ = std::fstream();
      const auto folder = MapPath(settings_.disk, PathText(data, static_cast<size_t>(length)));
      if (!folder || !std::filesystem::is_directory(*folder, ec)) {
        ReplyFail();
        break;
      }
      std::vector<Entry> entries;
      if (std::filesystem::weakly_canonical(*folder, ec) != std::filesystem::weakly_canonical(settings_.disk, ec)) {
        entries.push_back(MakeParentEntry(*folder));
      }
      for (const auto& item : std::filesystem::directory_iterator(*folder, ec)) entries.push_back(MakeEntry(item));
      listParts_.clear();
      for (size_t at = 0; at < entries.size(); at += settings_.listPartEntries) {
        std::vector<uint8_t> part;
        for (size_t i = at; i < entries.size() && i < at + settings_.listPartEntries; ++i) {
          part.insert(part.end(), entries[i].begin(), entries[i].end());
        }
        listParts_.push_back(std::move(part));
      }
      nextPart_ = 0;
      state_ = State::Listing;
      [[fallthrough]];
    }
    case kSuccess:
      if (state_ == State::Listing) {
        if (nextPart_ < listParts_.size()) {
          const std::vector<uint8_t>& part = listParts_[nextPart_++];
          Reply(kDirPart, part.data(), part.size());
        } else {
          state_ = State::Idle;
          Reply(kDirEnd);
        }
      } else if (state_ == State::ReadHeader || state_ == State::ReadData) {
        SendNextBlock();
      } else if (state_ == State::ReadEnd) {
        state_ = State::Idle;  // the end was acknowledged; nothing more to say
        file_ = std::fstream();
      }
      break;
    case kCancel:
      state_ = State::Idle;
      file_ = std::fstream();
      Reply(kSuccess);
      break;
    case kFail:
      state_ = State::Idle;  // the PC gave up the transfer; no reply
      file_ = std::fstream();
      break;
    case kDelete: {
      pending_.clear();
      state_ = State::Idle;
      const auto target = MapPath(settings_.disk, PathText(data, static_cast<size_t>(length)));
      if (target && std::filesystem::is_regular_file(*target, ec) && std::filesystem::remove(*target, ec)) {
        Reply(kSuccess);
      } else {
        ReplyFail();
      }
      break;
    }
    case kFileSend:
      pending_.clear();
      state_ = State::Idle;
      file_ = std::fstream();
      HandleTransferRequest(data, length);
      break;
    case kFileHeader:
      if (state_ != State::WriteHeader || length != static_cast<int32_t>(kEntrySize)) {
        state_ = State::Idle;
        ReplyFail();
        break;
      }
      writeTime_ = HeaderTime(data);
      if (!std::filesystem::exists(filePath_, ec)) std::ofstream(filePath_, std::ios::binary);
      file_.open(filePath_, std::ios::in | std::ios::out | std::ios::binary);
      if (!file_) {
        state_ = State::Idle;
        ReplyFail();
        break;
      }
      state_ = State::WriteData;
      Reply(kSuccess);
      break;
    case kFileData: {
      if (state_ != State::WriteData || length <= 8) {
        state_ = State::Idle;
        ReplyFail();
        break;
      }
      const uint64_t at = Load64(data);
      const auto n = static_cast<uint64_t>(length - 8);
      file_.seekp(static_cast<std::streamoff>(at));
      file_.write(reinterpret_cast<const char*>(data + 8), static_cast<std::streamsize>(n));
      if (!file_) {
        state_ = State::Idle;
        ReplyFail();
        break;
      }
      writeEnd_ = std::max(writeEnd_, at + n);
      Reply(kSuccess);
      CountData(n);
      break;
    }
    case kFileEnd:
      if (state_ != State::WriteData) {
        state_ = State::Idle;
        ReplyFail();
        break;
      }
      file_.close();
      std::filesystem::resize_file(filePath_, writeEnd_, ec);
      if (writeTime_) std::filesystem::last_write_time(filePath_, *writeTime_, ec);
      state_ = State::Idle;
      Reply(kSuccess);
      break;
    default:
      ReplyFail();
      break;
  }
  return 1;
}

int32_t Receiver::StartTask(bool toReceiver, const std::string& receiverPath, const std::string& pcPath,
                            void* window, int32_t message, uint64_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_ || unplugged_ || window == nullptr) return 0;
  const auto device = MapPath(settings_.disk, receiverPath);
  if (!device) return 0;
  std::error_code ec;
  const std::filesystem::path source = toReceiver ? PathFromName(pcPath) : *device;
  const std::filesystem::path dest = toReceiver ? *device : PathFromName(pcPath);
  if (!std::filesystem::is_regular_file(source, ec) || !std::filesystem::is_directory(dest.parent_path().empty() ? "." : dest.parent_path(), ec)) {
    return 0;
  }
  RetainWindow(window);
  taskPercent_ = 0;
  tasks_.emplace_back(&Receiver::RunTask, this, toReceiver, *device, PathFromName(pcPath), window, message,
                      offset);
  return 1;
}

int32_t Receiver::CancelTask() {
  cancelTask_ = true;
  return 1;
}

void Receiver::RunTask(bool toReceiver, std::filesystem::path device, std::filesystem::path pc, void* window,
                       int32_t message, uint64_t offset) {
  const std::filesystem::path& source = toReceiver ? pc : device;
  const std::filesystem::path& dest = toReceiver ? device : pc;
  bool ok = false;
  {
    std::ifstream in(source, std::ios::binary);
    std::fstream out;
    std::error_code ec;
    if (offset == 0 || !std::filesystem::exists(dest, ec)) {
      out.open(dest, std::ios::out | std::ios::binary | std::ios::trunc);
    } else {
      out.open(dest, std::ios::in | std::ios::out | std::ios::binary);
    }
    const uint64_t total = std::filesystem::file_size(source, ec);
    in.seekg(static_cast<std::streamoff>(offset));
    out.seekp(static_cast<std::streamoff>(offset));
    ok = static_cast<bool>(in) && static_cast<bool>(out);
    std::vector<char> block(kBlock);
    uint64_t done = offset;
    while (ok) {
      in.read(block.data(), static_cast<std::streamsize>(block.size()));
      const auto got = static_cast<uint64_t>(in.gcount());
      if (got == 0) break;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (unplugged_ || cancelTask_) {
          ok = false;
          break;
        }
        // The block crosses the cable as a data packet (offset and bytes), traced as one.
        Trace(toReceiver ? "recv" : "send", kFileData, 8 + got);
        CountData(got);
        if (unplugged_) {
          ok = false;
          break;
        }
      }
      out.write(block.data(), static_cast<std::streamsize>(got));
      if (!out) ok = false;
      done += got;
      if (total > 0) taskPercent_ = static_cast<int32_t>(done * 100 / total);
    }
    out.close();
    if (ok) {
      std::filesystem::resize_file(dest, done, ec);
      const auto when = std::filesystem::last_write_time(source, ec);
      if (!ec) std::filesystem::last_write_time(dest, when, ec);
    }
  }
  PostToWindow(window, PVR_WM_COMMAND, static_cast<uintptr_t>(message), ok ? 1 : 0);
  ReleaseWindow(window);
}

}  // namespace pvrsim
