/*
 * Runs whole boxferry command lines through the fixture's Run() and checks the exit status, the
 * lines on standard output, the separate error stream and the files left behind. A test first sets
 * up fakes: PC files and folders in pc, receiver behaviour in config, read and write faults in
 * disk, time in ticks and a stop request in stop. Run() then drives the copy against them. The
 * fakes keep their state between runs within one test, so a test that runs twice clears console,
 * errors or the recorded calls before it checks again. Two small helpers replay backspaces so that
 * terminal output can be compared with plain output.
 */
#include "copier/cli/copy_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "copier/cli/copy_driver_fixture.h"
#include "copier/cli/messages.h"
#include "copier/cli/progress.h"
#include "copier/cli/run_stop.h"

namespace copier {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using CopyDriverTest = CopyDriverFixture;

// The size test has to come first: with a text shorter than the ending, the unsigned subtraction
// would wrap to a huge position and compare() would throw std::out_of_range.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The status line expected when neither turbo nor assist is in effect and no /B is given. The
// default buffer is 2 * 1024 * 1024 = 2097152 bytes. Receiver copies expect the same line, also
// when /T was asked for but refused.
const char* kPcStatus = "Status: Turbo Mode = [OFF], Assist Mode = [OFF], Buffer Size = [2097152 Byte]";

TEST_F(CopyDriverTest, TwoPcFilesGiveTheFileLinesAndTheCount) {
  PcFile("/in", "a.rec", "abc");
  PcFile("/in", "b.rec", "hello");
  pc.Add("/in", "sub", platform::kFaDirectory, 0, Stamp(2026, 12, 1));
  // Both files fit in one buffer, so each takes a single read and the fake clock moves 500 msec
  // per file. That is where the two "500 msec" lines come from.
  disk.ticksPerRead = 500;
  // The mask also matches the folder "sub", which is passed over without a message and without
  // spoiling the success status.
  EXPECT_EQ(Run({"/in/*.*", "/out/"}), kExitOk);
  EXPECT_THAT(Lines(), ElementsAre(kPcStatus, "Copy file: a.rec (3 Bytes)",
                                   "Copy done: 500 msec (500 msec)", "Copy file: b.rec (5 Bytes)",
                                   "Copy done: 500 msec (500 msec)", "2 files copied."));
  EXPECT_EQ(pc.files["/out/a.rec"], "abc");
  EXPECT_EQ(pc.files["/out/b.rec"], "hello");
  EXPECT_FALSE(config.notificationStarted);
  EXPECT_TRUE(config.turboCalls.empty());
  // The receiver object is created and destroyed even for a copy between PC folders, but its
  // notification is not started and turbo is not touched.
  EXPECT_TRUE(config.destroyed);
  // Every directory search that was opened must be closed again, or handles would leak over a long
  // batch.
  EXPECT_EQ(pc.SearchesOpened(), pc.SearchesClosed());
}

TEST_F(CopyDriverTest, InvalidArgumentsStopBeforeTheReceiver) {
  struct Case {
    std::vector<std::string> args;
    std::string named;  // what the error stream says first
  };
  // With several bad arguments the first one is named: "/X", not "/Y". A third path is refused
  // like an unknown switch, and a switch with a bad value is quoted together with that value.
  // Switches alone, as in "/T", count as no source.
  const std::vector<Case> cases = {
      {{}, "boxferry: no Source given."},
      {{"/T"}, "boxferry: no Source given."},
      {{"a", "/X", "/Y"}, "boxferry: cannot use the argument \"/X\"."},
      {{"a", "b", "c"}, "boxferry: cannot use the argument \"c\"."},
      {{"a", "/B:0"}, "boxferry: cannot use the argument \"/B:0\"."},
      {{"a", "/S:abc"}, "boxferry: cannot use the argument \"/S:abc\"."},
  };
  for (const Case& c : cases) {
    console.Clear();
    errors.Clear();
    EXPECT_EQ(Run(c.args), kExitUsage);
    EXPECT_THAT(Lines(), ElementsAre("Syntax error.", "Invalid parameters."));
    // ASSERT rather than EXPECT, because the lines below index into the vector and would read past
    // its end if fewer lines came.
    ASSERT_EQ(errors.Lines().size(), 3u);
    EXPECT_EQ(errors.Lines()[0], c.named);
    // rfind(text, 0) can match only at position 0, so this is a test for a prefix; whatever
    // follows on the usage line is left open.
    EXPECT_EQ(errors.Lines()[1].rfind("Usage: boxferry Source [Destination]", 0), 0u);
    EXPECT_NE(errors.Lines()[2].find("quote paths that start with \"#\""), std::string::npos);
  }
  EXPECT_FALSE(config.destroyed);  // never created
}

TEST_F(CopyDriverTest, HelpEndsWithSuccess) {
  // "/?" wins even after the invalid "/X": help is printed and the run succeeds instead of
  // reporting a syntax error.
  EXPECT_EQ(Run({"a", "/X", "/?"}), kExitOk);
  EXPECT_EQ(Lines(), HelpLines());
}

// A missing receiver library: standard output keeps its fixed line, standard error says
// which file to install and where, in the system's terms.
TEST_F(CopyDriverTest, AMissingLibraryIsNamedWithWhereToInstallIt) {
  config.dllLoaded = false;
  // These two values fill in the second error line. StartUpFailures below leaves them as the
  // fixture has them and expects the first line only.
  programFolder = "/usr/bin";
  librarySearchPlaces = "in /usr/local/lib (then run ldconfig) or in a folder named by LD_LIBRARY_PATH";
  // Both a copy from the receiver and a listing with /L need the library and must fail the same
  // way.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"#:\\in\\a.rec", "/out/"},
                                               std::vector<std::string>{"#:\\in", "/L"}}) {
    console.Clear();
    errors.Clear();
    EXPECT_EQ(Run(args), kExitNoLibrary);
    EXPECT_THAT(Lines(), ElementsAre("Can not find PVRUSB.DLL."));
    EXPECT_THAT(errors.Lines(),
                ElementsAre("boxferry: the receiver library libpvrusb.so was not found beside the program or on the "
                            "library path.",
                            "boxferry: install the receiver maker's libpvrusb.so beside the program (/usr/bin) or in "
                            "/usr/local/lib (then run ldconfig) or in a folder named by LD_LIBRARY_PATH."));
  }
}

// Walks through the start-up stages in order: creating the receiver object, loading the library,
// starting, listing. Each fault is switched off before the next is switched on, since an earlier
// fault would end the run before the later stage is reached. Standard output gets a fixed line for
// the stage and the error stream gets the cause.
TEST_F(CopyDriverTest, StartUpFailures) {
  factoryThrows = true;
  EXPECT_EQ(Run({"/in/a.rec", "/out/"}), kExitFailed);
  EXPECT_THAT(Lines(), ElementsAre("Initalization error."));
  EXPECT_THAT(errors.Lines(), ElementsAre("boxferry: std::bad_alloc"));  // the cause, on its own stream

  factoryThrows = false;
  config.dllLoaded = false;
  console.Clear();
  errors.Clear();
  EXPECT_EQ(Run({"#:\\in\\a.rec", "/out/"}), kExitNoLibrary);
  EXPECT_THAT(Lines(), ElementsAre("Can not find PVRUSB.DLL."));
  EXPECT_THAT(errors.Lines(), ElementsAre("boxferry: the receiver library libpvrusb.so was not found beside the "
                                          "program or on the library path."));
  // A copy between PC folders needs no receiver library.
  PcFile("/in", "a.rec", "abc");
  console.Clear();
  EXPECT_EQ(Run({"/in/a.rec", "/out/"}), kExitOk);
  EXPECT_EQ(pc.files["/out/a.rec"], "abc");

  config.dllLoaded = true;
  config.startThrows = true;
  console.Clear();
  errors.Clear();
  EXPECT_EQ(Run({"#:\\a.rec", "/out/"}), kExitFailed);
  EXPECT_THAT(Lines(), ElementsAre("Internal error."));
  EXPECT_THAT(errors.Lines(), ElementsAre("boxferry: boom"));

  config.startThrows = false;
  config.listThrows = true;
  console.Clear();
  errors.Clear();
  // Start-up has succeeded by now, so the two detection lines appear before the failure. The error
  // line names the source as typed and then the text of the exception.
  EXPECT_EQ(Run({"#:\\a.rec", "/out/"}), kExitFailed);
  EXPECT_THAT(Lines(), ElementsAre("Try to detect PVR device...", "PVR device found. Ready to copy file.",
                                   "Internal error. Unable to create list."));
  EXPECT_THAT(errors.Lines(), ElementsAre("boxferry: #:\\a.rec: date"));
}

