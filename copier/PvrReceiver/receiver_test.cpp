// Device life cycle, turbo mode and assist transfers of the receiver component.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "copier/PvrReceiver/receiver_fixture.h"
#include "platform/testing/post_to_handle.h"
#include "pvrusb/window.h"

namespace copier::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives a receiver component through connection, loss, turbo mode and file transfers, with the
// USB side emulated and time advanced by hand. A test prepares the emulated device, starts
// detection or calls Connect, posts window messages, then calls Pump, which delivers them and
// fires due timers. Results are read from the event names collected by the fixture's callbacks and
// from what the device recorded. Connect clears the events and the device's records, so later
// expectations cover only what the test itself caused.
class Lifecycle : public ReceiverTest {
 protected:
  // The library's transfer tasks are recorded and reported started; each test posts the end.
  void SetUp() override {
    ReceiverTest::SetUp();
    device.taskResult = 1;
  }

  // The message is only queued here and is handled during the next Pump. A notification block
  // passed through l travels as a bare address, so it has to stay alive until that Pump returns.
  void PostToWindow(uint32_t msg, uintptr_t w, intptr_t l) {
    ASSERT_TRUE(platform::testing::PostThroughHandle(receiver->WindowHandle(), msg, w, l));
  }
};

TEST_F(Lifecycle, CreatingTheComponentInitialisesTheLibraryOnce) {
  EXPECT_EQ(device.initCalls, 1);
  EXPECT_TRUE(receiver->DllLoaded());
  EXPECT_FALSE(receiver->Connected());
  EXPECT_EQ(receiver->AttemptRetry(), 3);
  EXPECT_EQ(receiver->Files(), -1);
}

// No Pump runs before the checks, and "try" is absent because the first look succeeds. Advancing
// five seconds afterwards would expose a poll timer left running, since it opens once a second.
TEST_F(Lifecycle, ReceiverPresentAtStartConnectsBeforeTheCallReturnsWithoutPolling) {
  receiver->StartDeviceNotification();
  EXPECT_TRUE(receiver->Connected());
  EXPECT_THAT(events, ElementsAre("before", "after"));
  EXPECT_EQ(receiver->VendorId(), 0x11DBu);
  EXPECT_EQ(receiver->ProductId(), 0x1000u);
  EXPECT_EQ(receiver->Version(), 0x0100);
  EXPECT_EQ(device.window, receiver->WindowHandle()) << "the library is told the component's window";
  Pump(5000);
  EXPECT_EQ(device.tryOpenCalls, 0);
}

// Traces the one-second poll: nothing at 999 ms, a failed open at 1000, a successful one at 2000,
// and still two opens at 5000. "try" belongs to the start, not to each poll, so it appears once.
TEST_F(Lifecycle, ReceiverAttachedLaterIsFoundByThePollTimerWithinOneSecond) {
  device.SetAttached(false);
  receiver->StartDeviceNotification();
  EXPECT_FALSE(receiver->Connected());
  EXPECT_THAT(events, ElementsAre("before", "try"));
  Pump(999);
  EXPECT_EQ(device.tryOpenCalls, 0);
  Pump(1);
  EXPECT_EQ(device.tryOpenCalls, 1);
  EXPECT_FALSE(receiver->Connected());
  device.SetAttached(true);
  Pump(1000);
  EXPECT_TRUE(receiver->Connected());
  EXPECT_THAT(device.arrivals, ElementsAre("<nil>"));
  EXPECT_THAT(events, ElementsAre("before", "try", "after"));
  Pump(3000);  // the timer stopped on connection
  EXPECT_EQ(device.tryOpenCalls, 2);
}

TEST_F(Lifecycle, ArrivalNotificationConnectsAtOnce) {
  device.SetAttached(false);
  receiver->StartDeviceNotification();
  EXPECT_FALSE(receiver->Connected());
  device.SetAttached(true);
  const auto block = Notification(5, "\\\\?\\usb#vid_11db");
  PostToWindow(pvrusb::kWmDeviceChange, pvrusb::kDbtDeviceArrival, reinterpret_cast<intptr_t>(block.data()));
  // No time passes in this Pump, so the connection can only come from the message and not from the
  // poll timer.
  Pump();
  EXPECT_TRUE(receiver->Connected());
  EXPECT_THAT(device.arrivals, ElementsAre("\\\\?\\usb#vid_11db"));
}

