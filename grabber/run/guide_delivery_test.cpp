/*
 * Runs DeliverGuide with string streams and a scratch folder on the real file system, and looks at
 * what a caller gets: the exit status, the guide and the error text. Most tests go through
 * Deliver, which puts the same guide into every result. FailedDays is also called directly with a
 * table, and the last test makes its own call because it needs a broken document and a chosen
 * check.
 */
#include "grabber/run/guide_delivery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "grabber/run/grabber_app.h"
#include "platform/testing/scratch_dir.h"

namespace grabber {
namespace {

using platform::ScratchDir;

// The \xe9 is one byte, which must arrive as the two bytes \xc3\xa9. A hex escape takes in every
// hex digit that follows it, so text beginning with a digit or a letter from a to f could not
// stand directly behind it.
const std::string kGuide = "<tv>\r\n<programme start=\"1\">\r\n  <title>Caf\xe9</title>\r\n</programme>\r\n</tv>\r\n";
// What a media centre gets: UTF-8 behind a declaration.
const std::string kDelivered = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tv>\r\n<programme start=\"1\">\r\n"
                               "  <title>Caf\xc3\xa9</title>\r\n</programme>\r\n</tv>\r\n";

// The two streams are kept apart, so a message that strays into the guide shows up.
struct Delivery {
  int status;
  std::string out, errors;
};

// The document of the result is overwritten, so a test sets only total and daysWithout. With days
// set, every entry of daysWithout counts as a failure and the default lastDay has no effect.
Delivery Deliver(int runStatus, RunResult result, bool stopped, const std::string& output) {
  result.document = kGuide;
  GrabberOptions options;
  options.grabberMode = true;
  options.days = 9;
  options.output = output;
  std::ostringstream out, errors;
  const int status = DeliverGuide(runStatus, result, stopped, options,
                                   *platform::MakeSystemFileSystem(), out, errors);
  return {status, out.str(), errors.str()};
}

TEST(GuideDelivery, TheGuideGoesToStandardOutputAndNothingElse) {
  ScratchDir dir;
  RunResult r;
  // The total is what lets the delivery go on; it is not counted from the document.
  r.total = 1;
  const Delivery d = Deliver(kExitNotInstalled, r, false, "");
  // The run's kExitNotInstalled does not come back: of the run statuses only kExitFailed is passed
  // through.
  EXPECT_EQ(d.status, kExitInstalled);
  EXPECT_EQ(d.out, kDelivered);
  EXPECT_EQ(d.errors, "");
}

TEST(GuideDelivery, OutputFileIsReplaced) {
  ScratchDir dir;
  // Old content shows whether the file was really replaced.
  dir.Write("guide.xml", "old");
  RunResult r;
  r.total = 1;
  const Delivery d = Deliver(kExitNotInstalled, r, false, dir.File("guide.xml"));
  EXPECT_EQ(d.status, kExitInstalled);
  EXPECT_EQ(d.out, "");
  EXPECT_EQ(dir.Read("guide.xml"), kDelivered);
  // Neither of these two names may be left beside the guide.
  EXPECT_FALSE(dir.Exists("Kavrel_temp.xml.utf8"));
  EXPECT_FALSE(dir.Exists("guide.xml.kavrel-new"));
}

TEST(GuideDelivery, MissingDaysStillGiveTheOthersWithAWarningAndStatusOne) {
  ScratchDir dir;
  RunResult r;
  r.total = 1;
  r.daysWithout = {7, 8};
  const Delivery d = Deliver(kExitNotInstalled, r, false, "");
  EXPECT_EQ(d.status, kExitNotInstalled);
  // The guide goes out whole in spite of status 1.
  EXPECT_EQ(d.out, kDelivered);
  EXPECT_NE(d.errors.find("warning: no programmes for the day(s) at offset 7, 8"), std::string::npos) << d.errors;
}

TEST(GuideDelivery, WithoutDaysOnlyAHoleBeforeTheLastDayWithProgrammesIsAFailure) {
  // For days 6 and 7 missing and lastDay 7, the end moves from 7 to 5 and nothing at or before 5
  // is missing. With 0 to 7 missing it moves to -1, which also leaves an empty list.
  struct Case { std::vector<int> without; bool asked; int lastDay; std::vector<int> want; } cases[] = {
      {{7}, false, 7, {}},             // the plain call: the site offers days 0..6
      {{6, 7}, false, 7, {}},
      {{2, 7}, false, 7, {2}},         // a day in between failed
      {{0, 1, 2, 3, 4, 5, 6, 7}, false, 7, {}},  // nothing at all: the caller reports no programmes
      {{7}, true, 7, {7}},             // asked for with --days
      {{}, false, 7, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FailedDays(c.without, c.asked, c.lastDay), c.want);
}

TEST(GuideDelivery, NothingIsWrittenWithoutProgrammesAfterAStopOrAFailedRun) {
  // The stopped row has 5 programmes, so only the stop can hold its guide back. The empty
  // errorPart is found in any text, so the last row checks no message.
  struct Case { int runStatus; int total; bool stopped; int want; const char* errorPart; } cases[] = {
      {kExitNotInstalled, 0, false, kExitNotInstalled, "no programmes"},
      {kExitNotInstalled, 5, true, kExitNotInstalled, "stopped"},
      {kExitFailed, 5, false, kExitFailed, ""},
  };
  for (const auto& c : cases) {
    // A new folder for each row, so a file written in one cannot be taken for another's.
    ScratchDir dir;
    RunResult r;
    r.total = c.total;
    const Delivery d = Deliver(c.runStatus, r, c.stopped, dir.File("guide.xml"));
    EXPECT_EQ(d.status, c.want);
    EXPECT_EQ(d.out, "");
    EXPECT_FALSE(dir.Exists("guide.xml"));
    EXPECT_NE(d.errors.find(c.errorPart), std::string::npos) << d.errors;
  }
}

TEST(GuideDelivery, AnUnwritableOutputIsAnError) {
  ScratchDir dir;
  RunResult r;
  r.total = 1;
  // The folder "no/folder" is not made, so the file cannot be created. A failed write gives
  // kExitFailed, while a guide turned away beforehand gives kExitNotInstalled.
  const Delivery d = Deliver(kExitNotInstalled, r, false, dir.File("no/folder/guide.xml.gz"));
  EXPECT_EQ(d.status, kExitFailed);
  // The cause in the system's words.
  EXPECT_NE(d.errors.find("cannot create " + dir.File("no/folder/guide.xml.gz")), std::string::npos) << d.errors;
  EXPECT_NE(d.errors.find("No such file or directory"), std::string::npos) << d.errors;
}

// A file the user may not write is not replaced behind the user's back.
TEST(GuideDelivery, AReadOnlyOutputFileIsRefused) {
  ScratchDir dir;
  dir.Write("guide.xml", "kept");
  std::filesystem::permissions(dir.File("guide.xml"), std::filesystem::perms::owner_read);
  RunResult r;
  r.total = 1;
  const Delivery d = Deliver(kExitNotInstalled, r, false, dir.File("guide.xml"));
  EXPECT_EQ(d.status, kExitFailed);
  EXPECT_NE(d.errors.find("cannot replace " + dir.File("guide.xml") + ": it may not be written"), std::string::npos)
      << d.errors;
  EXPECT_EQ(dir.Read("guide.xml"), "kept");
  // Gives the write permission back. The EXPECT checks above do not leave the test, so a failed
  // one does not skip this.
  std::filesystem::permissions(dir.File("guide.xml"), std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace grabber

namespace grabber {
namespace {

// A guide that is no well-formed XML is handed on nowhere: the old output file stays,
// standard output gets nothing, the reason goes to the error stream and the status is 1.
TEST(GuideDelivery, AGuideThatIsNoWellFormedXmlIsNotHandedOn) {
  for (const bool toFile : {true, false}) {
    SCOPED_TRACE(toFile ? "--output" : "standard output");
    ScratchDir dir;
    // The file is there in both rounds, so the round for standard output also shows that it is
    // left alone.
    dir.Write("guide.xml", "old");
    GrabberOptions options;
    options.grabberMode = true;
    options.output = toFile ? dir.File("guide.xml") : "";
    RunResult r;
    r.total = 1;
    r.document = "<tv>\r\n<programme start=\"1\">\r\n  <title>Tom & Jerry</title>\r\n</programme>\r\n</tv>\r\n";
    std::ostringstream out, errors;
    // The check is passed in, so the message can be compared word for word.
    const auto check = MakeOwnXmlCheck();
    const int status = DeliverGuide(kExitNotInstalled, r, false, options,
                                    *platform::MakeSystemFileSystem(), out, errors, 0, check.get());
    EXPECT_EQ(status, kExitNotInstalled);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(dir.Read("guide.xml"), "old");
    EXPECT_EQ(errors.str(),
              "kavreltoxml: the guide is not well-formed XML (line 4: \"&\" that starts no reference); no guide written\n");
  }
}

}  // namespace
}  // namespace grabber