TEST_F(CopyDriverTest, WaitsForALateReceiverThenCopiesItOff) {
  // The receiver is not there at first, which brings up the "Waiting for PVR device..." line. Runs
  // where it is connected from the start go directly from "Try to detect" to "found".
  config.pumpsUntilConnected = 3;
  ReceiverFile("#:\\DataFiles\\*.rec", "#:\\DataFiles\\", "Journaal 20:00.rec", std::string(10, 'j'));
  EXPECT_EQ(Run({"#:\\DataFiles\\*.rec", "/out/"}), kExitOk);
  EXPECT_THAT(Lines(), ElementsAre("Try to detect PVR device...", "Waiting for PVR device...",
                                   "PVR device found. Ready to copy file.", kPcStatus,
                                   "Copy file: Journaal 20:00.rec (10 Bytes)", "Copy done: (0 msec)",
                                   "1 files copied."));
  EXPECT_GE(config.pumps, 3);
  EXPECT_EQ(config.listedWithAttr, 63);
  EXPECT_EQ(pc.files["/out/Journaal 2000.rec"], std::string(10, 'j'));  // ":" stripped
  // The receiver file is opened under its full name, colon included; only the PC name is stripped.
  // The PC file is written under its Part() name and ends up under the final name when the copy is
  // complete, so a half-written file does not pass for a finished one.
  EXPECT_THAT(disk.opened, ElementsAre("R #:\\DataFiles\\Journaal 20:00.rec", "N " + Part("/out/Journaal 2000.rec")));
  EXPECT_THAT(config.turboCalls, ElementsAre(false, false));  // status, then off at the end
}

TEST_F(CopyDriverTest, NoStripKeepsTheName) {
  // Typed with "/", which the command line spells "\" for the receiver.
  ReceiverFile("#:\\Data\\*", "#:\\Data\\", "a:b.rec", "x");
  EXPECT_EQ(Run({"#:/Data/*", "#:/Copy/", "/N"}), kExitOk);
  // The fakes keep receiver files in the same map as PC files, under their whole "#:" path. With
  // /N the colon in the name survives.
  EXPECT_EQ(pc.files["#:\\Copy\\a:b.rec"], "x");
}

// A "/" in a name the receiver lists is a character of that name: the file is opened by its
// whole name and the character is stripped from the PC name like any other it cannot hold.
TEST_F(CopyDriverTest, SlashInAReceiverNameIsPartOfTheName) {
  ReceiverFile("#:\\D\\*.rec", "#:\\D\\", "24/7.rec", "24 hours");
  EXPECT_EQ(Run({"#:\\D\\*.rec", "/out/"}), kExitOk);
  EXPECT_THAT(disk.opened, ElementsAre("R #:\\D\\24/7.rec", "N " + Part("/out/247.rec")));
  EXPECT_EQ(pc.files["/out/247.rec"], "24 hours");
  // Uses count() because reading with [] would insert an empty entry for a missing path and could
  // disturb later checks.
  EXPECT_FALSE(pc.files.count("/out/24/7.rec"));
}

// A PC folder named without a trailing separator gets this system's own.
TEST_F(CopyDriverTest, DestinationOmittedGoesToTheCurrentDirectory) {
  const std::string sep(1, platform::PcPathSeparator());
  PcFile("/in", "a.rec", "abc");
  EXPECT_EQ(Run({"/in/a.rec"}), kExitOk);
  EXPECT_EQ(pc.files["/cwd" + sep + "a.rec"], "abc");
  // The default folder applies to receiver sources too: leaving out the destination means the
  // current PC directory, not a folder on the receiver.
  ReceiverFile("#:\\D\\x.rec", "#:\\D\\", "x.rec", "rx");
  EXPECT_EQ(Run({"#:\\D\\x.rec"}), kExitOk);
  EXPECT_EQ(pc.files["/cwd" + sep + "x.rec"], "rx");
}

// A destination whose last part is "." or ".." can only be a folder, so a separator and the source
// name are appended. The path is not shortened: "/out/sub/.." gives "/out/sub/../a.rec" on Linux.
// A receiver path gets "\" whatever the PC system uses.
TEST_F(CopyDriverTest, DotDestinationsAreFolders) {
  const std::string sep(1, platform::PcPathSeparator());
  PcFile("/in", "a.rec", "abc");
  EXPECT_EQ(Run({"/in/a.rec", "."}), kExitOk);
  EXPECT_EQ(pc.files["." + sep + "a.rec"], "abc");
  EXPECT_EQ(Run({"/in/a.rec", "/out/sub/.."}), kExitOk);
  EXPECT_EQ(pc.files["/out/sub/.." + sep + "a.rec"], "abc");
  EXPECT_EQ(Run({"/in/a.rec", "#:\\DataFiles\\.."}), kExitOk);
  EXPECT_EQ(pc.files["#:\\DataFiles\\..\\a.rec"], "abc");
}

TEST_F(CopyDriverTest, DestinationMasksAndPlainNames) {
  PcFile("/in", "a.rec", "1");
  PcFile("/in", "b.rec", "22");
  // The "*" in a destination mask stands for the whole source name with its extension, so a.rec
  // through "*.bak" becomes a.rec.bak and not a.bak.
  EXPECT_EQ(Run({"/in/*.rec", "/out/*.bak"}), kExitOk);
  EXPECT_EQ(pc.files["/out/a.rec.bak"], "1");
  EXPECT_EQ(pc.files["/out/b.rec.bak"], "22");
  // A destination naming one file takes the first source file; the others would overwrite
  // it and are skipped.
  console.Clear();
  // No folder "/out/dir" exists, so the name is taken as a file. A skipped source makes the whole
  // run fail, although one file was copied and is counted.
  EXPECT_EQ(Run({"/in/*.rec", "/out/dir"}), kExitFailed);
  EXPECT_EQ(pc.files["/out/dir"], "1");
  EXPECT_THAT(Lines(), ::testing::Contains("Skipping \"b.rec\": \"/out/dir\" was already written in this run."));
  EXPECT_EQ(Lines().back(), "1 files copied.");
}

TEST_F(CopyDriverTest, AnExistingFolderNamedWithoutASeparatorIsThatFolder) {
  const std::string sep(1, platform::PcPathSeparator());
  PcFile("/in", "a.rec", "abc");
  PcFile("/in", "b.rec", "bb");
  // Only this entry, which marks "out" as a directory, makes "/data/out" a folder. Without it the
  // destination would be a plain file name, as "/data/other" is below.
  pc.Add("/data", "out", platform::kFaDirectory, 0, Stamp(2026, 12, 1));
  EXPECT_EQ(Run({"/in/*.rec", "/data/out"}), kExitOk);
  EXPECT_EQ(pc.files["/data/out" + sep + "a.rec"], "abc");
  EXPECT_EQ(pc.files["/data/out" + sep + "b.rec"], "bb");
  // A name that is no folder stays a file name.
  console.Clear();
  EXPECT_EQ(Run({"/in/a.rec", "/data/other"}), kExitOk);
  EXPECT_EQ(pc.files["/data/other"], "abc");
}