// The device stays detached here, so Connected would be false either way; the empty arrivals list
// is what proves that a block of type 3 is not passed on.
TEST_F(Lifecycle, NotificationOfAnotherDeviceTypeIsLeftAlone) {
  device.SetAttached(false);
  receiver->StartDeviceNotification();
  const auto block = Notification(3, "\\\\?\\port");
  PostToWindow(pvrusb::kWmDeviceChange, pvrusb::kDbtDeviceArrival, reinterpret_cast<intptr_t>(block.data()));
  Pump();
  EXPECT_FALSE(receiver->Connected());
  EXPECT_THAT(device.arrivals, IsEmpty());
}

// Removal clears the identity and restarts the one-second poll by itself, without a second
// StartDeviceNotification. The first poll fails while the device is detached; the next one, after
// reattaching, connects.
TEST_F(Lifecycle, RemovalDisconnectsAndPollsAgain) {
  Connect();
  device.SetAttached(false);
  const auto block = Notification(5, "\\\\?\\usb#gone");
  PostToWindow(pvrusb::kWmDeviceChange, pvrusb::kDbtDeviceRemoveComplete, reinterpret_cast<intptr_t>(block.data()));
  Pump();
  EXPECT_FALSE(receiver->Connected());
  EXPECT_EQ(receiver->VendorId(), 0u);
  EXPECT_THAT(events, ElementsAre("removed"));
  EXPECT_THAT(device.removals, ElementsAre("\\\\?\\usb#gone"));
  Pump(1000);
  EXPECT_EQ(device.tryOpenCalls, 1);
  EXPECT_FALSE(receiver->Connected());
  device.SetAttached(true);
  Pump(1000);
  EXPECT_TRUE(receiver->Connected());
}

TEST_F(Lifecycle, StartErrorsRaiseWithTheirCodes) {
  receiver->StartDeviceNotification();
  try {
    receiver->StartDeviceNotification();
    FAIL() << "second start did not raise";
  } catch (const EPvrError& e) {
    EXPECT_EQ(e.ErrorCode, 15728642);
    EXPECT_STREQ(e.what(), "Device notification is already started.");
  }

  TPvrReceiver windowless(device.usb, nullptr, clock);
  try {
    windowless.StartDeviceNotification();
    FAIL() << "start without a window did not raise";
  } catch (const EPvrError& e) {
    EXPECT_EQ(e.ErrorCode, 6);
    EXPECT_STREQ(e.what(), "Handle is not assigned.");
  }
}

TEST_F(Lifecycle, WithoutTheLibraryDetectionRefusesToStart) {
  pvrusbex::TPvrUsb missing;
  EXPECT_FALSE(missing.Load("/nonexistent/libpvrusb.so"));
  TPvrReceiver r(missing, loop.get(), clock);
  EXPECT_FALSE(r.DllLoaded());
  try {
    r.StartDeviceNotification();
    FAIL() << "did not raise";
  } catch (const EPvrError& e) {
    EXPECT_EQ(e.ErrorCode, 15728644);
    EXPECT_STREQ(e.what(), "PVRUSB.DLL not found.");
  }
}

// Before connection the setting is merely remembered; connecting sends it as exactly one 0x0102
// packet whose four data bytes are the number 1, high byte first.
TEST_F(Lifecycle, TurboSetBeforeConnectionIsSentWhenTheReceiverConnects) {
  receiver->SetTurboMode(true);
  EXPECT_TRUE(receiver->TurboMode());
  EXPECT_EQ(device.Count(0x0102), 0);
  receiver->StartDeviceNotification();
  ASSERT_EQ(device.Count(0x0102), 1);
  EXPECT_EQ(device.sent.back().data, (std::vector<uint8_t>{0, 0, 0, 1}));
  EXPECT_TRUE(receiver->TurboMode());
}

// AttemptRetry is 3, yet a refusal counts as an answer and ends the exchange: one packet sent, one
// reply read. The second call meets no scripted refusal and succeeds, so an earlier refusal must
// not block a later request.
TEST_F(Lifecycle, TurboRefusedByTheReceiverIsNotKeptAndNotRetried) {
  Connect();
  device.Script(0x0001, {0, 0, 0, 5});  // the receiver's refusal
  receiver->SetTurboMode(true);
  EXPECT_FALSE(receiver->TurboMode());
  EXPECT_EQ(device.Count(0x0102), 1);
  EXPECT_THAT(device.readLimits, ElementsAre(16));
  receiver->SetTurboMode(true);
  EXPECT_TRUE(receiver->TurboMode());
}

