/*
 * Checks the cut of tip texts, the fake tray, and the status line byte by byte. The console tray
 * writes only to a terminal, so its tests hand it the slave side of a pseudo terminal and compare
 * what arrives on the master side, escape sequences included. A terminal that could not be set up
 * shows as a null Slave(), which each test asserts against before making a tray on it.
 */
#include "platform/tray.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/fakes/tray.h"

namespace platform {
namespace {

TEST(TrayTipText, KeepsTheFirst63Characters) {
  const std::string s63(63, 'a');
  struct Case { std::string text, shown; } cases[] = {
      {"", ""},
      {"Downloading Channel: NED1 (1), dag: 0", "Downloading Channel: NED1 (1), dag: 0"},
      {s63, s63},
      {s63 + "b", s63},
      {s63 + std::string(100, 'c'), s63},
  };
  for (const auto& c : cases) EXPECT_EQ(TrayTipText(c.text), c.shown) << c.text;
}

// The fake keeps all 70 characters in tips and cuts to 63 only in Shown(); a tip set after
// Remove() is not recorded.
TEST(FakeTray, RecordsTipsUntilRemoved) {
  FakeTray tray;
  tray.SetTip("een");
  tray.SetTip(std::string(70, 'x'));
  EXPECT_EQ(tray.Shown(), std::string(63, 'x'));
  tray.Remove();
  tray.SetTip("na afloop");
  EXPECT_EQ(tray.tips, (std::vector<std::string>{"een", std::string(70, 'x')}));
  EXPECT_TRUE(tray.removed);
}

TEST(ConsoleTray, WritesNothingWhenTheStreamIsNoTerminal) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    auto tray = MakeStatusTray({"Class", "Caption"}, file);
    tray->SetTip("Downloading Channel: NED1 (1), dag: 0");
    tray->Remove();
  }
  std::fflush(file);
  // Position 0 after the flush proves that neither the tip nor Remove() wrote a byte.
  EXPECT_EQ(std::ftell(file), 0L);
  std::fclose(file);
}

// A pseudo terminal: the tray writes to its slave side, the test reads the master side.
class PseudoTerminal {
 public:
  // Any failing step returns early and leaves slave_ null. O_NOCTTY keeps the pair from becoming
  // the controlling terminal of the test process.
  explicit PseudoTerminal(unsigned short columns) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave < 0) return;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    // The tray asks for this width each time it shows a line, so it must be set before the first
    // tip.
    ioctl(slave, TIOCSWINSZ, &size);
    slave_ = fdopen(slave, "w");
  }
  ~PseudoTerminal() {
    // fclose also closes the slave's descriptor, so only the master is closed by hand.
    if (slave_ != nullptr) std::fclose(slave_);
    if (master_ >= 0) close(master_);
  }
  std::FILE* Slave() const { return slave_; }
  // Everything written so far.
  std::string Output() {
    std::string out;
    char buf[512];
    pollfd p{master_, POLLIN, 0};
    // Ends after 100 ms without new bytes, so expecting no output costs that wait. Reading
    // consumes the bytes: each call returns only what came since the previous one.
    while (poll(&p, 1, 100) > 0) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int master_ = -1;
  std::FILE* slave_ = nullptr;
};

TEST(ConsoleTray, RewritesOneStatusLineOnATerminal) {
  PseudoTerminal terminal(200);
  ASSERT_NE(terminal.Slave(), nullptr);
  auto tray = MakeStatusTray({"Class", "Caption"}, terminal.Slave());
  tray->SetTip("Status Tool,  Downloading Some Data");
  EXPECT_EQ(terminal.Output(), "\rStatus Tool,  Downloading Some Data\x1b[K");
  // The text has 86 characters, so the tip keeps 17 of the 40 dots. The carriage return inside it
  // becomes a space, while byte 0xE9 passes unchanged.
  tray->SetTip("Downloading Channel: Caf\xE9 (7), dag: 1\rDe titel" + std::string(40, '.'));
  EXPECT_EQ(terminal.Output(), "\r" + TrayTipText("Downloading Channel: Caf\xE9 (7), dag: 1 De titel" +
                                                   std::string(40, '.')) + "\x1b[K");
  tray->Remove();
  EXPECT_EQ(terminal.Output(), "\r\x1b[K");
  tray->SetTip("na afloop");
  EXPECT_EQ(terminal.Output(), "");
}

TEST(ConsoleTray, NarrowTerminalCutsTheLineBeforeItWraps) {
  PseudoTerminal terminal(20);
  ASSERT_NE(terminal.Slave(), nullptr);
  auto tray = MakeStatusTray({"Class", "Caption"}, terminal.Slave());
  tray->SetTip("Downloading Channel: NED1 (1), dag: 0");
  // With 20 columns the line is cut to 19 characters, which leaves the last column free.
  EXPECT_EQ(terminal.Output(), "\rDownloading Channel\x1b[K");
}

TEST(ConsoleTray, ProgressShowsTheStatusLineWithItsFiguresNotTheTip) {
  PseudoTerminal terminal(200);
  ASSERT_NE(terminal.Slave(), nullptr);
  auto tray = MakeStatusTray({"Class", "Caption"}, terminal.Slave());
  // 82 characters: more than a tip holds, but well within the 200 columns.
  const std::string status = "channel 3 of 20, day 1, 12% done, about 9 min left: " + std::string(30, 'N');
  tray->SetProgress("Downloading Channel: NED1 (1), dag: 1", status);
  // Longer than a tip: the terminal line is not cut at 63 characters.
  EXPECT_EQ(terminal.Output(), "\r" + status + "\x1b[K");
}

TEST(ConsoleTray, ProgressLineIsCutToTheTerminalAndLosesControlCharacters) {
  PseudoTerminal terminal(30);
  ASSERT_NE(terminal.Slave(), nullptr);
  auto tray = MakeStatusTray({"Class", "Caption"}, terminal.Slave());
  tray->SetProgress("tip", "channel 3 of 20, day 1, 12%\rdone, about 9 min left");
  // Cut to 29 characters: 27 up to the percent sign, the carriage return as a space, and the "d".
  EXPECT_EQ(terminal.Output(), "\rchannel 3 of 20, day 1, 12% d\x1b[K");
}

// TipOnly does not override SetProgress, so the default in Tray runs, drops the status line and
// passes the text to SetTip.
TEST(Tray, ProgressOfATrayWithoutStatusLineShowsTheTip) {
  // A tray that has only a tip, as the notification-area icon.
  struct TipOnly : Tray {
    void SetTip(const std::string& text) override { tips.push_back(text); }
    void Remove() override {}
    std::vector<std::string> tips;
  } tray;
  Tray& base = tray;
  base.SetProgress("Downloading Channel: NED1 (1), dag: 0", "channel 1 of 2, day 0, 0% done");
  EXPECT_EQ(tray.tips, std::vector<std::string>{"Downloading Channel: NED1 (1), dag: 0"});
}

}  // namespace
}  // namespace platform