TEST_F(CopyDriverTest, SourcesThatStripToOneNameAreWrittenOnce) {
  ReceiverFile("#:\\D\\*.rec", "#:\\D\\", "News?.rec", "first");
  ReceiverFile("#:\\D\\*.rec", "#:\\D\\", "News:.rec", "second");
  ReceiverFile("#:\\D\\*.rec", "#:\\D\\", "???.rec", "third");
  ReceiverFile("#:\\D\\*.rec", "#:\\D\\", ":.rec", "fourth");
  ReceiverFile("#:\\D\\*.rec", "#:\\D\\", "*", "fifth");
  EXPECT_EQ(Run({"#:\\D\\*.rec", "/out/"}), kExitFailed);
  EXPECT_EQ(pc.files["/out/News.rec"], "first");
  EXPECT_EQ(pc.files["/out/unnamed.rec"], "third") << "no hidden file, no empty name";
  EXPECT_EQ(pc.files["/out/unnamed"], "fifth");
  EXPECT_EQ(pc.files.count("/out/.rec"), 0u);
  EXPECT_THAT(Lines(), ::testing::Contains("Skipping \"News:.rec\": \"/out/News.rec\" was already written in this run."));
  EXPECT_THAT(Lines(), ::testing::Contains("Skipping \":.rec\": \"/out/unnamed.rec\" was already written in this run."));
  EXPECT_EQ(Lines().back(), "3 files copied.");
}

TEST_F(CopyDriverTest, WithoutADestinationEveryFileKeepsItsName) {
  const std::string sep(1, platform::PcPathSeparator());
  PcFile("/in", "a.rec", "abc");
  PcFile("/in", "b.rec", "bb");
  EXPECT_EQ(Run({"/in/*.rec"}), kExitOk);
  EXPECT_EQ(pc.files["/cwd" + sep + "a.rec"], "abc");
  EXPECT_EQ(pc.files["/cwd" + sep + "b.rec"], "bb");
  // Guards against the source mask being reused as a destination mask: "*.rec" applied to a.rec
  // would give a.rec.rec.
  EXPECT_EQ(pc.files.count("/cwd" + sep + "a.rec.rec"), 0u);
}

TEST_F(CopyDriverTest, ASourceThatGrowsWhileCopiedIsCopiedWhole) {
  PcFile("/in", "a.rec", std::string(20, 'a'));
  disk.reportedSize["/in/a.rec"] = 12;  // the size at the start; the recording went on
  // Copying goes on until a read returns less than a full buffer, not until the starting size is
  // reached: with 8-byte blocks the reads give 8, 8 and 4 bytes, 20 in all. The "Copy file" line
  // still shows the 12 bytes known at the start. Growing is fine; ending short of the starting
  // size is a failure, as tested further down.
  EXPECT_EQ(Run({"/in/a.rec", "/out/", "/B:8"}), kExitOk);
  EXPECT_EQ(pc.files["/out/a.rec"], std::string(20, 'a'));
  EXPECT_THAT(Lines(), ::testing::Contains("Copy file: a.rec (12 Bytes)"));
  EXPECT_EQ(Lines().back(), "1 files copied.");
}

TEST_F(CopyDriverTest, AStreamCopyToTheReceiverCarriesTheSourcesDateAndTime) {
  PcFile("/in", "a.rec", "abc", Stamp(2026, 11, 3, 20, 15, 30));
  // Destinations on the receiver are written directly under their final name, without the Part()
  // name used for PC files. That is why the date has to tell a finished upload from an unfinished
  // one.
  EXPECT_EQ(Run({"/in/a.rec", "#:\\D\\"}), kExitOk);
  EXPECT_EQ(pc.files["#:\\D\\a.rec"], "abc");
  EXPECT_EQ(disk.writeStamps["#:\\D\\a.rec"], Stamp(2026, 11, 3, 20, 15, 30));
  EXPECT_EQ(disk.writeStamps.count("/in/a.rec"), 0u) << "only the destination is stamped";
}

// The stamp rides on the last write only: a stop or a failure before it leaves the file with
// the receiver's own date, so /D and /L never take it for the finished recording.
TEST_F(CopyDriverTest, AnUploadGetsTheSourcesDateOnlyWithItsLastWrite) {
  struct Case {
    std::string name;
    size_t size;
    size_t stamped_at;  // the file's bytes when the stamp was given
  };
  // A short last block, a last block of a whole buffer (then a write of 0 bytes), an empty file.
  for (const Case& c : {Case{"a.rec", 40, 32}, Case{"b.rec", 32, 32}, Case{"c.rec", 0, 0}}) {
    PcFile("/in", c.name, std::string(c.size, 'a'), Stamp(2026, 11, 3, 20, 15, 30));
    EXPECT_EQ(Run({"/in/" + c.name, "#:\\D\\", "/B:16"}), kExitOk);
    EXPECT_EQ(pc.files["#:\\D\\" + c.name], std::string(c.size, 'a'));
    EXPECT_EQ(disk.writeStamps["#:\\D\\" + c.name], Stamp(2026, 11, 3, 20, 15, 30)) << c.name;
    // With 16-byte blocks, a.rec is written as 16, 16 and 8 bytes, so the stamp arrives when 32
    // bytes are stored. b.rec is written as 16, 16 and 0 and is also stamped at 32. The empty file
    // is stamped at 0 with its only write.
    EXPECT_EQ(disk.writeStampedAt["#:\\D\\" + c.name], c.stamped_at) << c.name;
  }
}

TEST_F(CopyDriverTest, AStoppedOrFailedUploadSaysWhatTheReceiverFileHolds) {
  PcFile("/in", "a.rec", std::string(100, 'a'), Stamp(2026, 11, 3, 20, 15, 30));
  // The signal turns true once two blocks have been read. The block in progress is still written,
  // so exactly 2 * 16 = 32 bytes reach the receiver.
  platform::FakeStopSignal after_two_blocks([this] { return disk.readCounts.size() >= 2; });
  stop = &after_two_blocks;
  EXPECT_EQ(Run({"/in/a.rec", "#:\\D\\", "/B:16"}), kExitStopped);
  EXPECT_EQ(pc.files["#:\\D\\a.rec"], std::string(32, 'a'));
  EXPECT_EQ(disk.writeStamps.count("#:\\D\\a.rec"), 0u) << "an unfinished upload keeps the receiver's date";
  EXPECT_THAT(errors.Lines(),
              ElementsAre("boxferry: stopped; the receiver file #:\\D\\a.rec holds 32 of 100 Bytes and is kept for /R"));

  // A write whose reply was lost: the receiver holds the block although the copy saw none of
  // it written, and the line says what the receiver holds.
  stop = nullptr;
  errors.Clear();
  // Removes the 32 bytes left by the stopped run, so that the next count starts from an empty
  // destination.
  pc.files.erase("#:\\D\\a.rec");
  disk.writeLimit["#:\\D\\a.rec"] = 48;
  // Three blocks fill the limit of 48 bytes. The fourth write reports 0 of 16 bytes but is stored
  // all the same, so the file holds 64. A count of successful writes alone would say 48, which
  // means the message has to come from the size of the file itself.
  disk.storedButRefused["#:\\D\\a.rec"] = true;
  EXPECT_EQ(Run({"/in/a.rec", "#:\\D\\", "/B:16"}), kExitFailed);
  ASSERT_EQ(errors.Lines().size(), 1u);
  EXPECT_EQ(errors.Lines()[0].rfind("boxferry: writing #:\\D\\a.rec failed (0 of 16 Bytes of the block written", 0), 0u)
      << errors.Lines()[0];
  EXPECT_TRUE(EndsWith(errors.Lines()[0], "; the receiver file #:\\D\\a.rec holds 64 of 100 Bytes and is kept for /R"))
      << errors.Lines()[0];
}

