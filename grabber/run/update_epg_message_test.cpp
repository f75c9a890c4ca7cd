/*
 * Runs SendUpdateEPGMessage against a fake messenger and compares the collected log lines, in
 * order, with those expected. Each row sets whether the window exists, whether the messenger is
 * unavailable and how the two log switches stand.
 */
#include "grabber/run/update_epg_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fakes/window_message.h"

namespace grabber {
namespace {

// Keeps the lines in the order they were logged, so a test can check both their text and their
// sequence.
struct CollectedLog : RunLogSink {
  void SchrijfFOutLog(const std::string& message) override { lines.push_back(message); }
  std::vector<std::string> lines;
};

// What the run log says for each outcome of sending, with the two log switches.
TEST(SendUpdateEPGMessage, LogsTheOutcomeAsTheSwitchesSay) {
  const std::string kForm = "Mediacentrum";
  const std::string kNotSent = "UpdateEPG message is niet verzonden naar: " + kForm;
  const std::string kMissingX = "cannot load libX11.so.6: libX11.so.6: cannot open shared object file";
  const struct {
    // The messenger counts as unavailable when the text in unavailable is not empty; that text is
    // also the reason expected in the log.
    bool windowThere;
    std::string unavailable;
    bool logConnect, logFailConnect;
    std::vector<std::string> expected;
  } cases[] = {
      {true, "", true, true, {"UpdateEPG message verzonden naar: " + kForm}},
      {true, "", false, true, {}},
      {false, "", true, true, {kNotSent}},
      {false, "", true, false, {}},
      // Without the window library the reason is logged whatever the switches say.
      {false, kMissingX, true, true, {"UpdateEPG message: " + kMissingX, kNotSent}},
      {true, kMissingX, false, false, {"UpdateEPG message: " + kMissingX}},
  };
  // State, messenger and log are made anew for each row, so no line or sent message carries over.
  for (const auto& c : cases) {
    KavrelState state;
    state.Instellingen.UpdateEPGMessageForm = kForm;
    state.Instellingen.LogConnect = c.logConnect;
    state.Instellingen.LogFailConnect = c.logFailConnect;
    platform::FakeWindowMessenger messenger;
    if (c.windowThere) messenger.windows.insert(kForm);
    messenger.unavailable = c.unavailable;
    CollectedLog log;
    SendUpdateEPGMessage(state, messenger, log);
    EXPECT_EQ(log.lines, c.expected) << c.windowThere << " '" << c.unavailable << "'";
    // In the last row the window is there, yet nothing may be sent because the messenger is
    // unavailable.
    EXPECT_EQ(messenger.sent.size(), c.windowThere && c.unavailable.empty() ? 1u : 0u);
  }
}

}  // namespace
}  // namespace grabber
