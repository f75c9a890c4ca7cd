#include "emulator/receiver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "emulator/os.h"
#include "platform/native_path.h"
#include "platform/pc_dir.h"
#include "pvrusb/packet.h"
#include "pvrusb/window.h"
#include "pvrusb/wire.h"

namespace pvrsim {

using namespace pvrusb;  // the command codes and the entry layout

namespace {

constexpr uint64_t kBlock = pvrusb::kWriteBlockSize;  // the data of one file-data packet
constexpr size_t kMaxPacket = pvrusb::kReplyLimit;
constexpr size_t kMaxCommandData = kMaxPacket - pvrusb::kPacketHeaderSize;  // what one packet can carry
constexpr size_t kMaxListEntries = kMaxCommandData / kEntrySize;
constexpr auto kWatchInterval = std::chrono::milliseconds(50);
constexpr char kDevicePath[] = "\\\\?\\usb#vid_11db&pid_1000#pvrsim";

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

std::string PathText(const uint8_t* data, size_t length) {
  const auto* text = reinterpret_cast<const char*>(data);
  return std::string(text, strnlen(text, length));
}

// A path as a command carries it: not empty, its one zero byte the last of the data.
bool WellFormedPath(const uint8_t* data, size_t length) {
  return data != nullptr && length >= 2 && data[length - 1] == 0 &&
         strnlen(reinterpret_cast<const char*>(data), length) == length - 1;
}

std::string LastComponent(const std::string& path) {
  const size_t at = path.rfind('\\');
  return at == std::string::npos ? path : path.substr(at + 1);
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
    if (key == "unplug-at" && value > 0) s.unplugAt = value;
    if (key == "data-ms") s.dataDelayMs = value;
  }
  if (Env("PVRSIM_BYTEORDER") == "little") s.order = ByteOrder::Little;
  return s;
}

Receiver& TheReceiver() {
  static Receiver receiver;
  return receiver;
}

Receiver::~Receiver() {
  StopWatch();
  JoinTasks();
  ReleaseWindow(pnpWindow_);
}

void Receiver::JoinTasks() {
  cancelTask_ = true;
  for (Task& t : tasks_) {
    if (t.thread.joinable()) t.thread.join();
  }
  tasks_.clear();
  cancelTask_ = false;
}

void Receiver::ReapFinishedTasks() {
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    if (it->done->load()) {
      if (it->thread.joinable()) it->thread.join();
      it = tasks_.erase(it);
    } else {
      ++it;
    }
  }
}

void Receiver::StopWatch() {
  stopWatch_ = true;
  if (watcher_.joinable()) watcher_.join();
  stopWatch_ = false;
}

// Plug and play: while the copier's window is known, the disk folder's appearing is an
// arrival and its going away a removal, told through the device-change message.
void Receiver::Watch() {
  while (!stopWatch_) {
    std::this_thread::sleep_for(kWatchInterval);
    std::lock_guard<std::mutex> lock(mutex_);
    if (pnpWindow_ == nullptr || unplugged_) continue;
    const bool present = Attached();
    if (present && !announced_ && !open_) {
      announced_ = true;
      Announce(pvrusb::kDbtDeviceArrival);
    } else if (!present && announced_) {
      announced_ = false;
      open_ = false;
      Announce(pvrusb::kDbtDeviceRemoveComplete);
    }
  }
}

// A device-interface notification with the device path at its offset; it stays valid until
// the next session, as the window may read it later.
void Receiver::Announce(uint32_t event) {
  std::vector<uint8_t>& block = event == pvrusb::kDbtDeviceArrival ? arrival_ : removal_;
  block.assign(pvrusb::kDbtDevicePathOffset + sizeof kDevicePath, 0);
  const uint32_t size = static_cast<uint32_t>(block.size());
  const uint32_t type = pvrusb::kDbtDevTypDeviceInterface;
  std::memcpy(&block[0], &size, 4);
  std::memcpy(&block[4], &type, 4);
  std::memcpy(&block[pvrusb::kDbtDevicePathOffset], kDevicePath, sizeof kDevicePath);
  PostToWindow(pnpWindow_, pvrusb::kWmDeviceChange, event, reinterpret_cast<intptr_t>(block.data()));
}