// One hundred failures outlast the first attempt plus three retries, hence four calls. The handler
// receives the exception instead of the caller, and "after" is withheld until a poll one second
// later identifies the device.
TEST_F(Lifecycle, FailedIdentificationLeavesTheComponentDisconnectedAndPolling) {
  device.vidPidFailures = 100;
  std::vector<std::string> shown;
  receiver->SetApplicationExceptionHandler([&](const std::exception& e) { shown.push_back(e.what()); });
  receiver->StartDeviceNotification();
  EXPECT_THAT(shown, ElementsAre("Can not connect to Receiver."));
  EXPECT_FALSE(receiver->Connected());
  EXPECT_EQ(device.vidPidCalls, 4);
  EXPECT_THAT(events, ElementsAre("before"));
  device.vidPidFailures = 0;
  Pump(1000);
  EXPECT_TRUE(receiver->Connected());
  EXPECT_THAT(events, ElementsAre("before", "after"));
}

TEST_F(Lifecycle, FailedIdentificationWithoutExceptionHandlerRaisesOutOfTheStart) {
  device.vidPidFailures = 100;
  try {
    receiver->StartDeviceNotification();
    FAIL() << "did not raise";
  } catch (const EPvrError& e) {
    EXPECT_EQ(e.ErrorCode, 16777215);
    EXPECT_STREQ(e.what(), "Can not connect to Receiver.");
  }
  EXPECT_FALSE(receiver->Connected());
}

// Boundary of the default retry limit: attempts one to three fail and the fourth, the last one
// allowed, succeeds.
TEST_F(Lifecycle, IdentificationIsRetried) {
  device.vidPidFailures = 3;
  receiver->StartDeviceNotification();
  EXPECT_TRUE(receiver->Connected());
  EXPECT_EQ(device.vidPidCalls, 4);
}

TEST_F(Lifecycle, IdentificationNeedsTheVersionToo) {
  device.versionOk = false;
  std::vector<std::string> shown;
  receiver->SetApplicationExceptionHandler([&](const std::exception& e) { shown.push_back(e.what()); });
  receiver->StartDeviceNotification();
  EXPECT_THAT(shown, ElementsAre("Can not connect to Receiver."));
  EXPECT_FALSE(receiver->Connected());
  EXPECT_EQ(device.vidPidCalls, 1) << "identified at once; the version is what failed";
}

TEST_F(Lifecycle, ArrivalTheLibraryRefusesConnectsNothing) {
  device.SetAttached(false);
  receiver->StartDeviceNotification();
  device.SetAttached(true);
  device.arrival = 0;
  const auto block = Notification(5, "\\\\?\\usb#vid_11db");
  PostToWindow(pvrusb::kWmDeviceChange, pvrusb::kDbtDeviceArrival, reinterpret_cast<intptr_t>(block.data()));
  Pump();
  EXPECT_FALSE(receiver->Connected());
  EXPECT_THAT(device.arrivals, ElementsAre("\\\\?\\usb#vid_11db"));
  EXPECT_THAT(events, ElementsAre("before", "try"));
}

// End messages carry the transfer kind in w, 4000 for a send and 4001 for a receive, and the
// result in l. With no transfer running, neither a success nor a failure may reach the callbacks.
TEST_F(Lifecycle, EndMessageWithoutARunningTransferFiresNothing) {
  Connect();
  PostToWindow(pvrusb::kWmCommand, 4000, 1);
  PostToWindow(pvrusb::kWmCommand, 4001, 0);
  Pump();
  EXPECT_THAT(events, IsEmpty());
}

// One transfer: the paths to copy between, the result posted with the end message, and the task
// text and final event expected. An endParam of 1 means success; 0 and 2 both count as failure.
struct TaskCase {
  const char* source;
  const char* dest;
  intptr_t endParam;
  const char* task;
  const char* endEvent;
};

class AssistTask : public Lifecycle, public ::testing::WithParamInterface<TaskCase> {};

TEST_P(AssistTask, StartsTheLibraryTransferAndReportsItsEnd) {
  const TaskCase& c = GetParam();
  Connect();
  ASSERT_TRUE(receiver->StartCopyTask(c.source, c.dest));
  EXPECT_THAT(device.tasks, ElementsAre(c.task));
  EXPECT_EQ(device.taskWindow, receiver->WindowHandle());
  EXPECT_FALSE(receiver->StartCopyTask(c.source, c.dest)) << "a second transfer while one runs";
  const uintptr_t msg = std::string(c.task).rfind("send", 0) == 0 ? 4000 : 4001;
  PostToWindow(pvrusb::kWmCommand, msg, c.endParam);
  Pump();
  EXPECT_THAT(events, ElementsAre("before-copy", c.endEvent));
  // The locks are free again: a command exchange from another thread gets through.
  std::thread other([&] { receiver->SetAttemptRetry(2); });
  // A lock still held would block the thread, and the test would hang at this join rather than
  // fail.
  other.join();
  EXPECT_EQ(receiver->AttemptRetry(), 2);
}