TEST_F(CopyDriverTest, APcFolderThatMayNotBeReadIsNoMissingFile) {
  pc.Deny("/locked");
  // A folder that refuses access must not be reported as "File not found", which would suggest
  // that there was nothing to copy.
  EXPECT_EQ(Run({"/locked/*.rec", "/out/"}), kExitFailed);
  EXPECT_THAT(Lines(), ElementsAre("Can not read folder \"/locked/\": permission denied.", "0 files copied."));
}

TEST_F(CopyDriverTest, AFolderThatCannotBeReadIsNoMissingFile) {
  // The listing itself fails, so the message names the folder "#:\D\" and the receiver's reason
  // instead of claiming that a.rec does not exist.
  config.listError = "the receiver's reply failed its check value";
  EXPECT_EQ(Run({"#:\\D\\a.rec", "/out/"}), kExitFailed);
  EXPECT_THAT(Lines(), ElementsAre("Try to detect PVR device...", "PVR device found. Ready to copy file.",
                                   "Can not read folder \"#:\\D\\\": the receiver's reply failed its check value.",
                                   "0 files copied."));
}

TEST_F(CopyDriverTest, DateFilterKeepsFilesFromTheShiftedMidnightOn) {
  PcFile("/in", "before.rec", "b", Stamp(2026, 12, 13, 23, 59, 58));
  PcFile("/in", "midnight.rec", "m", Stamp(2026, 12, 14, 0, 0, 0));
  PcFile("/in", "today.rec", "t", Stamp(2026, 12, 15, 8, 0, 0));
  // The fixture's current day is 2026-12-15, so /D:-1 puts the limit at 2026-12-14 00:00:00. The
  // limit is inclusive: midnight.rec is kept, while before.rec, two seconds older, is left out.
  EXPECT_EQ(Run({"/in/*.rec", "/out/", "/D:-1"}), kExitOk);
  EXPECT_EQ(pc.files.count("/out/before.rec"), 0u);
  EXPECT_EQ(pc.files.count("/out/midnight.rec"), 1u);
  EXPECT_EQ(pc.files.count("/out/today.rec"), 1u);
  EXPECT_EQ(Lines().back(), "2 files copied.");

  pc.files.clear();
  PcFile("/in2", "midnight.rec", "m", Stamp(2026, 12, 14, 0, 0, 0));
  PcFile("/in2", "today.rec", "t", Stamp(2026, 12, 15, 0, 0, 0));
  console.Clear();
  // /D without a number means today's midnight, the same as /D:0 in the receiver part below.
  EXPECT_EQ(Run({"/in2/*.rec", "/out/", "/D"}), kExitOk);
  EXPECT_EQ(pc.files.count("/out/midnight.rec"), 0u);
  EXPECT_EQ(pc.files.count("/out/today.rec"), 1u);

  // Receiver entries are filtered the same way.
  ReceiverFile("#:\\R\\*", "#:\\R\\", "old.rec", "o", static_cast<int32_t>(Stamp(2026, 12, 14, 23)));
  ReceiverFile("#:\\R\\*", "#:\\R\\", "new.rec", "n", static_cast<int32_t>(Stamp(2026, 12, 15, 1)));
  EXPECT_EQ(Run({"#:\\R\\*", "/out/", "/D:0"}), kExitOk);
  EXPECT_EQ(pc.files.count("/out/old.rec"), 0u);
  EXPECT_EQ(pc.files.count("/out/new.rec"), 1u);
}

// Uses the largest and smallest 32-bit day offsets, which must not wrap round to the other end of
// the calendar. The upper one leaves out even a file from the last day of 2107.
TEST_F(CopyDriverTest, DateFilterWithExtremeOffsetsAndBadStamps) {
  PcFile("/in", "a.rec", "a", Stamp(2107, 12, 31, 23, 59, 58));
  PcFile("/in", "b.rec", "b", Stamp(1980, 1, 1));
  pc.Add("/in", "bad.rec", 0, 1, 0);  // no calendar date
  pc.files["/in/bad.rec"] = "x";
  // Files that only the date filter leaves out: nothing was due, which is no failure.
  EXPECT_EQ(Run({"/in/*.rec", "/out/", "/D:2147483647"}), kExitOk);
  EXPECT_THAT(Lines(), ElementsAre("0 files copied."));
  console.Clear();
  // The lower extreme keeps the file from 1980-01-01, so two files are copied. bad.rec is still
  // left out: a stamp that is no calendar date does not pass any date filter, however wide.
  EXPECT_EQ(Run({"/in/*.rec", "/out/", "/D:-2147483648"}), kExitOk);
  EXPECT_EQ(Lines().back(), "2 files copied.");
  EXPECT_EQ(pc.files.count("/out/bad.rec"), 0u);
  console.Clear();
  EXPECT_EQ(Run({"/in/*.rec", "/out/"}), kExitOk);  // without the filter the stamp does not matter
  EXPECT_EQ(Lines().back(), "3 files copied.");
}