void Receiver::Init() {
  StopWatch();
  JoinTasks();
  std::lock_guard<std::mutex> lock(mutex_);
  ReleaseWindow(pnpWindow_);
  pnpWindow_ = nullptr;
  settings_ = ReadSettings();
  order_ = settings_.order;
  commands_ = 0;
  announced_ = false;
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
  announced_ = open_;
  if (window != nullptr && !watcher_.joinable()) {
    try {
      watcher_ = std::thread(&Receiver::Watch, this);
    } catch (const std::exception&) {
      // Without the watcher the copier still finds the receiver with its poll timer.
    }
  }
  return open_ ? 1 : 0;
}

int32_t Receiver::TryDeviceOpen() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = Attached();
  if (open_) announced_ = true;
  return open_ ? 1 : 0;
}

int32_t Receiver::DeviceArrival(const char*) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Attached()) open_ = true;
  if (open_) announced_ = true;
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

void Receiver::Unplug() {
  unplugged_ = true;
  open_ = false;
  pending_.clear();
  state_ = State::Idle;
  file_ = std::fstream();
  announced_ = false;
  if (pnpWindow_ == nullptr) return;
  Announce(pvrusb::kDbtDeviceRemoveComplete);
}

void Receiver::CountData(uint64_t bytes) {
  if (settings_.dataDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(settings_.dataDelayMs));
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
    Reply(kCmdHddFileEnd);
    return;
  }
  packet.resize(16 + got);
  Store64(&packet[8], fileOffset_, settings_.order);
  fileOffset_ += got;
  state_ = State::ReadData;
  SendPacket(kCmdHddFileData, std::move(packet));
  CountData(got);
}

void Receiver::HandleTransferRequest(const uint8_t* data, int32_t length) {
  // Direction, path length (terminating zero included), path, 64-bit offset: nothing more.
  if (length < 13) return ReplyFail();
  const uint8_t direction = data[0];
  const size_t pathSpace = Load16(data + 1, settings_.order);
  if (pathSpace < 2 || 3 + pathSpace + 8 != static_cast<size_t>(length) || !WellFormedPath(data + 3, pathSpace)) {
    return ReplyFail();
  }
  const std::string path = PathText(data + 3, pathSpace);
  const uint64_t offset = Load64(data + 3 + pathSpace, settings_.order);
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
    const Entry header = MakeEntry(std::filesystem::directory_entry(filePath_, ec), settings_.order);
    state_ = State::ReadHeader;
    Reply(kCmdHddFileHeader, header.data(), header.size());
    return;
  }
  if (direction == 0) {
    if (!std::filesystem::is_directory(filePath_.parent_path(), ec) || std::filesystem::is_directory(filePath_, ec)) {
      return ReplyFail();
    }
    state_ = State::WriteHeader;
    writeEnd_ = offset;
    writeOffset_ = offset;
    writeName_ = LastComponent(path);
    Reply(kCmdSuccess);
    return;
  }
  ReplyFail();
}

