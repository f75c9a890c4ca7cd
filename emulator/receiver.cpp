// The receiver's session and device life cycle: a fresh state per InitDevice, attaching,
// identification.
#include "emulator/receiver.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "emulator/os.h"

namespace emulator {

Receiver& TheReceiver() {
  static Receiver receiver;
  return receiver;
}

Receiver::~Receiver() {
  {
    // The lock is held only for this block, because the joins below must run without it.
    std::lock_guard<std::mutex> lock(mutex_);
    WriteStaged();
  }
  // Watch takes the mutex on its rounds, so joining it under the lock could wait forever. The
  // window is released last, as Watch may post to it until it ends.
  StopWatch();
  JoinTasks();
  ReleaseWindow(pnpWindow_);
}

void Receiver::Init() { Start(given_ ? *given_ : ReadSettings()); }

void Receiver::Init(const Settings& settings) {
  given_ = settings;
  Start(settings);
}

void Receiver::Start(const Settings& settings) {
  // The old session's threads end before its state is replaced, and before the lock is taken, for
  // the same reason as in the destructor.
  StopWatch();
  JoinTasks();
  std::lock_guard<std::mutex> lock(mutex_);
  ReleaseWindow(pnpWindow_);
  pnpWindow_ = nullptr;
  settings_ = settings;
  // A part holds at least one entry: a setting of 0 becomes 1.
  settings_.listPartEntries = std::clamp<size_t>(settings.listPartEntries, 1, kMaxListEntries);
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
  CloseFile();
  taskPercent_ = 0;
}

bool Receiver::Attached() const {
  std::error_code ec;
  // With the error code, a failed look counts as not attached instead of throwing.
  return !unplugged_ && !settings_.disk.empty() && std::filesystem::is_directory(settings_.disk, ec);
}

int32_t Receiver::StartPnpNotice(void* window) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Retaining before releasing keeps the handle alive when the same window is given again.
  RetainWindow(window);
  ReleaseWindow(pnpWindow_);
  pnpWindow_ = window;
  open_ = Attached();
  // A receiver already there is told by the return value, so Watch posts an arrival only for one
  // that appears later.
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
  // Marked as announced, so Watch posts no arrival for it but does post its removal.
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
  // announced_ stays set, so Watch does not announce the same receiver again while its folder
  // remains.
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

}  // namespace emulator