// A folder named without a mask, or with its final separator, copies its files (not its
// folders), on both sides, as /L lists them.
TEST_F(CopyDriverTest, AFolderNameCopiesItsFiles) {
  pc.Add("/in", "F", platform::kFaDirectory, 0, Stamp(2026, 12, 1));
  PcFile("/in/F", "a.rec", "aa");
  PcFile("/in/F", "b.ts", "bbb");
  pc.Add("/in/F", "deeper", platform::kFaDirectory, 0, Stamp(2026, 12, 1));
  // Asked for the name itself, the receiver answers with one directory entry. The driver then has
  // to list "#:\D\F\*" to reach the files, which is why both listings are set up.
  config.listings["#:\\D\\F"] = {{"F", static_cast<int32_t>(platform::kFaDirectory), 0, 0}};
  ReceiverFile("#:\\D\\F\\*", "#:\\D\\F\\", "c.rec", "cccc");
  const struct {
    const char* source;
    std::vector<std::string> copied;
  } cases[] = {
      {"/in/F", {"a.rec", "b.ts"}},
      {"/in/F/", {"a.rec", "b.ts"}},
      {"#:\\D\\F", {"c.rec"}},
      {"#:\\D\\F\\", {"c.rec"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    console.Clear();
    trace.clear();
    EXPECT_EQ(Run({c.source, "/out/"}), kExitOk) << console.Output();
    EXPECT_EQ(Lines().back(), std::to_string(c.copied.size()) + " files copied.");
    // For a name that was not copied, [] yields an empty string, so the comparison fails as it
    // should.
    for (const std::string& name : c.copied) EXPECT_NE(pc.files["/out/" + name], "") << name;
  }
  EXPECT_EQ(pc.files.count("/out/deeper"), 0u);
}

TEST_F(CopyDriverTest, NothingFoundOrOnlyDirectories) {
  pc.Add("/in", "sub", platform::kFaDirectory, 0, Stamp(2026, 12, 1));
  // Three ways to find no file: a mask without a match, an existing but empty folder and a folder
  // that does not exist. The message repeats the source as typed, and the run fails, unlike a run
  // where files exist but the date filter leaves them out.
  for (const char* source : {"/in/*.rec", "/in/sub", "/missing/*"}) {
    console.Clear();
    EXPECT_EQ(Run({source, "/out/"}), kExitFailed);
    EXPECT_THAT(Lines(), ElementsAre(std::string("File not found: \"") + source + "\".", "0 files copied."));
  }
}

TEST_F(CopyDriverTest, SameFileIsRefused) {
  PcFile("/in", "a.rec", "abc");
  // The PC separator tells the test which system it was built for, and with it whether names
  // differing only in case are one file.
  if (platform::PcPathSeparator() == '\\') {
    // Names that differ only in letter case are one file where the file system ignores case.
    EXPECT_EQ(Run({"/in/a.rec", "/IN/A.REC"}), kExitFailed);
    EXPECT_THAT(Lines(), ElementsAre("Can not copy file /in/a.rec.", "Source and destination must be different.",
                                     "", "0 files copied."));
  } else {
    // On Linux they are two files: a copy.
    EXPECT_EQ(Run({"/in/a.rec", "/in/A.rec"}), kExitOk);
    EXPECT_EQ(pc.files["/in/A.rec"], "abc");
    console.Clear();
    EXPECT_EQ(Run({"/in/a.rec", "/in/a.rec"}), kExitFailed);
    EXPECT_THAT(Lines(), ElementsAre("Can not copy file /in/a.rec.", "Source and destination must be different.",
                                     "", "0 files copied."));
  }
  EXPECT_EQ(pc.files["/in/a.rec"], "abc");

  // Another spelling of the same PC file, found by the file system.
  pc.AddSameFile("/in/a.rec", "/in/./a.rec");
  console.Clear();
  EXPECT_EQ(Run({"/in/a.rec", "/in/./a.rec"}), kExitFailed);
  EXPECT_EQ(Lines()[1], "Source and destination must be different.");
  EXPECT_EQ(pc.files["/in/a.rec"], "abc");

  // Two spellings of one receiver file.
  ReceiverFile("#:\\D\\t.rec", "#:\\D\\", "t.rec", "rec");
  console.Clear();
  EXPECT_EQ(Run({"#:\\D\\t.rec", "#:/D/t.rec"}), kExitFailed);
  // Index 3 here but 1 above, because a receiver copy prints the two detection lines first.
  EXPECT_EQ(Lines()[3], "Source and destination must be different.");
  EXPECT_EQ(pc.files["#:\\D\\t.rec"], "rec");
}

TEST_F(CopyDriverTest, ReceiverNamesDifferingInCaseAreCopied) {
  ReceiverFile("#:\\D\\t.rec", "#:\\D\\", "t.rec", "rec");
  // Receiver names are told apart by case on every PC system, so t.rec and T.rec are two files and
  // the copy goes ahead.
  EXPECT_EQ(Run({"#:\\D\\t.rec", "#:\\D\\T.rec"}), kExitOk);
  EXPECT_EQ(pc.files["#:\\D\\T.rec"], "rec");
}

TEST_F(CopyDriverTest, OpenAndCreateFailuresReportTheFilesDoneSoFar) {
  PcFile("/in", "a.rec", "1");
  PcFile("/in", "b.rec", "2");
  pc.Add("/in", "c.rec", 0, 1, Stamp(2026, 12, 1));  // listed but gone when opened
  EXPECT_EQ(Run({"/in/*.rec", "/out/"}), kExitFailed);
  EXPECT_THAT(Lines(), ElementsAre(kPcStatus, "Copy file: a.rec (1 Bytes)", "Copy done: (0 msec)",
                                   "Copy file: b.rec (1 Bytes)", "Copy done: (0 msec)", "Can not open file /in/c.rec.",
                                   "", "2 files copied."));
  console.Clear();
  // No status line is expected here: it appears only once a source and its destination have both
  // been opened. Above, it was printed for a.rec before c.rec failed to open.
  EXPECT_EQ(Run({"/in/a.rec", "/denied/"}), kExitFailed);
  EXPECT_THAT(Lines(), ElementsAre("Can not create file /denied/a.rec.", "", "0 files copied."));
}

TEST_F(CopyDriverTest, ShortReadOrWriteIsACopyFailure) {
  PcFile("/in", "a.rec", std::string(100, 'a'));
  PcFile("/in", "b.rec", std::string(10, 'b'));
  // With 16-byte blocks the reads end at 16 and 32, and the third would pass 40 and fails. Only
  // whole blocks were written before it, hence "32 of 100 Bytes" in the error line.
  disk.readFailAfter["/in/a.rec"] = 40;
  EXPECT_EQ(Run({"/in/*.rec", "/out/", "/B:16"}), kExitFailed);
  EXPECT_THAT(Lines(), ElementsAre("Status: Turbo Mode = [OFF], Assist Mode = [OFF], Buffer Size = [16 Byte]",
                                   "Copy file: a.rec (100 Bytes)", "Copy failed!", "", "0 files copied."));
  ASSERT_EQ(errors.Lines().size(), 1u);
  EXPECT_EQ(errors.Lines()[0].rfind("boxferry: reading /in/a.rec failed (error ", 0), 0u) << errors.Lines()[0];
  EXPECT_TRUE(EndsWith(errors.Lines()[0], "); the partial file " + Part("/out/a.rec") +
                                              " holds 32 of 100 Bytes and is kept for /R"))
      << errors.Lines()[0];

  // The read fault has to go, or the copy would fail at 32 bytes and not get as far as the write
  // limit.
  disk.readFailAfter.clear();
  // Three full blocks make 48 bytes, so the fourth write can store only 2 of its 16 bytes and the
  // partial file holds 50.
  disk.writeLimit[Part("/out/a.rec")] = 50;  // PC destinations are written under a neighbour name
  console.Clear();
  errors.Clear();
  EXPECT_EQ(Run({"/in/*.rec", "/out/", "/B:16"}), kExitFailed);
  EXPECT_THAT(Lines(), ElementsAre("Status: Turbo Mode = [OFF], Assist Mode = [OFF], Buffer Size = [16 Byte]",
                                   "Copy file: a.rec (100 Bytes)", "Copy failed!", "", "0 files copied."));
  ASSERT_EQ(errors.Lines().size(), 1u);
  EXPECT_EQ(errors.Lines()[0].rfind("boxferry: writing " + Part("/out/a.rec") + " failed (2 of 16 Bytes of the block written", 0),
            0u)
      << errors.Lines()[0];
  // The count is what the file holds: the blocks before and the part of this one.
  EXPECT_TRUE(EndsWith(errors.Lines()[0], "); the partial file " + Part("/out/a.rec") +
                                              " holds 50 of 100 Bytes and is kept for /R"))
      << errors.Lines()[0];
  EXPECT_EQ(pc.files.count("/out/b.rec"), 0u);  // the run stopped
}

TEST_F(CopyDriverTest, ASourceEndingBeforeItsSizeIsACopyFailure) {
  // Reads end early without an error: the bytes copied fall short of the size taken at opening.
  PcFile("/in", "a.rec", std::string(20, 'a'));
  disk.reportedSize["/in/a.rec"] = 30;
  // The reads return 8, 8 and 4 bytes, and the short block ends the loop at 20. Since 20 is less
  // than the 30 bytes taken at the start, the run fails and keeps the partial file instead of
  // presenting it as complete.
  EXPECT_EQ(Run({"/in/a.rec", "/out/", "/B:8"}), kExitFailed);
  EXPECT_THAT(Lines(), ElementsAre("Status: Turbo Mode = [OFF], Assist Mode = [OFF], Buffer Size = [8 Byte]",
                                   "Copy file: a.rec (30 Bytes)", "Copy failed!", "", "0 files copied."));
  EXPECT_THAT(errors.Lines(), ElementsAre("boxferry: /in/a.rec ended after 20 of 30 Bytes; the partial file " + Part("/out/a.rec") +
                                 " holds 20 of 30 Bytes and is kept for /R"));
  disk.reportedSize.clear();
  console.Clear();
  EXPECT_EQ(Run({"/in/a.rec", "/out/", "/B:8"}), kExitOk);
  // The partial file from the failed run was still there. Without /R the copy starts over, so the
  // result is 20 bytes and not the old ones with new ones appended.
  EXPECT_EQ(pc.files["/out/a.rec"], std::string(20, 'a'));
}

TEST_F(CopyDriverTest, ExactMultipleOfTheBufferEndsWithAnEmptyReadAndWrite) {
  PcFile("/in", "a.rec", std::string(32, 'a'));
  EXPECT_EQ(Run({"/in/a.rec", "/out/", "/B:16"}), kExitOk);
  // A read shorter than the buffer is what ends the loop. When the size is an exact multiple, 32 =
  // 2 * 16, the end shows only in a third read of 0 bytes, which is passed on as a write of 0
  // bytes. An upload needs that last write to carry its stamp.
  EXPECT_THAT(disk.readCounts, ElementsAre(16, 16, 0));
  EXPECT_THAT(disk.writeCounts, ElementsAre(16, 16, 0));
  EXPECT_EQ(pc.files["/out/a.rec"], std::string(32, 'a'));
}

// The status line reports the answer of the receiver, not the wish of the user: the same /T shows
// [ON] when turbo is accepted and [OFF] when it is refused.
TEST_F(CopyDriverTest, TurboStatusShowsWhatTheReceiverAccepted) {
  ReceiverFile("#:\\D\\a.rec", "#:\\D\\", "a.rec", "abc");
  EXPECT_EQ(Run({"#:\\D\\a.rec", "/out/", "/T"}), kExitOk);
  EXPECT_EQ(Lines()[2], "Status: Turbo Mode = [ON], Assist Mode = [OFF], Buffer Size = [2097152 Byte]");
  EXPECT_THAT(config.turboCalls, ElementsAre(true, false));

  config.acceptTurbo = false;
  config.turboCalls.clear();
  console.Clear();
  EXPECT_EQ(Run({"#:\\D\\a.rec", "/out/", "/T"}), kExitOk);
  EXPECT_EQ(Lines()[2], kPcStatus);

  // Turbo means nothing between two PC paths.
  PcFile("/in", "a.rec", "abc");
  config.turboCalls.clear();
  console.Clear();
  // /A is ignored between PC paths as well: the status line still shows a buffer size, where an
  // assist copy would show [NONE].
  EXPECT_EQ(Run({"/in/a.rec", "/out/", "/T", "/S", "/A"}), kExitOk);
  EXPECT_EQ(Lines()[0], kPcStatus);
  EXPECT_TRUE(config.turboCalls.empty());
}

TEST_F(CopyDriverTest, SmartTurboSwitchesOffAndOnAroundEachIdlePause) {
  ReceiverFile("#:\\D\\a.rec", "#:\\D\\", "a.rec", std::string(40, 'a'));
  // /S switches turbo on by itself, without /T. 40 bytes in blocks of 16 make three reads of 16,
  // 16 and 8, with a pause after the first and the second but none after the last.
  EXPECT_EQ(Run({"#:\\D\\a.rec", "/out/", "/S:0", "/B:16"}), kExitOk);
  EXPECT_EQ(Lines()[2], "Status: Turbo Mode = [ON], Assist Mode = [OFF], Buffer Size = [16 Byte]");
  // On for the status line, off and on between the three blocks, off at the end.
  EXPECT_THAT(config.turboCalls, ElementsAre(true, false, true, false, true, false));
  EXPECT_EQ(Lines()[4], "Copy done: (0 msec)");  // no pause at all

  config.turboCalls.clear();
  console.Clear();
  EXPECT_EQ(Run({"#:\\D\\a.rec", "/out/", "/S:300", "/B:16"}), kExitOk);
  // The fake clock moves only during the pauses here, so the elapsed time is 2 * 300 = 600 msec.
  EXPECT_EQ(Lines()[4], "Copy done: 600 msec (600 msec)");  // three blocks, two pauses between them
  EXPECT_EQ(pc.files["/out/a.rec"], std::string(40, 'a'));
}

// A stop that comes during an idle pause ends the pause and the copy: turbo stays off and no
// further block is read.
TEST_F(CopyDriverTest, AStopDuringASmartTurboPauseEndsItWithTurboOff) {
  ReceiverFile("#:\\D\\a.rec", "#:\\D\\", "a.rec", std::string(40, 'a'));
  // The fake clock starts at 1000, so the stop comes 2000 msec into a pause of 5000. The pause has
  // to look at the stop signal while it waits, not only when it is over.
  platform::FakeStopSignal during_first_pause([this] { return ticks.now >= 1000 + 2000; });
  stop = &during_first_pause;
  EXPECT_EQ(Run({"#:\\D\\a.rec", "/out/", "/S:5000", "/B:16"}), kExitStopped);
  // On for the status line, off for the pause, off again at the end. There is no "on" in between
  // because the copy does not resume.
  EXPECT_THAT(config.turboCalls, ElementsAre(true, false, false));
  EXPECT_THAT(disk.readCounts, ElementsAre(16)) << "no block after the stop";
  EXPECT_LT(ticks.now, 1000u + 5000u) << "the pause ended early";
  EXPECT_EQ(Lines()[4], "Copy stopped.");
}

TEST_F(CopyDriverTest, AssistModeOutcomes) {
  ReceiverFile("#:\\D\\a.rec", "#:\\D\\", "a.rec", "assist");
  // In assist mode the receiver library moves the data, so there is no buffer to report and no
  // pause between blocks. /S has no effect on turbo here, whereas /T together with /A does switch
  // it on, as the stop test below shows.
  EXPECT_EQ(Run({"#:\\D\\a.rec", "/out/", "/A", "/S"}), kExitOk);
  EXPECT_THAT(Lines(), ElementsAre("Try to detect PVR device...", "PVR device found. Ready to copy file.",
                                   "Status: Turbo Mode = [OFF], Assist Mode = [ON], Buffer Size = [NONE]",
                                   "Copy file: a.rec (6 Bytes)", "Copy done: (0 msec)", "1 files copied."));
  // The library is also given the Part() name as its target, so a failed assist transfer leaves a
  // partial file and not a finished-looking one.
  EXPECT_THAT(config.tasks, ElementsAre("#:\\D\\a.rec -> " + Part("/out/a.rec")));
  EXPECT_EQ(pc.files["/out/a.rec"], "assist");

  config.taskSucceeds = false;
  console.Clear();
  EXPECT_EQ(Run({"#:\\D\\a.rec", "/out/", "/A"}), kExitFailed);
  EXPECT_THAT(Lines(), ElementsAre("Try to detect PVR device...", "PVR device found. Ready to copy file.",
                                   "Status: Turbo Mode = [OFF], Assist Mode = [ON], Buffer Size = [NONE]",
                                   "Copy file: a.rec (6 Bytes)", "Copy failed!", "", "0 files copied."));
  EXPECT_THAT(errors.Lines(), ElementsAre("boxferry: the receiver reported the transfer of #:\\D\\a.rec failed; the partial file " +
                  Part("/out/a.rec") + " holds 0 of 6 Bytes and is kept for /R"));

  config.taskSucceeds = true;
  config.startTaskResult = false;  // for instance both paths on the receiver
  console.Clear();
  errors.Clear();
  // The transfer was refused before it began, so the error line names source and destination but
  // no partial file. The failure above, reported after the start, does mention one.
  EXPECT_EQ(Run({"#:\\D\\a.rec", "#:\\E\\", "/A"}), kExitFailed);
  EXPECT_EQ(Lines()[4], "Copy failed!");
  EXPECT_THAT(errors.Lines(),
              ElementsAre("boxferry: the receiver could not start the transfer of #:\\D\\a.rec to #:\\E\\a.rec"));
}

// A stop request (Ctrl+C, SIGTERM, the console closing) ends the copy after the block in
// progress: turbo off, the partial file kept, "Copy stopped." and the stop status.
TEST_F(CopyDriverTest, AStopRequestEndsTheCopyAfterTheBlockInProgress) {
  ReceiverFile("#:\\D\\a.rec", "#:\\D\\", "a.rec", std::string(100, 'a'));
  platform::FakeStopSignal after_two_blocks([this] { return disk.readCounts.size() >= 2; });
  stop = &after_two_blocks;
  EXPECT_EQ(Run({"#:\\D\\a.rec", "/out/", "/T", "/B:16"}), kExitStopped);
  EXPECT_THAT(Lines(), ElementsAre("Try to detect PVR device...", "PVR device found. Ready to copy file.",
                                   "Status: Turbo Mode = [ON], Assist Mode = [OFF], Buffer Size = [16 Byte]",
                                   "Copy file: a.rec (100 Bytes)", "Copy stopped.", "", "0 files copied."));
  EXPECT_THAT(config.turboCalls, ElementsAre(true, false));
  EXPECT_EQ(pc.files[Part("/out/a.rec")], std::string(32, 'a'));
  EXPECT_EQ(pc.files.count("/out/a.rec"), 0u);
  EXPECT_THAT(errors.Lines(), ElementsAre("boxferry: stopped; the partial file " + Part("/out/a.rec") +
                                          " holds 32 of 100 Bytes and is kept for /R"));

  // An assist transfer is cancelled and ends after its block in progress.
  const auto listings = config.listings;
  // A fresh Config clears the recorded turbo calls and counters of the run before. The listings
  // are put back because the receiver still has to offer a.rec.
  config = FakeReceiverPort::Config{};
  config.listings = listings;
  config.percents = {40, 60};
  platform::FakeStopSignal at_second_poll(1);
  stop = &at_second_poll;
  console.Clear();
  errors.Clear();
  EXPECT_EQ(Run({"#:\\D\\a.rec", "/out/", "/A", "/T"}), kExitStopped) << console.Output() << errors.Output();
  EXPECT_EQ(config.cancels, 1);
  EXPECT_THAT(Lines(), ElementsAre("Try to detect PVR device...", "PVR device found. Ready to copy file.",
                                   "Status: Turbo Mode = [ON], Assist Mode = [ON], Buffer Size = [NONE]",
                                   "Copy file: a.rec (100 Bytes)", "Copy stopped.", "", "0 files copied."));
  EXPECT_THAT(config.turboCalls, ElementsAre(true, false));

  // While the run waits for the receiver.
  config = FakeReceiverPort::Config{};
  config.listings = listings;
  // Far more pumps than the run may take. The stop has to end the wait within a few of them, which
  // the limit of 10 below checks. Copying has not begun, so no "files copied" line is expected.
  config.pumpsUntilConnected = 1000;
  platform::FakeStopSignal soon(3);
  stop = &soon;
  console.Clear();
  EXPECT_EQ(Run({"#:\\D\\a.rec", "/out/"}), kExitStopped);
  EXPECT_THAT(Lines(), ElementsAre("Try to detect PVR device...", "Waiting for PVR device...", "Copy stopped."));
  EXPECT_LT(config.pumps, 10);
}

// Standard output that can no longer be written (a closed pipe) stops the run as Ctrl+C does:
// the batch ends before its next file, turbo goes off, the error stream says so, status 130.
TEST_F(CopyDriverTest, AFailedWriteToStandardOutputIsAStop) {
  ReceiverFile("#:\\D\\*.rec", "#:\\D\\", "a.rec", std::string(40, 'a'));
  ReceiverFile("#:\\D\\*.rec", "#:\\D\\", "b.rec", std::string(40, 'b'));
  // The reader goes once the "Copy file" line is out: the seventh write fails (two detection
  // lines, the status line in three writes, the "Copy file" line, then the line's end).
  int writes = 0;
  RunStop run_stop(nullptr);
  // The watcher is asked at each write and reports failure from the seventh on. It passes this to
  // run_stop, which the driver polls through stop, so both pointers must refer to the same chain
  // before Run() starts.
  WatchedConsole watched(console, [&writes] { return ++writes >= 7; }, run_stop);
  output = &watched;
  stop = &run_stop;
  EXPECT_EQ(Run({"#:\\D\\*.rec", "/out/", "/T", "/B:16"}), kExitStopped);
  EXPECT_THAT(console.Lines(), ElementsAre("Try to detect PVR device...", "PVR device found. Ready to copy file.",
                                           "Status: Turbo Mode = [ON], Assist Mode = [OFF], Buffer Size = [16 Byte]",
                                           "Copy file: a.rec (40 Bytes)"));
  EXPECT_EQ(pc.files["/out/a.rec"], std::string(40, 'a')) << "the file under way was finished";
  EXPECT_EQ(pc.files.count("/out/b.rec"), 0u) << "no file after the stop";
  EXPECT_EQ(pc.files.count(Part("/out/b.rec")), 0u);
  EXPECT_THAT(config.turboCalls, ElementsAre(true, false));
  // The error stream names the file that was not started. Standard output can no longer carry a
  // "Copy stopped." line or a count, so this is the only place where the user learns of the stop.
  EXPECT_THAT(errors.Lines(), ElementsAre("boxferry: stopped before #:\\D\\b.rec"));
}

// Assist mode shows the progress line from the library's percentage on a terminal.
TEST_F(CopyDriverTest, AssistModeShowsTheLibrarysProgress) {
  ReceiverFile("#:\\D\\a.rec", "#:\\D\\", "a.rec", std::string(1000, 'a'));
  config.percents = {10, 25, 50, 75, 90};
  platform::FakeConsole terminal(true);
  // Swapping the contents keeps the console object that the fixture writes to and turns it into a
  // terminal, which is what makes the progress line appear.
  std::swap(console, terminal);
  ASSERT_EQ(Run({"#:\\D\\a.rec", "/out/", "/A"}), kExitOk);
  const std::string out = console.Output();
  // The byte count is worked out from the percentage: 50% of 1000 bytes is 500, and 90% is 900.
  EXPECT_NE(out.find(" 500 Bytes 50%"), std::string::npos) << out;
  EXPECT_NE(out.find(" 900 Bytes 90%"), std::string::npos) << out;
  EXPECT_EQ(pc.files["/out/a.rec"], std::string(1000, 'a'));
}

// Run with /N, so the names are not stripped. A name with a separator, or one that is "." or "..",
// could then lead out of the chosen folder and is skipped. Without /N a "/" in the name is simply
// stripped, as 24/7.rec becoming 247.rec shows. One skipped name is enough for a failed status.
TEST_F(CopyDriverTest, UnsafeReceiverNamesAreSkipped) {
  for (const char* bad : {"..", ".", "x/y.rec", "x\\y.rec"}) {
    config.listings["#:\\D\\*"].push_back({bad, 0, static_cast<int32_t>(Stamp(2026, 12, 1))});
  }
  ReceiverFile("#:\\D\\*", "#:\\D\\", "good.rec", "g");
  // This content gives a wrongly built path something to open, so a mistake would show up in the
  // list of opened files checked below.
  pc.files["#:\\D\\../x"] = "never";
  EXPECT_EQ(Run({"#:\\D\\*", "/out/", "/N"}), kExitFailed);
  EXPECT_THAT(Lines(), ElementsAre("Try to detect PVR device...", "PVR device found. Ready to copy file.",
                                   "Skipping unsafe name: \"..\"", "Skipping unsafe name: \".\"",
                                   "Skipping unsafe name: \"x/y.rec\"", "Skipping unsafe name: \"x\\y.rec\"",
                                   kPcStatus, "Copy file: good.rec (1 Bytes)", "Copy done: (0 msec)",
                                   "1 files copied."));
  for (const auto& opened : disk.opened) EXPECT_EQ(opened.find(".."), std::string::npos) << opened;
}

// The "Copy done:" line is left without a line end until something follows it. The skip message
// has to end that line first, or both would run together on one line.
TEST_F(CopyDriverTest, UnsafeLineAfterAnOpenDoneLineClosesItFirst) {
  ReceiverFile("#:\\D\\*", "#:\\D\\", "a.rec", "a");
  config.listings["#:\\D\\*"].push_back({"..", 0, static_cast<int32_t>(Stamp(2026, 12, 1))});
  ReceiverFile("#:\\D\\*", "#:\\D\\", "b.rec", "b");
  EXPECT_EQ(Run({"#:\\D\\*", "/out/"}), kExitFailed);
  EXPECT_THAT(Lines(), ElementsAre("Try to detect PVR device...", "PVR device found. Ready to copy file.", kPcStatus,
                                   "Copy file: a.rec (1 Bytes)", "Copy done: (0 msec)", "Skipping unsafe name: \"..\"",
                                   "Copy file: b.rec (1 Bytes)", "Copy done: (0 msec)", "2 files copied."));
}

// What a terminal shows: backspaces move back, later text overwrites.
std::string Rendered(const std::string& output) {
  std::string screen;
  std::string line;
  size_t cursor = 0;
  for (char c : output) {
    if (c == '\n') {
      screen += line + "\n";
      line.clear();
      cursor = 0;
    } else if (c == '\b') {
      // As on a real terminal, a backspace stops at the left edge and only moves the cursor; the
      // old character stays until something is written over it.
      if (cursor > 0) --cursor;
    } else {
      if (cursor < line.size()) {
        line[cursor] = c;
      } else {
        line.push_back(c);
      }
      ++cursor;
    }
  }
  return screen + line;
}

std::string RightTrimmedLines(const std::string& text) {
  std::string out, line;
  // The added line end flushes a last line that has none. Text that already ends with one gains an
  // empty line, which does no harm because both sides of a comparison go through this function.
  for (char c : text + "\n") {
    if (c == '\n') {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\n";
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  return out;
}

TEST_F(CopyDriverTest, ProgressShowsOnATerminalOnlyAndIsErased) {
  PcFile("/in", "a.rec", std::string(64, 'a'));
  disk.ticksPerRead = 250;
  ASSERT_EQ(Run({"/in/a.rec", "/out/", "/B:16"}), kExitOk);
  const std::string plain = console.Output();
  // Output that is not a terminal, such as a pipe or a file, must not receive progress text or
  // backspaces.
  EXPECT_EQ(plain.find('\b'), std::string::npos);

  platform::FakeConsole terminal(true);
  std::swap(console, terminal);
  // Puts the clock back to its starting value, so that both runs begin at the same time and differ
  // only in the kind of console.
  ticks.now = 1000;
  ASSERT_EQ(Run({"/in/a.rec", "/out/", "/B:16"}), kExitOk);
  const std::string shown = console.Output();
  EXPECT_NE(shown.find("%"), std::string::npos);
  EXPECT_NE(shown.find("KiB/s"), std::string::npos);
  EXPECT_NE(shown.find('\b'), std::string::npos);
  // After 250 ms no rate is shown yet (it would be noise); from 500 ms on it is.
  const std::string first = " 16 Bytes 25%";
  const size_t at = shown.find(first);
  ASSERT_NE(at, std::string::npos) << shown;
  // A backspace directly after "25%" shows that the progress line ended there, without a rate. The
  // second block, at 500 msec, expects a blank after "50%", where the rate follows.
  EXPECT_EQ(shown[at + first.size()], '\b') << shown;
  EXPECT_NE(shown.find(" 32 Bytes 50% "), std::string::npos) << shown;
  // "Copy done: ... " ends with a blank of its own, so compare without trailing blanks.
  EXPECT_EQ(RightTrimmedLines(Rendered(shown)), RightTrimmedLines(plain));
}

TEST_F(CopyDriverTest, AnExceptionWhileCopyingIsACopyFailureAndClearsTheProgress) {
  PcFile("/in", "a.rec", std::string(64, 'a'));
  PcFile("/in", "b.rec", "b");
  disk.throwOnRead["/in/a.rec"] = 3;
  disk.ticksPerRead = 250;
  platform::FakeConsole terminal(true);
  std::swap(console, terminal);
  EXPECT_EQ(Run({"/in/*.rec", "/out/", "/B:16"}), kExitFailed);
  // Shows that progress had really been drawn before the exception. Otherwise the check that it
  // was erased would prove nothing.
  EXPECT_NE(console.Output().find('\b'), std::string::npos);
  EXPECT_EQ(RightTrimmedLines(Rendered(console.Output())),
            RightTrimmedLines("Status: Turbo Mode = [OFF], Assist Mode = [OFF], Buffer Size = [16 Byte]\n"
                              "Copy file: a.rec (64 Bytes)\nCopy failed!\n\n0 files copied.\n"));
  EXPECT_THAT(errors.Lines(), ElementsAre("boxferry: /in/a.rec: read"));
  // An exception during a copy ends the batch, so b.rec is not attempted although it could be
  // read.
  EXPECT_EQ(pc.files.count("/out/b.rec"), 0u);
}

// Units that are zero are left out and the total follows in brackets, so 0 gives just "(0 msec)".
// For 3723456, one hour takes 3600000 and the remaining 123456 is 2 min 3 sec 456 msec. The
// largest 32-bit value checks that hours keep counting past a day: 1193 hours are 4294800000,
// which leaves 167295, or 2 min 47 sec 295 msec.
TEST(FormatElapsed, Examples) {
  struct Case { uint32_t ms; const char* want; } cases[] = {
      {3723456, "1 hour 2 min 3 sec 456 msec (3723456 msec)"},
      {1000, "1 sec (1000 msec)"},
      {0, "(0 msec)"},
      {59999, "59 sec 999 msec (59999 msec)"},
      {3600000, "1 hour (3600000 msec)"},
      {60001, "1 min 1 msec (60001 msec)"},
      {4294967295u, "1193 hour 2 min 47 sec 295 msec (4294967295 msec)"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatElapsed(c.ms), c.want) << c.ms;
}

TEST_F(CopyDriverTest, NamesFromTheReceiverReachTheTerminalEscaped) {
  // A file in the receiver's root has no "\" after "#:", and the prefix must not show up in the
  // displayed name.
  ReceiverFile("#:root.rec", "#:", "root.rec", "r");
  EXPECT_EQ(Run({"#:root.rec", "/out/"}), kExitOk);
  EXPECT_THAT(Lines(), ::testing::Contains("Copy file: root.rec (1 Bytes)"));
  // The name holds a real escape character and a real bell, which a terminal would obey. A hex
  // escape in C++ ends at the first character that is not a hex digit, here "]" and ".", so the
  // literal needs no splitting.
  ReceiverFile("#:\\D\\*", "#:\\D\\", "evil\x1b]0;owned\x07.rec", "e");
  console.Clear();
  // /N keeps the name as listed, so the control characters get as far as the display code, which
  // has to print them as the visible texts \x1B and \x07.
  EXPECT_EQ(Run({"#:\\D\\*", "/out/", "/N"}), kExitOk);
  EXPECT_THAT(Lines(), ::testing::Contains("Copy file: evil\\x1B]0;owned\\x07.rec (1 Bytes)"));
  EXPECT_EQ(console.Output().find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace copier
