#include "grabber/run/orchestration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "grabber/parse/test_fakes.h"
#include "grabber/run/fakes.h"
#include "grabber/run/run_log.h"

namespace kavrel {
namespace {

using testing::CollectingLog;
using testing::FixedClock;
using testing::RecordingPauser;
using testing::TempDir;

// A day document of the writer's shape: head, three lines per channel, three per programme
// and the closing line.
LineList DayDocument(const std::string& date, int channels, int programmes, const std::string& tag = "p") {
  LineList lines{"<tv generator=\"Quillmoor KAVREL grabber\">"};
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

class ScriptedGrabber : public DayGrabber {
 public:
  void TvDataBinnenHalen(int dag, LineList& dagLijst) override {
    calls.push_back(dag);
    if (throwOn.count(dag)) {
      dagLijst = {"<tv generator=\"x\">", "<programme half"};
      throw RangeError("index 20001 outside 0..20000");
    }
    const auto it = days.find(dag);
    dagLijst = it == days.end() ? DayDocument("00000000", channels, 0) : it->second;
  }
  int channels = 1;
  std::map<int, LineList> days;
  std::set<int> throwOn;
  std::vector<int> calls;
};

class FakeNotifier : public EpgNotifier {
 public:
  bool SendUpdateEpg(const std::string& title) override {
    titles.push_back(title);
    return windowPresent;
  }
  bool windowPresent = true;
  std::vector<std::string> titles;
};

class OrchestrationTest : public ::testing::Test {
 protected:
  OrchestrationTest() : clock(2008, 3, 14, 12, 0) {
    state.ProgramDir = dir.Dir();
    state.StartDir = dir.Dir() + "start";
    std::filesystem::create_directory(state.StartDir);
    Instellingen& s = state.Instellingen;
    s.SingleDayFilePath = dir.Dir();
    s.TotalEpgFileName = dir.File("Kavrel.xml");
    s.MinimumProgsPerChannelPerDay = 2;
    state.AantalStations = 1;
  }

  RunResult Run() {
    RunContext ctx{state, clock, pauser, log, grabber, notifier, nullptr, "", true};
    return ZoekenNaarBestanden(ctx);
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

  TempDir dir;
  KavrelState state;
  FixedClock clock;
  RecordingPauser pauser;
  CollectingLog log;
  ScriptedGrabber grabber;
  FakeNotifier notifier;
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
  EXPECT_EQ(dir.Read("Kavrel_temp.xml"), Text(want));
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
  const std::string total = dir.Read("Kavrel_temp.xml");
  EXPECT_NE(total.find("<title>thin0</title>"), std::string::npos);
  EXPECT_TRUE(LogHas("Binnenhalen halen van dag:0 is mislukt, er zijn:1 programmas gedownload, dat is minder dan het "
                     "minimum van: 2 programmas per dag"));
  EXPECT_TRUE(LogHas("Bestand Kavrel_20080315 wordt niet opgeslagen omdat het aantal progammas (0) kleiner is dan het minimum (2)"));
  // The first appended day (today) keeps its head; a thin first day still supplies it.
  EXPECT_EQ(total.substr(0, total.find("\r\n")), "<tv generator=\"Quillmoor KAVREL grabber\">");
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
}

TEST_F(OrchestrationTest, AtMost201LeadingLinesOfALaterDayAreRemoved) {
  state.AantalStations = 70;
  state.Instellingen.MinimumProgsPerChannelPerDay = 0;
  state.Instellingen.Download_Previous_Number_of_days = 0;
  state.Instellingen.Download_Comming_Number_of_days = 1;
  grabber.channels = 70;
  grabber.days[0] = DayDocument(Date(0), 70, 1, "a");
  grabber.days[1] = DayDocument(Date(1), 70, 100, "b");
  Run();
  const LineList total = LinesOfText(dir.Read("Kavrel_temp.xml"));
  // Day 1 of 70 channels has 211 lines before its programmes: 201 removed, 10 stay.
  ASSERT_EQ(total.size(), 211u + 3 + 10 + 300 + 1);
  EXPECT_EQ(total[214], "</channel>");
  EXPECT_EQ(total[215], "<channel id=\"68\">");
  EXPECT_EQ(total[224].rfind("<programme start=\"20080315", 0), 0u);
  EXPECT_EQ(total.back(), "</tv>");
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
  EXPECT_TRUE(notifier.titles.empty());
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
  std::filesystem::permissions(dir.File("Kavrel.xml"), std::filesystem::perms::owner_read);
  RunResult r = Run();
  EXPECT_FALSE(r.installed);
  EXPECT_EQ(dir.Read("Kavrel.xml"), "old");
  EXPECT_TRUE(LogHas(" Kopieren van de tijdelijk file (kvrl_temp.xml) naar " + dir.File("Kavrel.xml") + " is mislukt"));

  state.Instellingen.OverWriteFileAfterComplete = false;
  r = Run();
  EXPECT_TRUE(r.installed);
  EXPECT_EQ(dir.Read("Kavrel.xml"), dir.Read("Kavrel_temp.xml"));
  EXPECT_FALSE(dir.Exists("Kavrel.xml.kavrel-new"));
}

TEST_F(OrchestrationTest, ATargetInAMissingFolderFailsTheCopyAndTheRunEnds) {
  for (int off = -1; off <= 7; ++off) WriteDayFile(off, 2);
  state.Instellingen.TotalEpgFileName = dir.File("missing/Kavrel.xml");
  state.Instellingen.UpdateEPGMessageForm = "EPG";
  const RunResult r = Run();
  EXPECT_FALSE(r.installed);
  EXPECT_TRUE(notifier.titles.empty());
  EXPECT_TRUE(LogHas(" Kopieren van de tijdelijk file (kvrl_temp.xml) naar " + dir.File("missing/Kavrel.xml") + " is mislukt"));
}

TEST_F(OrchestrationTest, UpdateEpgIsSentOnceAfterANewTotalFile) {
  state.Instellingen.LogConnect = true;
  for (int off = -1; off <= 7; ++off) WriteDayFile(off, 2);
  state.Instellingen.UpdateEPGMessageForm = "Mediaportal";
  Run();
  EXPECT_EQ(notifier.titles, (std::vector<std::string>{"Mediaportal"}));
  EXPECT_TRUE(LogHas("UpdateEPG message verzonden naar: Mediaportal"));

  notifier.windowPresent = false;
  state.Instellingen.LogConnect = false;
  log.messages.clear();
  Run();
  EXPECT_TRUE(LogHas("UpdateEPG message is niet verzonden naar: Mediaportal"));
}

TEST_F(OrchestrationTest, NoNotificationWithoutAWindowTitle) {
  for (int off = -1; off <= 7; ++off) WriteDayFile(off, 2);
  Run();
  EXPECT_TRUE(notifier.titles.empty());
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

TEST_F(OrchestrationTest, ADayFileThatCannotBeWrittenEndsTheRun) {
  state.Instellingen.SingleDayFilePath = dir.File("missing") + "/";
  grabber.days[0] = DayDocument(Date(0), 1, 3, "g");
  EXPECT_THROW(Run(), RunError);
}

TEST_F(OrchestrationTest, ALogLineThatCannotBeWrittenEndsTheRun) {
  RunLog broken(dir.File("missing/kavreltoxml.log"), clock, pauser);
  RunContext ctx{state, clock, pauser, broken, grabber, notifier, nullptr, "", true};
  EXPECT_THROW(ZoekenNaarBestanden(ctx), LogWriteError);
}

TEST_F(OrchestrationTest, TheLeadingLineLimitAlsoStopsWhenTheDayHasFewerLinesLeftThanRemoved) {
  // "While the day holds at least C lines": a short later day loses only about half of its
  // 211 leading lines, since each removal shortens it while C grows.
  state.AantalStations = 70;
  state.Instellingen.MinimumProgsPerChannelPerDay = 0;
  state.Instellingen.Download_Previous_Number_of_days = 0;
  state.Instellingen.Download_Comming_Number_of_days = 1;
  grabber.days[0] = DayDocument(Date(0), 70, 1, "a");
  grabber.days[1] = DayDocument(Date(1), 70, 1, "b");
  Run();
  // 215 lines: removal stops after 108, when 107 lines remain and C is 108.
  EXPECT_EQ(LinesOfText(dir.Read("Kavrel_temp.xml")).size(), 214u + (215 - 108 - 1) + 1);
}

TEST(LinesOfText, EveryLineEndKindEndsALine) {
  EXPECT_EQ(LinesOfText("a\r\nb\nc\rd"), (LineList{"a", "b", "c", "d"}));
  EXPECT_EQ(LinesOfText("a\r\n\r\n"), (LineList{"a", ""}));
  EXPECT_EQ(LinesOfText(""), LineList{});
}

TEST(CountProgrammeLines, IgnoresCase) {
  EXPECT_EQ(CountProgrammeLines({"<PROGRAMME start", "<programme", "programme", "x<Programme"}), 3);
}

}  // namespace
}  // namespace kavrel