// The side with "#:" decides the direction: as source it gives a receive, as destination a send.
// "#:DataFiles\b.rec" has no leading backslash, so it is completed from the current directory,
// here the root, to "\DataFiles\b.rec".
INSTANTIATE_TEST_SUITE_P(
    BothWays, AssistTask,
    ::testing::Values(TaskCase{"#:\\DataFiles\\a.rec", "/tmp/a.rec", 1, "receive \\DataFiles\\a.rec -> /tmp/a.rec msg 4001", "copied"},
                      TaskCase{"/tmp/b.rec", "#:DataFiles\\b.rec", 1, "send \\DataFiles\\b.rec <- /tmp/b.rec msg 4000", "copied"},
                      TaskCase{"#:\\x.rec", "/tmp/x.rec", 0, "receive \\x.rec -> /tmp/x.rec msg 4001", "copy-failed"},
                      TaskCase{"/tmp/y.rec", "#:\\y.rec", 2, "send \\y.rec <- /tmp/y.rec msg 4000", "copy-failed"}));

TEST_F(Lifecycle, CopyTaskFromAnOffsetUsesTheTransfersWithAStartPosition) {
  Connect();
  // This is 4294967303; cut to 32 bits it would become 7, so the recorded task text shows whether
  // the offset stays whole on its way to the library.
  const int64_t past4GiB = (int64_t{1} << 32) + 7;
  const struct {
    const char* source;
    const char* dest;
    int64_t offset;
    uintptr_t message;
    const char* task;
  } cases[] = {
      {"#:\\D\\a.rec", "/tmp/a.rec", 65024, 4001, "receive \\D\\a.rec -> /tmp/a.rec msg 4001 from 65024"},
      {"/tmp/b.rec", "#:\\D\\b.rec", past4GiB, 4000, "send \\D\\b.rec <- /tmp/b.rec msg 4000 from 4294967303"},
  };
  for (const auto& c : cases) {
    device.tasks.clear();
    ASSERT_TRUE(receiver->StartCopyTask(c.source, c.dest, c.offset)) << c.task;
    EXPECT_THAT(device.tasks, ElementsAre(c.task));
    // Each case must be ended before the next starts, because a running transfer makes
    // StartCopyTask return false.
    PostToWindow(pvrusb::kWmCommand, c.message, 1);
    Pump();
  }
  EXPECT_FALSE(receiver->StartCopyTask("#:\\a", "/tmp/a", -1));
}

// Unsuitable paths are refused before "before-copy" fires. When the library itself declines the
// start, that event has already fired, no "copy-failed" follows, and the locks must be released
// again.
TEST_F(Lifecycle, CopyTaskNeedsExactlyOneReceiverPathAndAConnection) {
  EXPECT_FALSE(receiver->StartCopyTask("#:\\a", "/tmp/a"));  // not connected
  Connect();
  EXPECT_FALSE(receiver->StartCopyTask("#:\\a", "#:\\b"));
  EXPECT_FALSE(receiver->StartCopyTask("/tmp/a", "/tmp/b"));
  EXPECT_FALSE(receiver->StartCopyTask("", "/tmp/b"));
  EXPECT_THAT(device.tasks, IsEmpty());
  device.taskResult = 0;
  EXPECT_FALSE(receiver->StartCopyTask("#:\\a", "/tmp/a"));
  EXPECT_THAT(events, ElementsAre("before-copy"));
  std::thread other([&] { receiver->SetAttemptRetry(1); });
  other.join();
  EXPECT_EQ(receiver->AttemptRetry(), 1);
}

// Removal has to finish the transfer itself, and "copy-failed" comes ahead of "removed". After
// that the late end message finds nothing running, so the failure is not reported twice.
TEST_F(Lifecycle, RemovalDuringATransferEndsItAsFailed) {
  Connect();
  ASSERT_TRUE(receiver->StartCopyTask("#:\\a.rec", "/tmp/a.rec"));
  const auto block = Notification(5, "\\\\?\\usb#gone");
  PostToWindow(pvrusb::kWmDeviceChange, pvrusb::kDbtDeviceRemoveComplete, reinterpret_cast<intptr_t>(block.data()));
  Pump();
  EXPECT_THAT(events, ElementsAre("before-copy", "copy-failed", "removed"));
  PostToWindow(pvrusb::kWmCommand, 4001, 0);  // the library's late end message
  Pump();
  EXPECT_THAT(events, ElementsAre("before-copy", "copy-failed", "removed"));
  std::thread other([&] { receiver->SetAttemptRetry(0); });
  other.join();
  EXPECT_EQ(receiver->AttemptRetry(), 0);
}

}  // namespace
}  // namespace copier::testing
