// The message queue, timers and the C handle other threads post through.
#include "platform/message_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/fakes/clock.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A device-change block as the tests post it: its size at byte 0, a text from byte 8.
constexpr size_t kBlockTextOffset = 8;


// Writes each message down as text, so a test can compare content and order in one step. The
// procedure returns 7 so that the result of Send can be recognised.
class MessageWindowTest : public ::testing::Test {
 protected:
  std::unique_ptr<MessageWindow> Window() {
    return loop->NewWindow([this](uint32_t msg, uintptr_t w, intptr_t l) {
      if (msg == kWmDeviceChange) {
        got.push_back("dev " + std::to_string(w) + " " +
                      std::string(reinterpret_cast<const char*>(l) + kBlockTextOffset));
      } else {
        got.push_back(std::to_string(msg) + " " + std::to_string(w) + " " + std::to_string(l));
      }
      return 7;
    });
  }

  // 256 ticks before a 32-bit count wraps: a 1000 ms timer started here falls due at 744, after
  // the wrap. Declared before the loop, which is built with it.
  FakeTicks ticks{0xFFFFFF00u};  // close to the wrap of the tick count
  std::unique_ptr<MessageLoop> loop = MakeMessageLoop(ticks);
  std::vector<std::string> got;
};

TEST_F(MessageWindowTest, PostedMessagesWaitForThePump) {
  auto w = Window();
  EXPECT_TRUE(w->Post(kWmCommand, 3000, 1));
  EXPECT_THAT(got, IsEmpty());
  loop->ProcessMessages();
  EXPECT_THAT(got, ElementsAre("273 3000 1"));
  // A second pump shows that the first one removed the message from the queue.
  loop->ProcessMessages();
  EXPECT_THAT(got, ElementsAre("273 3000 1"));
}

TEST_F(MessageWindowTest, SendDispatchesAtOnceWithTheResult) {
  auto w = Window();
  EXPECT_EQ(w->Send(kWmCommand, 3001, 0), 7);
  EXPECT_THAT(got, ElementsAre("273 3001 0"));
}

TEST_F(MessageWindowTest, TimerFiresOncePerPumpWhenDueAndStopsWhenKilled) {
  auto w = Window();
  ASSERT_TRUE(w->SetTimer(1, 1000));
  // One millisecond short of the period, so nothing may fire yet.
  ticks.now += 999;
  loop->ProcessMessages();
  EXPECT_THAT(got, IsEmpty());
  ticks.now += 1;  // wraps past zero
  loop->ProcessMessages();
  EXPECT_THAT(got, ElementsAre("275 1 0"));
  ticks.now += 5000;  // several periods missed: still one message
  loop->ProcessMessages();
  EXPECT_EQ(got.size(), 2u);
  EXPECT_TRUE(w->KillTimer(1));
  // The timer is already gone, so a second kill reports false.
  EXPECT_FALSE(w->KillTimer(1));
  ticks.now += 5000;
  loop->ProcessMessages();
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(MessageWindowTest, AnotherThreadPostsThroughTheHandle) {
  auto w = Window();
  auto* handle = static_cast<PostableWindow*>(w->Handle());
  // The poster holds its own reference, as any thread must that may post after the window is gone.
  handle->retain(handle);
  std::thread poster([handle] {
    std::vector<uint8_t> block(40, 0);
    const uint32_t size = 40;
    std::memcpy(&block[0], &size, 4);
    // Eight bytes: the seven letters and the closing zero.
    std::memcpy(&block[kBlockTextOffset], "usb#dev", 8);
    handle->post(handle, kWmDeviceChange, 0x8004, reinterpret_cast<intptr_t>(block.data()));
    block.assign(block.size(), 0xEE);  // the queue holds its own copy
    handle->post(handle, kWmCommand, 4000, 1);
  });
  // Joining first puts both messages in the queue before the pump, so their order is fixed and the
  // wait below returns at once.
  poster.join();
  loop->WaitForMessage(1000);
  loop->ProcessMessages();
  // 32772 is 0x8004 in decimal.
  EXPECT_THAT(got, ElementsAre("dev 32772 usb#dev", "273 4000 1"));
  handle->release(handle);
}

TEST_F(MessageWindowTest, PostAfterTheWindowIsGoneIsDropped) {
  auto w = Window();
  auto* handle = static_cast<PostableWindow*>(w->Handle());
  handle->retain(handle);
  // This message is queued while the window lives, but is pumped only after its end. It must be
  // dropped like the later post, which already fails with 0.
  w->Post(kWmCommand, 1, 1);
  w.reset();
  EXPECT_EQ(handle->post(handle, kWmCommand, 4001, 1), 0);
  loop->ProcessMessages();
  EXPECT_THAT(got, IsEmpty());
  // The window gave up its reference in reset, so this release frees the core.
  handle->release(handle);
}

TEST_F(MessageWindowTest, MessagesGoToTheirOwnWindow) {
  std::vector<std::string> other;
  auto a = Window();
  auto b = loop->NewWindow([&](uint32_t msg, uintptr_t, intptr_t) {
    other.push_back(std::to_string(msg));
    return 0;
  });
  // No timer 9 was set on this window, so the pump must discard the message.
  b->Post(kWmTimer, 9, 0);
  a->Post(kWmCommand, 1, 0);
  loop->ProcessMessages();
  EXPECT_THAT(got, ElementsAre("273 1 0"));
  EXPECT_THAT(other, IsEmpty()) << "a timer message without that timer is stale";
  // Other messages still reach the window after the stale tick.
  b->Post(kWmCommand, 2, 0);
  loop->ProcessMessages();
  EXPECT_THAT(other, ElementsAre("273"));
}

}  // namespace
}  // namespace platform
