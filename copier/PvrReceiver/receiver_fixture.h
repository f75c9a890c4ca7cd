// A receiver component over the emulated receiver (see device_fixture.h) and the real
// message loop with manual ticks.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "copier/PvrReceiver/PvrReceiver.h"
#include "copier/PvrReceiver/device_fixture.h"
#include "platform/fakes/clock.h"
#include "platform/message_window.h"
#include "pvrusb/window.h"

namespace copier::testing {

class ReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(); }

  void Make() {
    receiver.reset();
    receiver = std::make_unique<TPvrReceiver>(device.usb, loop.get(), clock);
    receiver->OnBeforeNotifyDevice = [this] { events.push_back("before"); };
    receiver->OnTryNotifyDevice = [this] { events.push_back("try"); };
    receiver->OnAfterNotifyDevice = [this] { events.push_back("after"); };
    receiver->OnDeviceRemoved = [this] { events.push_back("removed"); };
    receiver->OnBeforeCopyFile = [this] { events.push_back("before-copy"); };
    receiver->OnAfterCopyFile = [this] { events.push_back("copied"); };
    receiver->OnCopyFileFailed = [this] { events.push_back("copy-failed"); };
  }

  // Starts detection with the receiver present and forgets the packets of the start-up.
  void Connect() {
    receiver->StartDeviceNotification();
    ASSERT_TRUE(receiver->Connected());
    device.ClearRecords();
    events.clear();
  }

  void Pump(uint32_t advanceMs = 0) {
    ticks.now += advanceMs;
    loop->ProcessMessages();
  }

  // A device-interface notification block: size, type, then the device path at its offset.
  static std::vector<uint8_t> Notification(uint32_t type, const std::string& path) {
    std::vector<uint8_t> block(pvrusb::kDbtDevicePathOffset + path.size() + 1, 0);
    const auto size = static_cast<uint32_t>(block.size());
    std::memcpy(&block[0], &size, 4);
    std::memcpy(&block[4], &type, 4);
    std::memcpy(&block[pvrusb::kDbtDevicePathOffset], path.c_str(), path.size() + 1);
    return block;
  }

  EmulatedDevice device;
  platform::FakeTicks ticks{kTestTicks};
  platform::FakeClock clock{kTestNow};
  std::unique_ptr<platform::MessageLoop> loop = platform::MakeMessageLoop(ticks);
  std::unique_ptr<TPvrReceiver> receiver;
  std::vector<std::string> events;
};

}  // namespace copier::testing
