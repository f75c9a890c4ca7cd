/*
 * Checks SendWindowMessageByTitle against a real X server and a separate test window process, then
 * checks the fake messenger without either. For each desktop test the fixture starts Xvfb, points
 * DISPLAY at it and lets Window() launch helpers that print a "ready" line and then a line per
 * message received. A test sends from its own process and compares the returned result with the
 * line the helper printed, so both ends of the exchange are covered. Windows must be ready before
 * a send, because the search looks only at what exists at that moment.
 */
#include "platform/window_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/fakes/window_message.h"
#include "platform/testing/child_process.h"

namespace platform {
namespace {

using platform::testing::ChildProcess;

// The message of these tests and the atoms it travels under; the test window listens for them.
const WindowMessageTypes kTypes{"KB_TEST_MESSAGE", "KB_TEST_MESSAGE_ACK"};
// The expected output lines below spell this number out as text, so a change here has to be made
// there as well.
constexpr uint32_t kMessage = 0x845D;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // A null value unsets the variable. The old value is copied into a string because setenv may
  // invalidate the pointer getenv returned.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value != nullptr) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

// A private X server (Xvfb on a free display it picks itself) that this test process uses as
// its desktop. Without Xvfb the test fails: there is nothing to skip to.
class XDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"},
        std::vector<std::pair<std::string, std::string>>{}, true);
    // With -displayfd 1 Xvfb writes the number of its display to standard output: a line "99"
    // becomes DISPLAY ":99".
    const std::optional<std::string> number = xvfb_->ReadLine(20000);
    ASSERT_TRUE(number.has_value() && !number->empty()) << "Xvfb did not start";
    display_ = ":" + *number;
    env_ = std::make_unique<ScopedEnv>("DISPLAY", display_.c_str());
  }

  // Starts the test window and waits until it exists.
  std::unique_ptr<ChildProcess> Window(const std::string& title, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {KB_TITLE_WINDOW, "--title", title, "--timeout-ms", "10000",
                                     "--message-type", kTypes.message, "--ack-type", kTypes.acknowledgement};
    argv.insert(argv.end(), extra.begin(), extra.end());
    auto window = std::make_unique<ChildProcess>(argv, std::vector<std::pair<std::string, std::string>>{}, true);
    const std::optional<std::string> ready = window->ReadLine(10000);
    // EXPECT, not ASSERT: an ASSERT returns without a value, which a function with a result cannot
    // do. rfind with position 0 tests for the prefix only.
    EXPECT_TRUE(ready && ready->rfind("ready ", 0) == 0) << ready.value_or("(nothing)");
    return window;
  }

  std::unique_ptr<ChildProcess> xvfb_;
  // Declared after xvfb_ and so destroyed before it: DISPLAY gets its old value back before the
  // server's process object goes.
  std::unique_ptr<ScopedEnv> env_;
  std::string display_;
};

TEST_F(XDesktopTest, WindowWithTheTitleGetsExactlyOneMessage) {
  // This title is a prefix of the one sought and its window starts first, so a search by prefix
  // could pick the wrong window.
  auto other = Window("Message Test");
  auto window = Window("Message Test Window", {"--count", "2"});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendWindowMessageByTitle(kTypes, "Message Test Window", kMessage, 1, 1, 5000), NotifyResult::Sent);
  // The recipient acknowledged, so the sender did not wait out its time.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(window->ReadLine(5000), "message 0x845D wparam 1 lparam 1");
  EXPECT_EQ(window->ReadLine(300), std::nullopt) << "one message only";
  EXPECT_EQ(other->ReadLine(300), std::nullopt) << "a window with another title gets nothing";
}

TEST_F(XDesktopTest, ParametersArriveAsGiven) {
  auto window = Window("Ontvanger");
  // A number other than kMessage and a negative parameter show that the values pass through
  // unchanged, sign included.
  EXPECT_EQ(SendWindowMessageByTitle(kTypes, "Ontvanger", 0x8001, 7, -3, 5000), NotifyResult::Sent);
  EXPECT_EQ(window->ReadLine(5000), "message 0x8001 wparam 7 lparam -3");
  EXPECT_EQ(window->Wait(5000), 0);
}

