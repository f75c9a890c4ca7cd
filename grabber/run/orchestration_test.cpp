#include "grabber/run/orchestration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

#include "grabber/fakes/run_log_sink.h"
#include "grabber/grab/xmltv_writer.h"
#include "grabber/run/run_log.h"
#include "platform/fakes/clock.h"
#include "platform/fakes/file_system.h"
#include "platform/fakes/window_message.h"
#include "platform/testing/scratch_dir.h"

namespace grabber {
namespace {

using testing::CollectingLog;
using platform::FakeClock;
using platform::FakePauser;
using platform::FakeDir;
using platform::ScratchDir;

// A day document of the writer's shape: head, three lines per channel, three per programme
// and the closing line.
LineList DayDocument(const std::string& date, int channels, int programmes, const std::string& tag = "p") {
  LineList lines{"<tv generator-info-name=\"Quillmoor KAVREL grabber\">"};
  for (int c = 1; c <= channels; ++c) {
    lines.push_back("<channel id=\"" + std::to_string(c) + "\">");
    lines.push_back("  <display-name>K" + std::to_string(c) + "</display-name>");
    lines.push_back("</channel>");
  }
  for (int p = 0; p < programmes; ++p) {
    lines.push_back("<programme start=\"" + date + "0600" + std::to_string(10 + p % 50) + "\" stop=\"" + date +
                    "070000\" channel=\"1\">");
    lines.push_back("  <title>" + tag + std::to_string(p) + "</title>");
    lines.push_back("</programme>");
  }
  lines.push_back("</tv>");
  return lines;
}

std::string Text(const LineList& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// The day a grab loop would give for a day document's lines.
GuideDay Grabbed(const LineList& lines) {
  const std::optional<GuideDay> day = ReadGuideDay(JoinLines(lines));
  if (!day) throw std::logic_error("a scripted day that is no day document");
  return *day;
}

class ScriptedGrabber : public DayGrabber {
 public:
  void TvDataBinnenHalen(int dag, GuideDay& day) override {
    calls.push_back(dag);
    if (throwOn.count(dag)) {
      day.channels = {{"x", "x"}};
      day.programmes.emplace_back().title = "half";
      throw RangeError("index 20001 outside 0..20000");
    }
    const auto it = days.find(dag);
    day = Grabbed(it == days.end() ? DayDocument("00000000", channels, 0) : it->second);
    const auto outcome = outcomes.find(dag);
    last = outcome == outcomes.end() ? DayOutcome{} : outcome->second;
  }
  DayOutcome LastDay() const override { return last; }
  int channels = 1;
  std::map<int, DayOutcome> outcomes;
  DayOutcome last;
  std::map<int, LineList> days;
  std::set<int> throwOn;
  std::vector<int> calls;
};

// Records the run's today as the grab loop would read it.
class DateRecordingGrabber : public DayGrabber {
 public:
  explicit DateRecordingGrabber(const KavrelState& state) : state_(state) {}
  void TvDataBinnenHalen(int dag, GuideDay& day) override {
    wanted.push_back(common::AddDays(state_.Vandaag, dag));
    const std::string date = std::to_string(wanted.back().year * 10000 + wanted.back().month * 100 + wanted.back().day);
    LineList lines{"<tv generator-info-name=\"Quillmoor KAVREL grabber\">", "<channel id=\"1\">",
                   "  <display-name>K1</display-name>", "</channel>"};
    for (int p = 0; p < 3; ++p) {
      lines.push_back("<programme start=\"" + date + "06000" + std::to_string(p) + "\" stop=\"" + date +
                      "070000\" channel=\"1\">");
      lines.push_back("</programme>");
    }
    lines.push_back("</tv>");
    day = Grabbed(lines);
  }
  std::vector<common::LocalDateTime> wanted;

 private:
  const KavrelState& state_;
};

class OrchestrationTest : public ::testing::Test {
 protected:
  OrchestrationTest() : clock(2008, 3, 14, 12, 0) {
    state.ProgramDir = dir.Dir();
    state.StartDir = dir.Dir() + "start";
    files.folders.insert(state.StartDir);
    Instellingen& s = state.Instellingen;
    s.SingleDayFilePath = dir.Dir();
    s.TotalEpgFileName = dir.File("Kavrel.xml");
    s.MinimumProgsPerChannelPerDay = 2;
    // DayDocument's stamps carry no offset: the offset rule that made them.
    s.TimezoneAuto = false;
    s.Timezone = "";
    state.AantalStations = 1;
    // The channel list that DayDocument's channel elements stand for.
    for (int k = 1; k <= 70; ++k) {
      state.StationLijst[k].StationID = std::to_string(k);
      state.StationLijst[k].StationNaam = "K" + std::to_string(k);
    }
    messenger.windows = {"EPG", "Mediaportal"};
  }

  // The titles of the windows that were sent the UpdateEPG message.
  std::vector<std::string> Notified() const {
    std::vector<std::string> titles;
    for (const auto& sent : messenger.sent) titles.push_back(sent.title);
    return titles;
  }

  RunResult Run() {
    RunContext ctx{state, clock, pauser, log, grabber, files, messenger, nullptr, true, xmlCheck};
    ctx.errors = &errors;
    ctx.neighbourSuffix = neighbourSuffix;
    RunResult result = ZoekenNaarBestanden(ctx);
    totalDocument = result.document;
    return result;
  }

  // The day file name of an offset from 14 March 2008.
  static std::string DayName(int offset) { return "Kavrel_200803" + std::to_string(14 + offset) + ".xml"; }
  static std::string Date(int offset) { return "200803" + std::to_string(14 + offset); }
  void WriteDayFile(int offset, int programmes) {
    dir.Write(DayName(offset), Text(DayDocument(Date(offset), 1, programmes, "f" + std::to_string(offset))));
  }
  bool LogHas(const std::string& line) const {
    return std::find(log.messages.begin(), log.messages.end(), line) != log.messages.end();
  }

  platform::FakeFileSystem files;
  std::string neighbourSuffix = kNeighbourSuffix;
  std::string totalDocument;  // the last Run()'s total document
  FakeDir dir{files, "/kavrel"};
  KavrelState state;
  FakeClock clock;
  FakePauser pauser;
  CollectingLog log;
  ScriptedGrabber grabber;
  platform::FakeWindowMessenger messenger;
  const XmlCheck* xmlCheck = nullptr;  // the system's check unless a test sets one
  std::ostringstream errors;            // the run's error stream
};

TEST_F(OrchestrationTest, AllNineDayFilesPresentMeansNothingIsFetched) {
  for (int off = -1; off <= 7; ++off) WriteDayFile(off, 2);
  const RunResult r = Run();
  EXPECT_TRUE(grabber.calls.empty());
  EXPECT_TRUE(r.installed);
  EXPECT_EQ(r.total, 18);
  EXPECT_EQ(r.totalMinimum, 2 * 1 * 8);
  // The first day complete, the programmes of the other eight, one closing line.
  LineList want = DayDocument(Date(-1), 1, 2, "f-1");
  want.pop_back();
  for (int off = 0; off <= 7; ++off) {
    LineList day = DayDocument(Date(off), 1, 2, "f" + std::to_string(off));
    want.insert(want.end(), day.begin() + 4, day.end() - 1);
  }
  want.push_back("</tv>");
  EXPECT_EQ(dir.Read("Kavrel.xml"), Text(want));
  EXPECT_EQ(totalDocument, Text(want));
  EXPECT_EQ(log.messages, (std::vector<std::string>{
                              "Kavrel_to_xml is gestart, build 76", "Geen proxy ingesteld", "Fastmode ingesteld",
                              "Kavrel_to_xml is gestopt, totaal: 18 programmas opgeslagen,  benodigde minimum is: 16"}));
  EXPECT_EQ(pauser.pauses, (std::vector<int>{1000}));
}

TEST_F(OrchestrationTest, MissingDaysAreFetchedAndSavedButYesterdayIsNever) {
  grabber.days[0] = DayDocument(Date(0), 1, 3, "g");
  for (int off = 1; off <= 7; ++off) grabber.days[off] = DayDocument(Date(off), 1, 2, "g");
  const RunResult r = Run();
  EXPECT_EQ(grabber.calls, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_FALSE(dir.Exists(DayName(-1)));
  for (int off = 0; off <= 7; ++off) EXPECT_TRUE(dir.Exists(DayName(off))) << off;
  EXPECT_EQ(dir.Read(DayName(0)), Text(grabber.days[0]));
  EXPECT_EQ(r.total, 17);
  EXPECT_TRUE(r.installed);
}

TEST_F(OrchestrationTest, ReDownloadDaysFetchTodayAgainAndKeepYesterday) {
  state.Instellingen.LogConnect = true;
  state.Instellingen.ReDownloadDagen = {"0"};
  for (int off = -1; off <= 7; ++off) WriteDayFile(off, 2);
  grabber.days[0] = DayDocument(Date(0), 1, 5, "new");
  const RunResult r = Run();
  EXPECT_EQ(grabber.calls, (std::vector<int>{0}));
  const std::string today = dir.Dir() + DayName(0);
  EXPECT_TRUE(LogHas("Bestand " + today + " wordt genegeerd, en overnieuw gedownload"));
  EXPECT_TRUE(LogHas("Bestand " + today + " is niet gevonden, wordt nu geprobeerd te downloaden"));
  EXPECT_TRUE(LogHas("Bestand Kavrel_20080313 is geladen, het heeft 2 programmas, dat is meer dan het benodigd minimum (2)"));
  EXPECT_EQ(r.total, 2 + 5 + 7 * 2);
  EXPECT_EQ(dir.Read(DayName(0)), Text(grabber.days[0]));
}

TEST_F(OrchestrationTest, AReDownloadEntryThatIsNotAWholeNumberEndsTheRunBeforeAnythingIsLoaded) {
  state.Instellingen.ReDownloadDagen = {"0", "", "1"};
  EXPECT_THROW(Run(), RunError);
  EXPECT_TRUE(grabber.calls.empty());
  EXPECT_FALSE(dir.Exists("Kavrel_temp.xml"));
}

TEST_F(OrchestrationTest, WithoutReuseNoDayFileIsReadAndPastDaysAreLeftOut) {
  state.Instellingen.ReusePreviousFiles = false;
  for (int off = -1; off <= 7; ++off) WriteDayFile(off, 2);
  for (int off = 0; off <= 7; ++off) grabber.days[off] = DayDocument(Date(off), 1, 3, "g");
  const RunResult r = Run();
  EXPECT_EQ(grabber.calls.size(), 8u);
  EXPECT_EQ(r.total, 24);
}

TEST_F(OrchestrationTest, DayFilesWithTooFewProgrammesAreRejectedAndFetchedAgain) {
  state.Instellingen.LogConnect = true;
  WriteDayFile(-1, 1);
  WriteDayFile(0, 1);
  grabber.days[0] = DayDocument(Date(0), 1, 4, "g");
  Run();
  EXPECT_TRUE(LogHas("Bestand Kavrel_20080313 wordt genegeerd omdat het aantal progammas (1) kleiner is dan het minimum (2)"));
  EXPECT_TRUE(LogHas("Bestand Kavrel_20080314 wordt genegeerd omdat het aantal progammas (1) kleiner is dan het minimum (2)"));
  EXPECT_EQ(grabber.calls.front(), 0);
  EXPECT_EQ(dir.Read(DayName(0)), Text(grabber.days[0]));
}

TEST_F(OrchestrationTest, ThinFetchedDaysGoIntoTheTotalButNotIntoDayFilesEmptyDaysNowhere) {
  grabber.days[0] = DayDocument(Date(0), 1, 1, "thin");
  for (int off = 2; off <= 7; ++off) grabber.days[off] = DayDocument(Date(off), 1, 3, "g");
  const RunResult r = Run();
  EXPECT_FALSE(dir.Exists(DayName(0)));
  EXPECT_FALSE(dir.Exists(DayName(1)));
  EXPECT_EQ(r.total, 1 + 6 * 3);
  const std::string total = totalDocument;
  EXPECT_NE(total.find("<title>thin0</title>"), std::string::npos);
  EXPECT_TRUE(LogHas("Binnenhalen halen van dag:0 is mislukt, er zijn:1 programmas gedownload, dat is minder dan het "
                     "minimum van: 2 programmas per dag"));
  EXPECT_TRUE(LogHas("Bestand Kavrel_20080315 wordt niet opgeslagen omdat het aantal progammas (0) kleiner is dan het minimum (2)"));
  // The first appended day (today) keeps its head; a thin first day still supplies it.
  EXPECT_EQ(total.substr(0, total.find("\r\n")), "<tv generator-info-name=\"Quillmoor KAVREL grabber\">");
}

TEST_F(OrchestrationTest, AnErrorEscapingTheGrabLoopCountsTheDayAsFailed) {
  grabber.throwOn = {3};
  grabber.days[3] = DayDocument(Date(3), 1, 9, "never");
  for (int off : {0, 1, 2, 4, 5, 6, 7}) grabber.days[off] = DayDocument(Date(off), 1, 3, "g");
  const RunResult r = Run();
  EXPECT_FALSE(dir.Exists(DayName(3)));
  EXPECT_EQ(r.total, 21);
  EXPECT_TRUE(LogHas("Binnenhalen halen van dag:3 is mislukt, er zijn:0 programmas gedownload, dat is minder dan het "
                     "minimum van: 2 programmas per dag"));
  // The log's lines stay as they are; the error's own text reaches the error stream.
  EXPECT_EQ(errors.str(), "kavreltoxml: day 3 was not fetched: index 20001 outside 0..20000\n");
}

// A day the site's answers left empty has its line on the error stream, with the cause of the
// last failed request; a day past the site's listing is the normal end of the range and has
// none.
TEST_F(OrchestrationTest, EveryDayLeftOutOfTheTotalHasItsLineUnlessItLiesPastTheListing) {
  for (int off : {0, 1, 3, 5}) grabber.days[off] = DayDocument(Date(off), 1, 3, "g");
  grabber.outcomes[2] = {false, "GET http://gids.test/a failed: HTTP status 500"};
  grabber.outcomes[4] = {false, ""};
  grabber.outcomes[6] = {true, ""};
  grabber.outcomes[7] = {true, "GET http://gids.test/b failed: HTTP status 404"};
  const RunResult r = Run();
  EXPECT_EQ(r.daysWithout, (std::vector<int>{-1, 2, 4, 6, 7}));  // yesterday only ever from its day file
  EXPECT_EQ(errors.str(),
            "kavreltoxml: day 2 was not fetched: GET http://gids.test/a failed: HTTP status 500\n"
            "kavreltoxml: day 4 was not fetched: no channel gave a programme\n");
}

// The total of days of 70 channels, with later days full or thin: the first day's head once,
// then every day's programmes, then one closing line, whatever the line counts.
TEST_F(OrchestrationTest, TheTotalHoldsOneHeadAndEveryProgrammeWhateverTheChannelAndProgrammeCounts) {
  struct Case { int channels, firstProgrammes, laterProgrammes; } cases[] = {
      {70, 1, 100}, {70, 1, 1}, {67, 5, 40}, {30, 20, 1}, {1, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels");
    state.AantalStations = c.channels;
    state.Instellingen.MinimumProgsPerChannelPerDay = 0;
    state.Instellingen.Download_Previous_Number_of_days = 0;
    state.Instellingen.Download_Comming_Number_of_days = 2;
    state.Instellingen.ReusePreviousFiles = false;
    grabber.days[0] = DayDocument(Date(0), c.channels, c.firstProgrammes, "a");
    grabber.days[1] = DayDocument(Date(1), c.channels, c.laterProgrammes, "b");
    grabber.days[2] = DayDocument(Date(2), c.channels, c.laterProgrammes, "c");
    Run();
    LineList want = grabber.days[0];
    want.pop_back();
    for (int day : {1, 2}) {
      const LineList& later = grabber.days[day];
      want.insert(want.end(), later.begin() + 1 + 3 * c.channels, later.end() - 1);
    }
    want.push_back("</tv>");
    EXPECT_EQ(LinesOfText(totalDocument), want);
  }
}

TEST_F(OrchestrationTest, TooFewProgrammesLeaveTheOldTotalFileUntouched) {
  dir.Write("Kavrel.xml", "old");
  for (int off = 0; off <= 7; ++off) grabber.days[off] = DayDocument(Date(off), 1, 2, "g");
  // 8 days of 2: total 16 equals TotalMinimum 16.
  const RunResult r = Run();
  EXPECT_FALSE(r.installed);
  EXPECT_EQ(r.total, 16);
  EXPECT_EQ(dir.Read("Kavrel.xml"), "old");
  EXPECT_EQ(log.messages[log.messages.size() - 2], "Kavrel_to_xml is gestopt, niks opgeslagen, te weinig programmas: 16=< 16");
  EXPECT_EQ(log.messages.back(), "Kavrel_to_xml is gestopt, totaal: 16 programmas opgeslagen,  benodigde minimum is: 16");
  EXPECT_TRUE(Notified().empty());
}

TEST_F(OrchestrationTest, AGuideWithoutProgrammesIsNeverInstalledEvenWithAZeroMinimum) {
  dir.Write("Kavrel.xml", "old");
  state.Instellingen.MinimumProgsPerChannelPerDay = 0;
  const RunResult r = Run();
  EXPECT_EQ(r.total, 0);
  EXPECT_EQ(r.totalMinimum, 0);
  EXPECT_FALSE(r.installed);
  EXPECT_EQ(dir.Read("Kavrel.xml"), "old");
}

TEST_F(OrchestrationTest, AStoppedRunSavesNothingAndKeepsTheOldTotal) {
  dir.Write("Kavrel.xml", "old");
  state.UserStopped = true;
  for (int off = 0; off <= 7; ++off) grabber.days[off] = DayDocument(Date(off), 1, 5, "g");
  const RunResult r = Run();
  EXPECT_FALSE(r.installed);
  for (int off = 0; off <= 7; ++off) EXPECT_FALSE(dir.Exists(DayName(off)));
  EXPECT_EQ(r.total, 0);
  EXPECT_EQ(dir.Read("Kavrel.xml"), "old");
}

TEST_F(OrchestrationTest, ReadOnlyTargetIsKeptWithOverwriteOnAndReplacedWithItOff) {
  for (int off = -1; off <= 7; ++off) WriteDayFile(off, 2);
  dir.Write("Kavrel.xml", "old");
  files.readOnly.insert(dir.File("Kavrel.xml"));
  RunResult r = Run();
  EXPECT_FALSE(r.installed);
  EXPECT_EQ(dir.Read("Kavrel.xml"), "old");
  EXPECT_TRUE(LogHas(" Kopieren van de tijdelijk file (kvrl_temp.xml) naar " + dir.File("Kavrel.xml") + " is mislukt"));

  state.Instellingen.OverWriteFileAfterComplete = false;
  r = Run();
  EXPECT_TRUE(r.installed);
  EXPECT_EQ(dir.Read("Kavrel.xml"), totalDocument);
  EXPECT_FALSE(dir.Exists("Kavrel.xml.kavrel-new"));
}

// The total is written once, beside the total file and renamed over it, and only when the run
// installs it; a caller that hands the guide on gets the document and no file of it.
TEST_F(OrchestrationTest, TheTotalIsWrittenOnlyWhenTheRunInstallsIt) {
  for (int off = 0; off <= 7; ++off) grabber.days[off] = DayDocument(Date(off), 1, 3, "g");
  const std::string dayPrefix = dir.File("Kavrel_2008");
  struct Case {
    bool install;
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.install ? "installing run" : "grabber mode");
    files.files.clear();
    RunContext ctx{state, clock, pauser, log, grabber, files, messenger, nullptr, c.install, xmlCheck};
    const RunResult r = ZoekenNaarBestanden(ctx);
    EXPECT_EQ(r.total, 24);  // eight fetched days of three
    // Besides the day files, only the installed total file.
    std::vector<std::string> others;
    for (const auto& [path, content] : files.files) {
      if (path.rfind(dayPrefix, 0) != 0) others.push_back(path);
    }
    EXPECT_EQ(others, c.install ? std::vector<std::string>{dir.File("Kavrel.xml")} : std::vector<std::string>{});
    EXPECT_EQ(r.installed, c.install);
    EXPECT_EQ(dir.Exists("Kavrel.xml"), c.install);
    if (c.install) {
      EXPECT_EQ(dir.Read("Kavrel.xml"), r.document);
    }
    EXPECT_EQ(ReadGuideDay(r.document)->ProgrammeCount(), 24);
  }
}

// Two runs that write one total file (two settings files with the same TotalEpgFileName) or
// one folder of day files each write beside the target under a name of their own: the other
// run's file in progress is neither emptied nor renamed over the target.
TEST_F(OrchestrationTest, ARunWritesBesideItsTargetsUnderItsOwnNameAndLeavesAnotherRunsFilesAlone) {
  for (int off = -1; off <= 7; ++off) grabber.days[off] = DayDocument(Date(off), 1, 5, "g");
  dir.Write("Kavrel.xml.kavrel-new", "another run's guide, half written");
  dir.Write(DayName(0) + ".kavrel-new", "another run's day, half written");
  dir.Write("Kavrel.xml.kavrel-new-4243", "a third run's guide, half written");
  neighbourSuffix = NeighbourSuffix(4242);
  EXPECT_EQ(neighbourSuffix, ".kavrel-new-4242");
  const RunResult r = Run();
  EXPECT_TRUE(r.installed);
  EXPECT_EQ(dir.Read("Kavrel.xml"), totalDocument);
  EXPECT_EQ(r.total, ReadGuideDay(dir.Read("Kavrel.xml"))->ProgrammeCount());
  EXPECT_TRUE(dir.Exists(DayName(0)));
  EXPECT_EQ(dir.Read("Kavrel.xml.kavrel-new"), "another run's guide, half written");
  EXPECT_EQ(dir.Read(DayName(0) + ".kavrel-new"), "another run's day, half written");
  EXPECT_EQ(dir.Read("Kavrel.xml.kavrel-new-4243"), "a third run's guide, half written");
  EXPECT_FALSE(dir.Exists("Kavrel.xml.kavrel-new-4242"));
  EXPECT_FALSE(dir.Exists(DayName(0) + ".kavrel-new-4242"));
}

TEST_F(OrchestrationTest, ATargetInAMissingFolderFailsTheCopyAndTheRunEnds) {
  for (int off = -1; off <= 7; ++off) WriteDayFile(off, 2);
  state.Instellingen.TotalEpgFileName = dir.File("missing/Kavrel.xml");
  state.Instellingen.UpdateEPGMessageForm = "EPG";
  const RunResult r = Run();
  EXPECT_FALSE(r.installed);
  EXPECT_TRUE(Notified().empty());
  EXPECT_TRUE(LogHas(" Kopieren van de tijdelijk file (kvrl_temp.xml) naar " + dir.File("missing/Kavrel.xml") + " is mislukt"));
}

TEST_F(OrchestrationTest, UpdateEpgIsSentOnceAfterANewTotalFile) {
  state.Instellingen.LogConnect = true;
  for (int off = -1; off <= 7; ++off) WriteDayFile(off, 2);
  state.Instellingen.UpdateEPGMessageForm = "Mediaportal";
  Run();
  EXPECT_EQ(Notified(), (std::vector<std::string>{"Mediaportal"}));
  ASSERT_EQ(messenger.sent.size(), 1u);
  EXPECT_EQ(messenger.sent[0].message, 0x845Du);
  EXPECT_EQ(messenger.sent[0].wParam, 1u);
  EXPECT_EQ(messenger.sent[0].lParam, 1);
  EXPECT_TRUE(LogHas("UpdateEPG message verzonden naar: Mediaportal"));

  messenger.windows.clear();
  state.Instellingen.LogConnect = false;
  log.messages.clear();
  Run();
  EXPECT_TRUE(LogHas("UpdateEPG message is niet verzonden naar: Mediaportal"));
}

TEST_F(OrchestrationTest, NoNotificationWithoutAWindowTitle) {
  for (int off = -1; off <= 7; ++off) WriteDayFile(off, 2);
  Run();
  EXPECT_TRUE(Notified().empty());
}

TEST_F(OrchestrationTest, ProxyLineNamesTheUserButNeverThePassword) {
  state.Instellingen.ProxyHost = "10.0.0.1";
  state.Instellingen.ProxyPort = 8080;
  state.Instellingen.ProxyUsername = "jan";
  state.Instellingen.ProxyPassword = "geheim";
  state.Instellingen.FastMode = false;
  Run();
  EXPECT_EQ(log.messages[1], "Proxy ip: 10.0.0.1, Proxy port: 8080, Proxy username: jan");
  EXPECT_EQ(log.messages[2], "Detailmode ingesteld");
  for (const auto& m : log.messages) EXPECT_EQ(m.find("geheim"), std::string::npos) << m;
  state.Instellingen.ProxyUsername = "";
  log.messages.clear();
  Run();
  EXPECT_EQ(log.messages[1], "Proxy ip: 10.0.0.1, Proxy port: 8080, Geen Username en Wachtwoord ingesteld");
}

TEST_F(OrchestrationTest, WithBothLogSwitchesOffNothingIsLogged) {
  state.Instellingen.LogFailConnect = false;
  Run();
  EXPECT_TRUE(log.messages.empty());
}

TEST_F(OrchestrationTest, ADayFileThatCannotBeWrittenIsLoggedAndTheDayStillGoesIntoTheTotal) {
  state.Instellingen.SingleDayFilePath = dir.File("missing") + "/";
  for (int off = 0; off <= 7; ++off) grabber.days[off] = DayDocument(Date(off), 1, 3, "g");
  const RunResult r = Run();
  EXPECT_TRUE(r.installed);
  EXPECT_EQ(r.total, 24);
  EXPECT_EQ(grabber.calls.size(), 8u);
  const std::string prefix = "Bestand " + dir.File("missing") + "/" + DayName(0) + " is niet opgeslagen: ";
  EXPECT_TRUE(std::any_of(log.messages.begin(), log.messages.end(),
                          [&](const std::string& m) { return m.rfind(prefix, 0) == 0; }));
}

// The day folder that cannot be listed costs the reuse of every day, said once with its cause;
// a missing folder is said at the run's start, not here.
TEST_F(OrchestrationTest, ADayFolderThatCannotBeListedIsSaidOnceAndEveryDayIsFetched) {
  for (int off = -1; off <= 7; ++off) WriteDayFile(off, 2);
  const std::string folder = dir.Dir().substr(0, dir.Dir().size() - 1);
  files.Deny(folder);
  for (int off = 0; off <= 7; ++off) grabber.days[off] = DayDocument(Date(off), 1, 3, "g");
  Run();
  EXPECT_EQ(grabber.calls.size(), 8u);
  EXPECT_EQ(errors.str(), "kavreltoxml: no day file is reused: cannot list " + dir.Dir() + ": " +
                              std::make_error_code(std::errc::permission_denied).message() + "\n");

  errors.str("");
  grabber.calls.clear();
  state.Instellingen.SingleDayFilePath = dir.File("missing") + "/";
  Run();
  EXPECT_EQ(grabber.calls.size(), 8u);
  EXPECT_EQ(errors.str(), "");
}

TEST_F(OrchestrationTest, ADayFileThatCannotBeReadIsFetchedWithItsCauseOnTheErrorStream) {
  for (int off = -1; off <= 7; ++off) WriteDayFile(off, 2);
  files.broken.insert(dir.File(DayName(1)));
  grabber.days[1] = DayDocument(Date(1), 1, 3, "g");
  Run();
  EXPECT_EQ(grabber.calls, std::vector<int>{1});
  EXPECT_EQ(errors.str(), "kavreltoxml: day file Kavrel_20080315 is not reused: cannot read " + dir.File(DayName(1)) +
                              ": " + std::make_error_code(std::errc::io_error).message() + "\n");

  // Only a file in progress beside a missing day file: the day is fetched without a word.
  errors.str("");
  grabber.calls.clear();
  files.broken.clear();
  files.files.erase(dir.File(DayName(2)));
  dir.Write(DayName(2) + ".kavrel-new-7", "half written");
  grabber.days[2] = DayDocument(Date(2), 1, 3, "g");
  Run();
  EXPECT_EQ(errors.str(), "");
  EXPECT_NE(std::find(grabber.calls.begin(), grabber.calls.end(), 2), grabber.calls.end());
}

TEST_F(OrchestrationTest, ADayFileCutShortIsNotReusedButFetchedAgain) {
  for (int off = -1; off <= 7; ++off) WriteDayFile(off, 2);
  const std::string whole = dir.Read(DayName(1));
  struct Case { std::string name, text; } cases[] = {
      {"no closing line", whole.substr(0, whole.size() - std::string("</tv>\r\n").size())},
      {"cut inside a programme", whole.substr(0, whole.find("</programme>"))},
      {"cut inside a channel", whole.substr(0, whole.find("</channel>"))},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write(DayName(1), c.text);
    grabber.calls.clear();
    grabber.days[1] = DayDocument(Date(1), 1, 4, "fresh");
    const RunResult r = Run();
    EXPECT_EQ(grabber.calls, (std::vector<int>{1}));
    EXPECT_EQ(r.total, 8 * 2 + 4);
    EXPECT_EQ(dir.Read(DayName(1)), Text(grabber.days[1]));
    EXPECT_TRUE(ReadGuideDay(totalDocument));
  }
}

TEST(ReadGuideDay, OnlyClosedElementsBetweenHeadAndClosingLine) {
  const std::string head = "<tv generator=\"g\">";
  const std::string first = "<programme start=\"20080314060000\" stop=\"20080314070000\" channel=\"1\">";
  const std::string second = "<programme start=\"20080314070000\" stop=\"20080314080000\" channel=\"1\">";
  struct Case { LineList lines; bool want; } cases[] = {
      {{head, "</tv>"}, true},
      {{head, "<channel id=\"1\">", "  <display-name>A</display-name>", "</channel>", first, "  <title>T</title>",
        "</programme>", "</tv>"}, true},
      {{head, first, "  <title>T</title>", "</tv>"}, false},
      {{head, first, second, "</programme>", "</tv>"}, false},
      {{head, "</programme>", "</tv>"}, false},
      {{head, "<channel id=\"1\">", "</programme>", "</tv>"}, false},
      {{head, "stray", "</tv>"}, false},
      {{head}, false},
      {{"</tv>"}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadGuideDay(Text(c.lines)).has_value(), c.want) << Text(c.lines);
}

TEST(SaveDocument, AFailedWriteLeavesTheOldFileAndNoNeighbour) {
  ScratchDir dir;
  const auto files = platform::MakeSystemFileSystem();
  dir.Write("day.xml", "old");
  SaveDocument(*files, "a\r\nb\r\n", dir.File("day.xml"));
  EXPECT_EQ(dir.Read("day.xml"), "a\r\nb\r\n");
  EXPECT_FALSE(dir.Exists("day.xml.kavrel-new"));
  std::filesystem::create_directory(dir.File("day.xml.kavrel-new"));  // the neighbour cannot be written
  EXPECT_THROW(SaveDocument(*files, "c\r\n", dir.File("day.xml")), RunError);
  EXPECT_EQ(dir.Read("day.xml"), "a\r\nb\r\n");
}

// On the real disk: a target without write permission counts as undeletable, and the copy
// still replaces it when that is allowed; a missing source or folder leaves nothing behind.
TEST(ReplaceFileSafely, OnDiskKeepsAReadOnlyTargetOnlyWhenAskedAndLeavesNoNeighbour) {
  ScratchDir dir;
  const auto files = platform::MakeSystemFileSystem();
  dir.Write("temp.xml", "new");
  dir.Write("Kavrel.xml", "old");
  std::filesystem::permissions(dir.File("Kavrel.xml"), std::filesystem::perms::owner_read);
  EXPECT_FALSE(ReplaceFileSafely(*files, dir.File("temp.xml"), dir.File("Kavrel.xml"), true));
  EXPECT_EQ(dir.Read("Kavrel.xml"), "old");
  EXPECT_TRUE(ReplaceFileSafely(*files, dir.File("temp.xml"), dir.File("Kavrel.xml"), false));
  EXPECT_EQ(dir.Read("Kavrel.xml"), "new");
  EXPECT_FALSE(dir.Exists("Kavrel.xml.kavrel-new"));

  EXPECT_FALSE(ReplaceFileSafely(*files, dir.File("missing.xml"), dir.File("out.xml.gz"), false));
  EXPECT_FALSE(dir.Exists("out.xml.gz"));
  EXPECT_FALSE(ReplaceFileSafely(*files, dir.File("temp.xml"), dir.File("no/such/folder/out.xml.gz"), false));
  EXPECT_FALSE(ReplaceFileSafely(*files, dir.File("temp.xml"), dir.File("no/such/folder/out.xml"), false));
  EXPECT_TRUE(ReplaceFileSafely(*files, dir.File("temp.xml"), dir.File("out.xml.gz"), false));
  EXPECT_EQ(dir.Read("out.xml.gz").substr(0, 2), "\x1f\x8b");
  EXPECT_FALSE(dir.Exists("out.xml.gz.kavrel-new"));
}

TEST_F(OrchestrationTest, ALogLineThatCannotBeWrittenEndsTheRun) {
  RunLog broken(files, dir.File("missing/kavreltoxml.log"), clock);
  RunContext ctx{state, clock, pauser, broken, grabber, files, messenger, nullptr, true};
  EXPECT_THROW(ZoekenNaarBestanden(ctx), LogWriteError);
}

TEST_F(OrchestrationTest, TodayIsFixedAtTheRunsStartSoARunAcrossMidnightFilesEveryDayUnderItsOwnDate) {
  FakeClock late({2008, 3, 14, 23, 30, 0, 0}, 1);  // one hour on at every reading
  DateRecordingGrabber dated(state);
  RunContext ctx{state, late, pauser, log, dated, files, messenger, nullptr, true};
  ZoekenNaarBestanden(ctx);
  ASSERT_EQ(dated.wanted.size(), 8u);
  for (int off = 0; off <= 7; ++off) {
    EXPECT_EQ(dated.wanted[off], common::AddDays({2008, 3, 14, 0, 0, 0, 0}, off)) << off;
    // Each day file holds the programmes of the date it is named after.
    EXPECT_NE(dir.Read(DayName(off)).find("start=\"" + Date(off) + "0600"), std::string::npos) << off;
  }
}


}  // namespace
}  // namespace grabber

namespace grabber {
namespace {

// A check that refuses every document holding a marker, so a test decides what is no XML.
class MarkerCheck : public XmlCheck {
 public:
  bool WellFormed(std::string_view document, std::string& why) const override {
    if (document.find("MARKED") == std::string_view::npos) return true;
    why = "line 9: marked";
    return false;
  }
};

// A day document whose channel elements are the given (id, name) pairs.
LineList WithChannels(const LineList& day, const std::vector<std::pair<std::string, std::string>>& channels) {
  LineList lines{day.front()};
  for (const auto& [id, name] : channels) {
    lines.insert(lines.end(), {"<channel id=\"" + id + "\">", "  <display-name>" + name + "</display-name>", "</channel>"});
  }
  // The day's own channel elements give way to these.
  bool inChannel = false;
  for (size_t i = 1; i < day.size(); ++i) {
    if (day[i].rfind("<channel", 0) == 0) inChannel = true;
    if (!inChannel) lines.push_back(day[i]);
    if (day[i] == "</channel>") inChannel = false;
  }
  return lines;
}

TEST_F(OrchestrationTest, ATotalThatIsNoWellFormedXmlLeavesTheOldFileAndTheLogSaysWhy) {
  const MarkerCheck check;
  xmlCheck = &check;
  dir.Write("Kavrel.xml", "old");
  for (int off = 0; off <= 7; ++off) grabber.days[off] = DayDocument(Date(off), 1, 3, off == 4 ? "MARKED" : "g");
  const RunResult r = Run();
  EXPECT_FALSE(r.installed);
  EXPECT_EQ(r.notWellFormed, "line 9: marked");
  EXPECT_EQ(dir.Read("Kavrel.xml"), "old");
  EXPECT_TRUE(LogHas("De gids is geen correcte XML, /kavrel/Kavrel.xml wordt niet vervangen: line 9: marked"));
  EXPECT_EQ(log.messages.back(), "Kavrel_to_xml is gestopt, totaal: 24 programmas opgeslagen,  benodigde minimum is: 16");
  EXPECT_TRUE(Notified().empty());
}

// The writer alone escapes: a title with a bare "&" costs nothing, and the system check refuses
// a day file that holds one (a file our writer did not make), which is then fetched anew.
TEST_F(OrchestrationTest, ABareAmpersandIsEscapedOnceAndTheSystemCheckRefusesADayFileWithOne) {
  dir.Write("Kavrel.xml", "old");
  for (int off = 0; off <= 7; ++off) grabber.days[off] = DayDocument(Date(off), 1, 3, off == 2 ? "Tom & Jerry " : "g");
  RunResult r = Run();
  EXPECT_TRUE(r.installed);
  EXPECT_TRUE(r.notWellFormed.empty());
  EXPECT_NE(dir.Read("Kavrel.xml").find("<title>Tom &amp; Jerry 0</title>"), std::string::npos);
  state.Instellingen.ReusePreviousFiles = true;
  dir.Write(DayName(0), Text(DayDocument(Date(0), 1, 3, "Tom & Jerry ")));
  grabber.calls.clear();
  r = Run();
  EXPECT_EQ(grabber.calls.front(), 0);
  const std::string refused = "Bestand Kavrel_20080314 wordt genegeerd omdat het geen correcte XML is: ";
  EXPECT_TRUE(std::any_of(log.messages.begin(), log.messages.end(),
                          [&](const std::string& line) { return line.rfind(refused, 0) == 0; }));
}

// Strict mode with Windows-1252 files: a title that still holds a letter (an &Alternative of
// letters) gives a total that declares windows-1252, which the system check takes.
TEST_F(OrchestrationTest, AStrictWindows1252GuideWithALetterDeclaresItsEncodingAndIsInstalled) {
  state.Instellingen.UseStrictCharacters = true;
  state.Instellingen.Windows1252Files = true;
  dir.Write("Kavrel.xml", "old");
  for (int off = 0; off <= 7; ++off) grabber.days[off] = DayDocument(Date(off), 1, 3, off == 2 ? "Tom &#233; Jerry " : "g");
  const RunResult r = Run();
  EXPECT_TRUE(r.notWellFormed.empty()) << r.notWellFormed;
  EXPECT_TRUE(r.installed);
  const std::string total = dir.Read("Kavrel.xml");
  EXPECT_EQ(total.rfind("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n", 0), 0u);
  EXPECT_NE(total.find("<title>Tom \xE9 Jerry 0</title>"), std::string::npos);
  // Days of ASCII bytes alone keep their bytes: no declaration.
  EXPECT_EQ(dir.Read(DayName(0)), Text(grabber.days[0]));
}

// A day of ReDownload_Days that cannot be fetched anew keeps its whole day file.
TEST_F(OrchestrationTest, AReDownloadDayThatCannotBeFetchedKeepsItsDayFile) {
  const struct {
    const char* what;
    int fetched;  // programmes the fetch gives; -1: an error escapes the grab loop
    bool fileFitsTheChannels;
    bool kept;
  } cases[] = {
      {"nothing fetched", 0, true, true},
      {"fewer than the minimum fetched", 1, true, true},
      {"an error in the grab loop", -1, true, true},
      {"the day file was made for other channels", 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    files.files.clear();
    log.messages.clear();
    errors.str("");
    grabber.throwOn.clear();
    state.Instellingen.ReDownloadDagen = {"0", "1"};
    for (int off = -1; off <= 7; ++off) WriteDayFile(off, 2);
    if (!c.fileFitsTheChannels) dir.Write(DayName(0), Text(WithChannels(DayDocument(Date(0), 1, 2, "f0"), {{"9", "K9"}})));
    const std::string before = dir.Read(DayName(0));
    grabber.days[0] = DayDocument(Date(0), 1, c.fetched < 0 ? 0 : c.fetched, "today");
    if (c.fetched < 0) grabber.throwOn = {0};
    grabber.days[1] = DayDocument(Date(1), 1, 3, "new");
    const RunResult r = Run();
    EXPECT_EQ(dir.Read(DayName(0)), before);
    const std::string total = totalDocument;
    EXPECT_EQ(total.find("<title>f00</title>") != std::string::npos, c.kept);
    EXPECT_EQ(total.find("<title>today0</title>") != std::string::npos, !c.kept && c.fetched > 0);
    EXPECT_EQ(LogHas("Bestand Kavrel_20080314 kon niet opnieuw worden gedownload, het bestaande bestand met 2 "
                     "programmas wordt gebruikt"),
              c.kept);
    // The error stream names the day kept from its day file too.
    EXPECT_EQ(errors.str().find("kavreltoxml: day 0 is taken from its day file " + dir.File(DayName(0)) +
                                " (2 programmes)\n") != std::string::npos,
              c.kept)
        << errors.str();
    // Tomorrow was fetched anew and replaced its day file.
    EXPECT_EQ(dir.Read(DayName(1)), Text(grabber.days[1]));
    EXPECT_EQ(r.total, 2 + (c.kept ? 2 : 0) + 3 + 6 * 2);
  }
}

// A day file is reused only when its channel elements are those the writer makes now.
TEST_F(OrchestrationTest, ADayFileMadeForAnotherChannelListIsFetchedAnewAndReplaced) {
  using Channels = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* what;
    int stations;     // the channel list: K1 (id 1), K2 (id 2), ...
    bool xmltvIds;    // UseXMLTVIds
    Channels inFile;  // the channel elements of the day files
  } cases[] = {
      {"a channel added", 2, false, {{"1", "K1"}}},
      {"a channel removed", 1, false, {{"1", "K1"}, {"2", "K2"}}},
      {"the order changed", 2, false, {{"2", "K2"}, {"1", "K1"}}},
      {"a name changed", 1, false, {{"1", "Een"}}},
      {"an id changed", 1, false, {{"one", "K1"}}},
      {"UseXMLTVIds switched on", 1, true, {{"1", "K1"}}},
      {"UseXMLTVIds switched off", 1, false, {{"1.tvguide.example", "K1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    files.files.clear();
    log.messages.clear();
    grabber.calls.clear();
    state.AantalStations = c.stations;
    state.Instellingen.UseXMLTVIds = c.xmltvIds;
    state.DomainSuffix = ".tvguide.example";
    state.Instellingen.MinimumProgsPerChannelPerDay = 1;
    for (int off = -1; off <= 7; ++off) {
      dir.Write(DayName(off), Text(WithChannels(DayDocument(Date(off), 1, 2, "old"), c.inFile)));
      // What the grab loop writes now: the channel list's ids and names.
      Channels now;
      for (int k = 1; k <= c.stations; ++k) {
        now.emplace_back(std::to_string(k) + (c.xmltvIds ? ".tvguide.example" : ""), "K" + std::to_string(k));
      }
      grabber.days[off] = WithChannels(DayDocument(Date(off), 1, 3, "new"), now);
    }
    const RunResult r = Run();
    EXPECT_EQ(grabber.calls, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (int off = 0; off <= 7; ++off) EXPECT_EQ(dir.Read(DayName(off)), Text(grabber.days[off])) << off;
    EXPECT_EQ(r.daysWithout, (std::vector<int>{-1}));  // yesterday is never fetched
    EXPECT_EQ(totalDocument.find("<title>old"), std::string::npos);
    EXPECT_TRUE(LogHas("Bestand Kavrel_20080313 wordt genegeerd omdat de zenders niet overeenkomen met de instellingen"));
    EXPECT_TRUE(LogHas("Bestand Kavrel_20080314 wordt genegeerd omdat de zenders niet overeenkomen met de instellingen"));
  }
}

// A day file that is no good XML, or whose head is right but whose programmes name a channel
// it does not declare (the guide would point at nothing) or lie on another day, is fetched
// anew and the log says why.
TEST_F(OrchestrationTest, ADayFileThatIsNotWellFormedOrNamesAForeignChannelOrDayIsFetchedAnew) {
  // The marker check stands for the parser, which the tests of the check itself cover.
  const struct : XmlCheck {
    bool WellFormed(std::string_view document, std::string& why) const override {
      if (document.find(" & ") == std::string_view::npos) return true;
      why = "line 9: marked";
      return false;
    }
  } ampersandCheck;
  xmlCheck = &ampersandCheck;
  LineList foreign = DayDocument(Date(0), 1, 2, "old");
  foreign[4] = ReplaceAll(foreign[4], "channel=\"1\"", "channel=\"9\"");
  const struct {
    LineList file;
    std::string why;
  } cases[] = {
      {DayDocument(Date(0), 1, 2, "Tom & Jerry "), "het geen correcte XML is: line 9: marked"},
      {foreign, "een programma een zender noemt die het bestand niet heeft"},
      {DayDocument(Date(-1), 1, 2, "old"), "een programma op een andere dag begint"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    files.files.clear();
    log.messages.clear();
    grabber.calls.clear();
    dir.Write(DayName(0), Text(c.file));
    const LineList fresh = DayDocument(Date(0), 1, 3, "new");
    grabber.days[0] = fresh;
    Run();
    EXPECT_EQ(grabber.calls.front(), 0);
    EXPECT_EQ(dir.Read(DayName(0)), Text(fresh));
    EXPECT_TRUE(LogHas("Bestand Kavrel_20080314 wordt genegeerd omdat " + c.why));
  }
}

// What the file itself gives (its encoding, its head line, the offsets of its local times) is
// brought to the run's form: the day is not fetched, so a day the site no longer lists stays.
TEST_F(OrchestrationTest, ADayFileInAnotherFormIsRewrittenNotFetched) {
  const struct {
    const char* what;
    bool strict;
    bool automatic;
    LineList file;
    LineList want;
  } cases[] = {
      {"a Windows-1252 declaration where the run writes UTF-8", false, false,
       [] {
         LineList day = DayDocument(Date(0), 1, 2, "caf\xE9");
         day.insert(day.begin(), kXmlDeclarationWindows1252);
         return day;
       }(),
       [] {
         LineList day = DayDocument(Date(0), 1, 2, "caf\xC3\xA9");
         day.insert(day.begin(), kXmlDeclarationUtf8);
         return day;
       }()},
      {"no declaration where the run writes one", false, false, DayDocument(Date(0), 1, 2, "old"),
       [] {
         LineList day = DayDocument(Date(0), 1, 2, "old");
         day.insert(day.begin(), kXmlDeclarationUtf8);
         return day;
       }()},
      {"a declaration the run does not write", true, false,
       [] {
         LineList day = DayDocument(Date(0), 1, 2, "old");
         day.insert(day.begin(), kXmlDeclarationWindows1252);
         return day;
       }(),
       DayDocument(Date(0), 1, 2, "old")},
      {"an older head line", true, false,
       [] {
         LineList day = DayDocument(Date(0), 1, 2, "old");
         day.front() = "<tv generator=\"Quillmoor KAVREL grabber\">";
         return day;
       }(),
       DayDocument(Date(0), 1, 2, "old")},
      {"stamps of another offset rule", true, true, DayDocument(Date(0), 1, 2, "old"),
       [] {
         LineList day = DayDocument(Date(0), 1, 2, "old");
         for (std::string& line : day) {
           if (line.rfind("<programme", 0) != 0) continue;
           line = ReplaceAll(line, "\" stop", " +0100\" stop");
           line = ReplaceAll(line, "\" channel", " +0100\" channel");
         }
         return day;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    files.files.clear();
    log.messages.clear();
    grabber.calls.clear();
    state.Instellingen.UseStrictCharacters = c.strict;
    state.Instellingen.TimezoneAuto = c.automatic;
    dir.Write(DayName(0), Text(c.file));
    Run();
    EXPECT_EQ(std::count(grabber.calls.begin(), grabber.calls.end(), 0), 0);
    EXPECT_EQ(dir.Read(DayName(0)), Text(c.want));
    EXPECT_TRUE(LogHas("Bestand Kavrel_20080314 wordt herschreven volgens de instellingen"));
    // The rewritten day is the one this run would use again as it stands.
    log.messages.clear();
    Run();
    EXPECT_FALSE(LogHas("Bestand Kavrel_20080314 wordt herschreven volgens de instellingen"));
    EXPECT_EQ(dir.Read(DayName(0)), Text(c.want));
  }
}

}  // namespace
}  // namespace grabber
