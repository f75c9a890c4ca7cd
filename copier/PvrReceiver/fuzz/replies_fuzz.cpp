// Arbitrary receiver replies against the search, the file handles and the stream: the
// component must neither crash nor read or write outside its buffers, whatever comes back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "copier/PvrReceiver/PvrReceiver.h"
#include "copier/PvrReceiver/device_fixture.h"
#include "platform/fakes/clock.h"
#include "platform/message_window.h"

namespace {

using copier::testing::EmulatedDevice;

constexpr uint32_t kCodes[] = {0x0001, 0x0002, 0x1003, 0x1004, 0x1009, 0x100A, 0x100B, 0x0003};

// Cuts the input into replies: a control byte (command code choice, damage), a 16-bit
// length and that many data bytes.
void Script(EmulatedDevice& device, const uint8_t* data, size_t size) {
  size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t control = data[at];
    size_t length = (static_cast<size_t>(data[at + 1]) << 8 | data[at + 2]) % 1400;
    at += 3;
    if (length > size - at) length = size - at;
    std::vector<uint8_t> body(data + at, data + at + length);
    at += length;
    if ((control & 0x80) != 0) {
      device.ScriptRaw(body);  // raw bytes: any length field, any check value
    } else {
      device.Script(kCodes[control & 7], body);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One emulated receiver for every input (its disk is made once); each input starts with
  // the same file, no script left over and empty records.
  static EmulatedDevice device;
  device.ClearScript();
  device.ClearRecords();
  device.AddFile("\\D\\f.rec", std::string(3000, 'x'));
  platform::FakeTicks ticks{copier::testing::kTestTicks};
  platform::FakeClock clock{copier::testing::kTestNow};
  auto loop = platform::MakeMessageLoop(ticks);
  copier::TPvrReceiver receiver(device.usb, loop.get(), clock);
  receiver.StartDeviceNotification();
  receiver.SetAttemptRetry(0);
  Script(device, data, size);
  try {
    copier::TPvrSearchRec rec;
    // Closed on every way out, as the program's own listing does, so the leak check guards
    // the component and not this target.
    try {
      for (int32_t r = receiver.FindFirst("#:\\D\\*.*", copier::faAnyFile, rec); r == 0; r = receiver.FindNext(rec)) {
      }
    } catch (...) {
      receiver.FindClose(rec);
      throw;
    }
    receiver.FindClose(rec);
    const int32_t h = receiver.FileOpen("#:\\D\\f.rec", copier::fmOpenReadWrite | copier::fmShareExclusive);
    std::vector<uint8_t> buffer(66000);
    receiver.FileSeek64(h, 700, 0);
    receiver.FileRead(h, buffer.data(), 66000);
    receiver.FileRead(h, buffer.data(), 10);
    receiver.FileWrite(h, buffer.data(), 65100);
    receiver.FileClose(h);
  } catch (const copier::EConvertError&) {
    // An impossible date in a listing is reported this way.
  }
  return 0;
}
