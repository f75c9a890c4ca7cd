// The receiver component's tests meet the emulated receiver of their own process (see
// emulator/testing/emulated_usb.h) through the binding's table, with a fixed local time and
// tick count to start from.
#pragma once

#include <cstdint>

#include "common/calendar.h"
#include "copier/pvrusbex/pvrusbex.h"
#include "emulator/testing/emulated_usb.h"

namespace copier::testing {

using emulator::testing::Fault;
using emulator::testing::ListingEntry;
using emulator::testing::ListingOrder;
using emulator::testing::ReplyRecord;
using emulator::testing::SentCommand;

// The tests' local time and tick count start here.
inline constexpr common::LocalDateTime kTestNow{2024, 5, 17, 20, 30, 10, 0};
inline constexpr uint32_t kTestTicks = 5000;

// The emulated receiver with the binding's table over its entry points.
struct EmulatedDevice : emulator::testing::EmulatedUsb {
  EmulatedDevice() { usb.Use(Entries()); }

  pvrusbex::TPvrUsb usb;
};

}  // namespace copier::testing