int32_t Receiver::CommandSend(uint32_t command, const uint8_t* data, int32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A packet holds at most kMaxCommandData bytes of data; more cannot be sent at all.
  if (!open_ || unplugged_ || length < 0 || static_cast<size_t>(length) > kMaxCommandData ||
      (length > 0 && data == nullptr)) {
    return 0;
  }
  ++commands_;
  if (settings_.unplugAt && commands_ >= *settings_.unplugAt) {
    Unplug();
    return 0;
  }
  Trace("recv", command, static_cast<size_t>(length));
  std::error_code ec;
  const auto size = static_cast<size_t>(length);
  // Commands that carry no data must carry none.
  if ((command == kCmdSuccess || command == kCmdCancel || command == kCmdHddFileEnd) && length != 0) {
    pending_.clear();
    state_ = State::Idle;
    file_ = std::fstream();
    ReplyFail();
    return 1;
  }
  switch (command) {
    case kCmdTurbo:
      pending_.clear();
      if (length != 4 || data[0] != 0 || data[1] != 0 || data[2] != 0 || data[3] > 1) {
        ReplyFail();
      } else {
        turbo_ = data[3] != 0;
        Reply(kCmdSuccess);
      }
      break;
    case kCmdHddDir: {
      pending_.clear();
      state_ = State::Idle;
      file_ = std::fstream();
      if (!WellFormedPath(data, size)) {
        ReplyFail();
        break;
      }
      const auto folder = MapPath(settings_.disk, PathText(data, size));
      if (!folder || !std::filesystem::is_directory(*folder, ec)) {
        ReplyFail();
        break;
      }
      std::vector<Entry> entries;
      if (std::filesystem::weakly_canonical(*folder, ec) != std::filesystem::weakly_canonical(settings_.disk, ec)) {
        entries.push_back(MakeParentEntry(*folder, settings_.order));
      }
      for (const auto& item : std::filesystem::directory_iterator(*folder, ec)) {
        entries.push_back(MakeEntry(item, settings_.order));
      }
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
    case kCmdSuccess:
      if (state_ == State::Listing) {
        if (nextPart_ < listParts_.size()) {
          const std::vector<uint8_t>& part = listParts_[nextPart_++];
          Reply(kCmdHddDirPart, part.data(), part.size());
        } else {
          state_ = State::Idle;
          Reply(kCmdHddDirEnd);
        }
      } else if (state_ == State::ReadHeader || state_ == State::ReadData) {
        SendNextBlock();
      } else if (state_ == State::ReadEnd) {
        state_ = State::Idle;  // the end was acknowledged; nothing more to say
        file_ = std::fstream();
      }
      break;
    case kCmdCancel:
      state_ = State::Idle;
      file_ = std::fstream();
      Reply(kCmdSuccess);
      break;
    case kCmdFail:
      state_ = State::Idle;  // the PC gave up the transfer; no reply when it says why
      file_ = std::fstream();
      if (length != 4) ReplyFail();
      break;
    case kCmdHddDelete: {
      pending_.clear();
      state_ = State::Idle;
      const auto target = WellFormedPath(data, size) ? MapPath(settings_.disk, PathText(data, size)) : std::nullopt;
      if (target && std::filesystem::is_regular_file(*target, ec) && std::filesystem::remove(*target, ec)) {
        Reply(kCmdSuccess);
      } else {
        ReplyFail();
      }
      break;
    }
    case kCmdHddFileSend:
      pending_.clear();
      state_ = State::Idle;
      file_ = std::fstream();
      HandleTransferRequest(data, length);
      break;
    case kCmdHddFileHeader: {
      // The header describes the file being written: its own name (the request's), a file
      // entry, a size that reaches the offset the write starts at (writes leave no gap), a
      // real time of day, and byte 109 zero.
      const bool shaped = state_ == State::WriteHeader && size == kEntrySize && data[pvrusb::kEntryNameEnd] == 0 &&
                          data[pvrusb::kEntryTypeOffset] == pvrusb::kEntryTypeFile;
      const std::string name =
          shaped ? PathText(data + pvrusb::kEntryNameOffset, pvrusb::kEntryAttrOffset - pvrusb::kEntryNameOffset)
                 : std::string();
      writeTime_ = shaped ? HeaderTime(data, settings_.order) : std::nullopt;
      if (!shaped || name != writeName_ || Load64(data + pvrusb::kEntrySizeOffset, settings_.order) < writeOffset_ || !writeTime_) {
        state_ = State::Idle;
        ReplyFail();
        break;
      }
      writeReadOnly_ =
          ((Load32(data + pvrusb::kEntryAttrOffset, settings_.order) >> pvrusb::kEntryAttrShift) & platform::kFaReadOnly) != 0;
      filePath_ = filePath_.parent_path() / platform::NativePath(name);
      if (!std::filesystem::exists(filePath_, ec)) std::ofstream(filePath_, std::ios::binary);
      file_.open(filePath_, std::ios::in | std::ios::out | std::ios::binary);
      if (!file_) {
        state_ = State::Idle;
        ReplyFail();
        break;
      }
      state_ = State::WriteData;
      Reply(kCmdSuccess);
      break;
    }
    case kCmdHddFileData: {
      // Blocks follow each other without gaps or overlaps, from the request's offset on.
      if (state_ != State::WriteData || length <= 8 || Load64(data, settings_.order) != writeOffset_) {
        state_ = State::Idle;
        file_ = std::fstream();
        ReplyFail();
        break;
      }
      const uint64_t at = Load64(data, settings_.order);
      const auto n = static_cast<uint64_t>(length - 8);
      file_.seekp(static_cast<std::streamoff>(at));
      file_.write(reinterpret_cast<const char*>(data + 8), static_cast<std::streamsize>(n));
      if (!file_) {
        state_ = State::Idle;
        ReplyFail();
        break;
      }
      writeEnd_ = std::max(writeEnd_, at + n);
      writeOffset_ = at + n;
      Reply(kCmdSuccess);
      CountData(n);
      break;
    }
    case kCmdHddFileEnd:
      if (state_ != State::WriteData) {
        state_ = State::Idle;
        ReplyFail();
        break;
      }
      FinishWrite();
      state_ = State::Idle;
      Reply(kCmdSuccess);
      break;
    default:
      ReplyFail();
      break;
  }
  return 1;
}

// The file ends where the write ended, with the header's time and read-only bit.
void Receiver::FinishWrite() {
  std::error_code ec;
  file_.close();
  std::filesystem::resize_file(filePath_, writeEnd_, ec);
  if (writeTime_) std::filesystem::last_write_time(filePath_, *writeTime_, ec);
  if (writeReadOnly_) {
    std::filesystem::permissions(filePath_, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                                std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove, ec);
  }
}

int32_t Receiver::StartTask(bool toReceiver, const std::string& receiverPath, const std::string& pcPath,
                            void* window, int32_t message, uint64_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_ || unplugged_ || window == nullptr) return 0;
  const auto device = MapPath(settings_.disk, receiverPath);
  if (!device) return 0;
  std::error_code ec;
  const std::filesystem::path source = toReceiver ? platform::NativePath(pcPath) : *device;
  const std::filesystem::path dest = toReceiver ? *device : platform::NativePath(pcPath);
  if (!std::filesystem::is_regular_file(source, ec) || !std::filesystem::is_directory(dest.parent_path().empty() ? "." : dest.parent_path(), ec)) {
    return 0;
  }
  ReapFinishedTasks();
  RetainWindow(window);
  taskPercent_ = 0;
  cancelTask_ = false;
  Task task;
  task.done = std::make_shared<std::atomic<bool>>(false);
  try {
    task.thread = std::thread(
        [this, toReceiver, dev = *device, pc = platform::NativePath(pcPath), window, message, offset, done = task.done] {
          RunTask(toReceiver, dev, pc, window, message, offset);
          *done = true;
        });
    tasks_.push_back(std::move(task));
  } catch (const std::exception&) {
    // No thread, no transfer: an error result, nothing thrown through the C interface.
    ReleaseWindow(window);
    return 0;
  }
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
        Trace(toReceiver ? "recv" : "send", kCmdHddFileData, 8 + got);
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
  PostToWindow(window, pvrusb::kWmCommand, static_cast<uintptr_t>(message), ok ? 1 : 0);
  ReleaseWindow(window);
}

}  // namespace pvrsim
