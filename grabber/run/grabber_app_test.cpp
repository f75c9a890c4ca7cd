#include "grabber/run/grabber_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sstream>

#include "platform/fakes/clock.h"
#include "platform/fakes/http_client.h"
#include "platform/fakes/stop_signal.h"
#include "platform/fakes/tray.h"
#include "platform/fakes/window_message.h"
#include "platform/pc_dir.h"
#include "platform/testing/scratch_dir.h"

namespace grabber {
namespace {

using platform::FakeClock;
using platform::FakePauser;
using platform::ScratchDir;

// Stops once the pauser has been asked for a given number of pauses.
platform::FakeStopSignal StopAfterPauses(const FakePauser& pauser, size_t n) {
  return platform::FakeStopSignal([&pauser, n] { return pauser.pauses.size() >= n; });
}

TEST(ParseCommandLine, AcceptsTheIniOptionInItsThreeForms) {
  struct Case { std::vector<std::string> args; bool ok; const char* ini; } cases[] = {
      {{}, true, ""},
      {{"--ini", "a.ini"}, true, "a.ini"},
      {{"-c", "b.ini"}, true, "b.ini"},
      {{"--ini=c.ini"}, true, "c.ini"},
      {{"--ini"}, false, ""},
      {{"-c", ""}, false, ""},
      {{"--verbose"}, false, ""},
      {{"extra"}, false, ""},
  };
  for (const auto& c : cases) {
    std::string ini, error;
    EXPECT_EQ(ParseCommandLine(c.args, ini, error), c.ok) << ::testing::PrintToString(c.args);
    if (c.ok) {
      EXPECT_EQ(ini, c.ini);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(PauseScale, NonNegativeNumbersOnly) {
  EXPECT_EQ(PauseScale(std::nullopt), 1.0);
  EXPECT_EQ(PauseScale(std::string("0")), 0.0);
  EXPECT_EQ(PauseScale(std::string("0.25")), 0.25);
  EXPECT_EQ(PauseScale(std::string("-1")), std::nullopt);
  EXPECT_EQ(PauseScale(std::string("fast")), std::nullopt);
  EXPECT_EQ(PauseScale(std::string("1x")), std::nullopt);
  EXPECT_EQ(PauseScale(std::string("nan")), std::nullopt);
}

TEST(StopAwarePauser, PausesInSlicesAndEndsAtAStop) {
  FakePauser inner;
  platform::FakeStopSignal stop;
  StopAwarePauser pauser(inner, stop);
  pauser.Pause(250);
  EXPECT_EQ(inner.pauses, (std::vector<int>{100, 100, 50}));
  const platform::FakeStopSignal stopAfterTwo = StopAfterPauses(inner, 5);
  StopAwarePauser stopping(inner, stopAfterTwo);
  stopping.Pause(7000);
  EXPECT_EQ(inner.pauses.size(), 5u);
}

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() : clock(2008, 3, 14, 12, 0) {
    files.iniPath = dir.File("kavreltoxml.INI");
    files.logPath = dir.File("kavreltoxml.log");
    files.programDir = dir.Dir();
    files.startDir = dir.Dir() + "start";
    std::filesystem::create_directory(files.startDir);
  }
  int Run(const platform::StopSignal* stop = nullptr, const GrabberOptions* options = nullptr,
          const platform::Clock* utc = nullptr) {
    ProgramServices services{clock, pauser, http, *disk, tray, messenger, stop, errors};
    services.utcClock = utc;
    return RunGrabberProgram(state, files, services, options);
  }

  ScratchDir dir;
  KavrelState state;
  ProgramFiles files;
  FakeClock clock;
  FakePauser pauser;
  platform::FakeHttpClientFactory http;
  const std::unique_ptr<platform::FileSystem> disk = platform::MakeSystemFileSystem();  // the real disk
  platform::FakeTray tray;
  platform::FakeWindowMessenger messenger;  // no window on its desktop
  std::ostringstream errors;
};

TEST_F(ProgramTest, ASettingsFailureIsReportedAndNoRunStarts) {
  dir.Write("kavreltoxml.INI", "[SETUP]\r\nProxy=10.0.0.1\r\nProxyPassword=geheim\r\n[CHANNEL_ID]\r\nEen=1\r\n");
  EXPECT_EQ(Run(), kExitFailed);
  EXPECT_NE(errors.str().find("settings file " + files.iniPath), std::string::npos);
  EXPECT_EQ(errors.str().find("geheim"), std::string::npos);
  EXPECT_EQ(std::count(pauser.pauses.begin(), pauser.pauses.end(), 100), 0);  // no start delay
  // The run log says it too, for a scheduled run whose error stream nobody reads.
  const std::string log = dir.Read("kavreltoxml.log");
  EXPECT_NE(log.find(" Instellingen niet bruikbaar, " + files.iniPath + ": "), std::string::npos) << log;
  EXPECT_NE(log.find("Proxy"), std::string::npos) << log;
  EXPECT_EQ(log.find("geheim"), std::string::npos);
  EXPECT_EQ(tray.removed, 1);
}

TEST_F(ProgramTest, ASettingsFileNamedOnTheCommandLineMustExist) {
  files.iniNamed = true;
  EXPECT_EQ(Run(), kExitFailed);
  EXPECT_NE(errors.str().find("settings file " + files.iniPath + ": the file does not exist"), std::string::npos);
  EXPECT_NE(dir.Read("kavreltoxml.log").find("Instellingen niet bruikbaar"), std::string::npos);
  EXPECT_FALSE(dir.Exists("Kavrel_temp.xml"));
  EXPECT_TRUE(http.requests.empty());
}

TEST_F(ProgramTest, WithoutSettingsTheRunStartsAfterFiveSecondsAndInstallsNothingWithoutChannels) {
  // No channels: every day document is empty, the total has 0 programmes = TotalMinimum 0.
  EXPECT_EQ(Run(), kExitNotInstalled);
  EXPECT_EQ(tray.tips.front(), "Kavrel Grabber,  Downloading Kavrel Data");
  EXPECT_EQ(std::vector<int>(pauser.pauses.begin(), pauser.pauses.begin() + 50), std::vector<int>(50, 100));
  // No channels, no request: no log line waits.
  EXPECT_EQ(std::count(pauser.pauses.begin() + 50, pauser.pauses.end(), 2000), 0);
  EXPECT_EQ(state.BaseURL, "http://www.tvguide.example/");
  EXPECT_EQ(state.DomainSuffix, ".tvguide.example");
  EXPECT_EQ(state.Instellingen.TotalEpgFileName,
            files.startDir + platform::PcPathSeparator() + "Kavrel.xml");
  const std::string log = dir.Read("kavreltoxml.log");
  EXPECT_NE(log.find(" Kavrel_to_xml is gestart, build 76\r\n"), std::string::npos);
  EXPECT_NE(log.find(" Kavrel_to_xml is gestopt, niks opgeslagen, te weinig programmas: 0=< 0\r\n"), std::string::npos);
  // A run that installs the total file itself writes no temporary total file.
  EXPECT_FALSE(dir.Exists("Kavrel_temp.xml"));
  EXPECT_TRUE(errors.str().empty());
  EXPECT_EQ(tray.removed, 1);
}

TEST_F(ProgramTest, AFetchedRunInstallsTheTotalFileAndExitsZero) {
  dir.Write("kavreltoxml.INI",
            "[SETUP]\r\nBaseURL=http://gids.test/\r\nMinimumProgsPerChannelPerDay=1\r\nDownload_Comming_Number_of_days=0\r\n"
            "Download_Previous_Number_of_days=0\r\n[CHANNEL_ID]\r\nEen=1\r\n");
  // Range: today only; TotalMinimum 1 x 1 x 0 = 0, so one programme is enough. Without a
  // Timezone key the stamps carry the Dutch offset of their date.
  http.Answer("http://gids.test/zoeken/?trefwoord=Titel+of+trefwoord&interval=0&timeslot=0&station=1&periode=7&genre&order=0",
              "<h4>vrijdag 14 maart 2008</h4>\n<x>\n<th>Programma:</th>\n<th>Zender:</th>\n"
              "<tr class=\"progTip\">\n<td>1</td>\n<td>20:00 - 21:00</td>\n<td><a href=\"/p/1\">Nieuws</a></td>\n"
              "<tr>\n</table>\n<h4>zaterdag 15 maart 2008</h4>\n</html>\n");
  EXPECT_EQ(Run(), kExitInstalled);
  EXPECT_EQ(dir.Read("start/Kavrel.xml"),
            "<tv generator-info-name=\"Quillmoor KAVREL grabber\">\r\n<channel id=\"1\">\r\n  <display-name>Een</display-name>\r\n"
            "</channel>\r\n<programme start=\"20080314200000 +0100\" stop=\"20080314210000 +0100\" channel=\"1\">\r\n"
            "  <title>Nieuws</title>\r\n</programme>\r\n</tv>\r\n");
  // The day file carries the settings file's name, so no other settings file shares it.
  EXPECT_TRUE(dir.Exists("kavreltoxml.INI-Kavrel_20080314.xml"));
}

TEST_F(ProgramTest, AStopDuringTheStartDelayEndsTheProgramWithoutARun) {
  dir.Write("kavreltoxml.INI", "[SETUP]\r\nBaseURL=http://gids.test/\r\n[CHANNEL_ID]\r\nEen=1\r\n");
  dir.Write("start/DownloadOK.txt", "ok");
  dir.Write("Kavrel_temp.xml", "previous");
  const platform::FakeStopSignal stop = StopAfterPauses(pauser, 3);
  EXPECT_EQ(Run(&stop), kExitNotInstalled);
  EXPECT_EQ(pauser.pauses, std::vector<int>(3, 100));
  EXPECT_TRUE(state.UserStopped);
  EXPECT_TRUE(http.requests.empty());
  EXPECT_FALSE(dir.Exists("kavreltoxml.log"));
  EXPECT_EQ(dir.Read("Kavrel_temp.xml"), "previous");
  EXPECT_TRUE(dir.Exists("start/DownloadOK.txt"));
  EXPECT_FALSE(dir.Exists("start/Kavrel.xml"));
  EXPECT_EQ(tray.removed, 1);
}

TEST_F(ProgramTest, ARefusedProxyLoginEndsTheRunAfterTheFirstRequestsRetries) {
  dir.Write("kavreltoxml.INI",
            "[SETUP]\r\nBaseURL=http://gids.test/\r\nProxy=127.0.0.1:3128\r\nProxyUsername=jan\r\n"
            "ProxyPassword=Fout99\r\nRetriesOnFailedConnection=3\r\n[CHANNEL_ID]\r\nEen=1\r\nTwee=2\r\n");
  dir.Write("start/Kavrel.xml", "installed guide");
  http.beforeRequest = [](const std::string& url) {
    throw platform::HttpError("GET " + url + " failed: HTTP status 407", platform::HttpFailure::kProxyLoginRefused,
                              "the proxy refused user name or password (HTTP status 407)");
  };
  EXPECT_EQ(Run(), kExitFailed);
  EXPECT_EQ(http.requests.size(), 4u);  // the first request and its three retries, nothing more
  EXPECT_EQ(errors.str(),
            "kavreltoxml: gave up: the proxy refused user name or password (HTTP status 407); the installed guide "
            "is kept\n");
  EXPECT_EQ(dir.Read("start/Kavrel.xml"), "installed guide");
  const std::string log = dir.Read("kavreltoxml.log");
  EXPECT_NE(log.find(" Kavrel_to_xml is gestopt door een fout: the proxy refused user name or password"),
            std::string::npos) << log;
  EXPECT_EQ(log.find("Fout99"), std::string::npos);
}

// The machine's clock may run in any zone: the run's today is the Dutch date of the moment.
TEST_F(ProgramTest, TodayIsTheDutchDateWhateverTheMachinesZone) {
  dir.Write("kavreltoxml.INI",
            "[SETUP]\r\nBaseURL=http://gids.test/\r\nDownload_Comming_Number_of_days=0\r\n"
            "Download_Previous_Number_of_days=0\r\nRetriesOnFailedConnection=0\r\n[CHANNEL_ID]\r\nEen=1\r\n");
  struct Case { common::LocalDateTime local, utc, dutchDay; } cases[] = {
      // New York at 18:30, 23:30 UTC: the Dutch day has begun.
      {{2026, 12, 17, 18, 30, 0, 0}, {2026, 12, 17, 23, 30, 0, 0}, {2026, 12, 18, 0, 0, 0, 0}},
      // A UTC server between 22:00 and 24:00 UTC in summer.
      {{2026, 7, 1, 22, 30, 0, 0}, {2026, 7, 1, 22, 30, 0, 0}, {2026, 7, 2, 0, 0, 0, 0}},
      // Tokyo, already the next morning: the Dutch day is still the one before.
      {{2026, 12, 18, 8, 0, 0, 0}, {2026, 12, 17, 23, 0, 0, 0}, {2026, 12, 18, 0, 0, 0, 0}},
      {{2026, 12, 18, 7, 59, 0, 0}, {2026, 12, 17, 22, 59, 0, 0}, {2026, 12, 17, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    clock.Set(c.local);
    const FakeClock utc(c.utc);
    state = KavrelState();
    Run(nullptr, nullptr, &utc);
    EXPECT_EQ(common::Compare(state.Vandaag, c.dutchDay), 0) << state.Vandaag.year << "-" << state.Vandaag.month
                                                             << "-" << state.Vandaag.day;
  }
}

// A grabber-mode call for days far ahead keeps the day files of yesterday on: it counts
// KeepDayFilesDays back from today, not from the start of the days it was asked for.
TEST_F(ProgramTest, CleaningKeepsEveryDayFromTheSettingsRangeOnForAnOffsetCall) {
  dir.Write("kavreltoxml.INI",
            "[SETUP]\r\nBaseURL=http://gids.test/\r\nKeepDayFilesDays=0\r\nSingleDayFilePath=" + dir.Dir() +
                "\r\nRetriesOnFailedConnection=0\r\n[CHANNEL_ID]\r\nEen=1\r\n");
  // Today is 14 March 2008; day files from 10 to 21 March.
  for (int day = 10; day <= 21; ++day) dir.Write("Kavrel_200803" + std::to_string(day) + ".xml", "x");
  GrabberOptions options;
  options.grabberMode = true;
  options.days = 1;
  options.offset = 20;
  Run(nullptr, &options);
  // The settings' range starts yesterday (Download_Previous_Number_of_days=1): 13 March on stays.
  for (int day = 10; day <= 21; ++day) {
    EXPECT_EQ(dir.Exists("Kavrel_200803" + std::to_string(day) + ".xml"), day >= 13) << day;
  }
}

// A guide target that is a file of the run itself is a settings error before anything is
// fetched or written: the settings file keeps its settings.
TEST_F(ProgramTest, ATotalFileThatIsTheSettingsFileIsASettingsError) {
  const std::string settings = "[SETUP]\r\nBaseURL=http://gids.test/\r\nTotalEpgFileName=[CURRENTDIR]/kavreltoxml.INI\r\n"
                               "[CHANNEL_ID]\r\nEen=1\r\n";
  dir.Write("kavreltoxml.INI", settings);
  EXPECT_EQ(Run(), kExitFailed);
  EXPECT_NE(errors.str().find("TotalEpgFileName " + dir.Dir() + "kavreltoxml.INI is the settings file"),
            std::string::npos)
      << errors.str();
  EXPECT_EQ(dir.Read("kavreltoxml.INI"), settings);
  EXPECT_TRUE(http.requests.empty());
  EXPECT_NE(dir.Read("kavreltoxml.log").find("Instellingen niet bruikbaar"), std::string::npos);
}

TEST_F(ProgramTest, AnOutputThatIsTheRunLogIsASettingsError) {
  dir.Write("kavreltoxml.INI", "[SETUP]\r\nBaseURL=http://gids.test/\r\n[CHANNEL_ID]\r\nEen=1\r\n");
  GrabberOptions options;
  options.grabberMode = true;
  options.output = dir.Dir() + "sub/../kavreltoxml.log";
  std::filesystem::create_directory(dir.Path() / "sub");
  ProgramServices services{clock, pauser, http, *disk, tray, messenger, nullptr, errors};
  EXPECT_EQ(RunGrabberProgram(state, files, services, &options), kExitFailed);
  EXPECT_NE(errors.str().find("is the run log"), std::string::npos) << errors.str();
  EXPECT_TRUE(http.requests.empty());
}

// A day folder that is missing or may not be written is named once on the error stream; the
// run goes on (the day still goes into the total).
TEST_F(ProgramTest, AMissingDayFolderIsNamedOnceOnTheErrorStream) {
  const struct {
    const char* folder;
    const char* problem;
  } cases[] = {{"missing/", "does not exist"}, {"plain/", "is no folder"}};
  dir.Write("plain", "a file");
  for (const auto& c : cases) {
    errors.str("");
    const std::string folder = dir.Dir() + c.folder;
    dir.Write("kavreltoxml.INI", "[SETUP]\r\nBaseURL=http://gids.test/\r\nSingleDayFilePath=" + folder +
                                     "\r\nDownload_Comming_Number_of_days=1\r\n[CHANNEL_ID]\r\nEen=1\r\n");
    Run();
    const std::string line = "kavreltoxml: the day folder " + folder + " (SingleDayFilePath) " + c.problem +
                             "; no day file is saved\n";
    EXPECT_NE(errors.str().find(line), std::string::npos) << errors.str();
    EXPECT_EQ(errors.str().find(line), errors.str().rfind(line)) << "once";
  }
  errors.str("");
  dir.Write("kavreltoxml.INI", "[SETUP]\r\nBaseURL=http://gids.test/\r\nSingleDayFilePath=" + dir.Dir() +
                                   "missing/\r\nSaveDayFiles=0\r\n[CHANNEL_ID]\r\nEen=1\r\n");
  Run();
  EXPECT_EQ(errors.str().find("day folder"), std::string::npos) << errors.str();
}

TEST_F(ProgramTest, AnErrorThatEndsTheRunIsReportedWithStatusTwo) {
  dir.Write("kavreltoxml.INI", "[SETUP]\r\nReDownload_Days=0,x\r\n[CHANNEL_ID]\r\nEen=1\r\n");
  EXPECT_EQ(Run(), kExitFailed);
  EXPECT_NE(errors.str().find("'x' is not a valid integer value"), std::string::npos);
  EXPECT_NE(dir.Read("kavreltoxml.log").find(" Kavrel_to_xml is gestopt door een fout: 'x' is not a valid integer value"),
            std::string::npos);
}

}  // namespace
}  // namespace grabber