TEST_F(XDesktopTest, TitleBytesMustMatchExactly) {
  auto window = Window("T\xE9l\xE9 Gids");
  // In turn: the same text in UTF-8 instead of Latin-1, other letter case, a prefix, a trailing
  // space and an empty title.
  for (const char* title : {"T\xC3\xA9l\xC3\xA9 Gids", "t\xE9l\xE9 gids", "T\xE9l\xE9", "T\xE9l\xE9 Gids ", ""}) {
    EXPECT_EQ(SendWindowMessageByTitle(kTypes, title, kMessage, 1, 1, 1000), NotifyResult::NotFound) << title;
  }
  EXPECT_EQ(SendWindowMessageByTitle(kTypes, "T\xE9l\xE9 Gids", kMessage, 1, 1, 5000), NotifyResult::Sent);
  EXPECT_EQ(window->ReadLine(5000), "message 0x845D wparam 1 lparam 1");
}

TEST_F(XDesktopTest, AbsentTitleIsNotFound) {
  EXPECT_EQ(SendWindowMessageByTitle(kTypes, "Niemand", kMessage, 1, 1, 1000), NotifyResult::NotFound);
}

TEST_F(XDesktopTest, SilentReceiverStillCountsAsSentAfterTheWait) {
  auto window = Window("Stil", {"--no-ack"});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendWindowMessageByTitle(kTypes, "Stil", kMessage, 1, 1, 400), NotifyResult::Sent);
  const auto took = std::chrono::steady_clock::now() - start;
  // The lower bound shows that the sender waited its full 400 ms for an acknowledgement; the upper
  // one that it then gave up.
  EXPECT_GE(took, std::chrono::milliseconds(400));
  EXPECT_LT(took, std::chrono::seconds(4));
  EXPECT_EQ(window->ReadLine(5000), "message 0x845D wparam 1 lparam 1");
}

TEST_F(XDesktopTest, SystemMessengerSendsTheSameMessage) {
  auto window = Window("Mediacentrum");
  auto messenger = MakeSystemWindowMessenger(kTypes, 5000);
  EXPECT_EQ(messenger->SendByTitle("Mediacentrum", kMessage, 1, 1), NotifyResult::Sent);
  EXPECT_EQ(messenger->SendByTitle("Elders", kMessage, 1, 1), NotifyResult::NotFound);
  EXPECT_EQ(window->ReadLine(5000), "message 0x845D wparam 1 lparam 1");
}

TEST(WindowMessage, WithoutADesktopNothingIsFound) {
  // Unset, empty, and a display number where no server is expected. The cast gives the list one
  // element type, which a bare nullptr would prevent.
  for (const char* display : {static_cast<const char*>(nullptr), "", ":4321"}) {
    ScopedEnv env("DISPLAY", display);
    EXPECT_EQ(SendWindowMessageByTitle(kTypes, "Message Test", kMessage, 1, 1, 1000), NotifyResult::NotFound)
        << (display != nullptr ? display : "(unset)");
  }
}

TEST(FakeWindowMessenger, RecordsMessagesToExistingWindowsOnly) {
  FakeWindowMessenger messenger;
  messenger.windows.insert("Mediacentrum");
  EXPECT_EQ(messenger.SendByTitle("Elders", kMessage, 1, 1), NotifyResult::NotFound);
  EXPECT_EQ(messenger.SendByTitle("Mediacentrum", kMessage, 1, 1), NotifyResult::Sent);
  // The failed send to "Elders" must leave no record, so only the second call counts.
  ASSERT_EQ(messenger.sent.size(), 1u);
  EXPECT_EQ(messenger.sent[0].message, kMessage);
  EXPECT_EQ(messenger.sent[0].wParam, 1u);
  EXPECT_EQ(messenger.sent[0].lParam, 1);
}

}  // namespace
}  // namespace platform
