// Faults of the cable: a slow link and a receiver pulled out.
#include <chrono>
#include <thread>

#include "emulator/receiver.h"
#include "pvrusb/window.h"

namespace emulator {

void Receiver::Unplug() {
  unplugged_ = true;
  open_ = false;
  pending_.clear();
  state_ = State::Idle;
  CloseFile();
  announced_ = false;
  if (pnpWindow_ == nullptr) return;
  Announce(pvrusb::kDbtDeviceRemoveComplete);
}

void Receiver::CountData(uint64_t bytes) {
  if (settings_.dataDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(settings_.dataDelayMs));
  dataBytes_ += bytes;
  if (settings_.unplugAfter && dataBytes_ >= *settings_.unplugAfter && !unplugged_) Unplug();
}

}  // namespace emulator
