// Plug and play: the watcher thread and the device-change notifications it posts.
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "emulator/os.h"
#include "emulator/receiver.h"
#include "pvrusb/window.h"

namespace emulator {
namespace {

constexpr auto kWatchInterval = std::chrono::milliseconds(50);
constexpr char kDevicePath[] = "\\\\?\\usb#vid_11db&pid_1000#pvrsim";

}  // namespace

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

}  // namespace emulator
