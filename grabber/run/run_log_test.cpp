/*
 * Checks the text, the line format, the errors and the renaming of the run log. Tests of plain
 * appending use the system's files in a scratch folder; failures that are hard to bring about on a
 * disk, and logs at the size bound, use a fake file system. A fake clock fixes the stamps, so
 * whole lines and exact sizes can be compared.
 */
#include "grabber/run/run_log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <system_error>

#include "platform/fakes/clock.h"
#include "platform/fakes/file_system.h"
#include "platform/testing/scratch_dir.h"

namespace grabber {
namespace {

using platform::Date;

// One second past midnight gives "0:00": the seconds decide whether a time is shown but are not
// printed.
TEST(LogDateTimeText, DayMonthWithoutZerosAndTimeLeftOutAtMidnight) {
  struct Case { common::LocalDateTime t; const char* want; } cases[] = {
      {Date(2026, 12, 14, 16, 8, 30), "14-12-2026 16:08"},
      {Date(2008, 3, 5, 9, 0, 0), "5-3-2008 9:00"},
      {Date(2008, 3, 5, 0, 0, 0), "5-3-2008"},
      {Date(2008, 3, 5, 0, 0, 1), "5-3-2008 0:00"},
      {Date(2008, 3, 5, 0, 1, 0), "5-3-2008 0:01"},
      {Date(2008, 10, 31, 23, 59, 59), "31-10-2008 23:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(LogDateTimeText(c.t), c.want) << c.want;
}

TEST(RunLog, CreatesThenAppendsCrLfLines) {
  platform::ScratchDir dir;
  const auto files = platform::MakeSystemFileSystem();
  platform::FakeClock clock(2026, 12, 14, 16, 8);
  {
    RunLog log(*files, dir.File("kavreltoxml.log"), clock);
    log.SchrijfFOutLog("Kavrel_to_xml is gestart, build 76");
    // No time is given here, and the expected line carries the date alone.
    clock.Set(Date(2026, 12, 15));
    // A single byte above 0x7F must reach the file unchanged, without conversion to UTF-8.
    log.SchrijfFOutLog("caf\xE9");
  }
  RunLog again(*files, dir.File("kavreltoxml.log"), clock);
  // An empty message still leaves a line of date, blank and CR LF, and a second RunLog on the same
  // path adds to what the first one wrote.
  again.SchrijfFOutLog("");
  EXPECT_EQ(dir.Read("kavreltoxml.log"),
            "14-12-2026 16:08 Kavrel_to_xml is gestart, build 76\r\n15-12-2026 caf\xE9\r\n15-12-2026 \r\n");
}

TEST(RunLog, AFileThatCannotBeWrittenRaisesToTheCaller) {
  platform::ScratchDir dir;
  const auto files = platform::MakeSystemFileSystem();
  platform::FakeClock clock(2026, 12, 14);
  RunLog log(*files, dir.File("missing-folder/kavreltoxml.log"), clock);
  EXPECT_THROW(log.SchrijfFOutLog("x"), LogWriteError);
}

// The error names the file and the system's cause, on the disk and where only the fake can fail.
TEST(RunLog, TheErrorNamesTheFileAndTheSystemsCause) {
  platform::ScratchDir dir;
  const auto disk = platform::MakeSystemFileSystem();
  platform::FakeFileSystem fake;
  fake.folders.insert("/k");
  fake.broken.insert("/k/full.log");
  fake.folders.insert("/k/folder.log");
  platform::FakeClock clock(2026, 12, 14);
  // Taken from the standard library, since the wording of a system error differs between
  // platforms.
  const std::string missing = std::make_error_code(std::errc::no_such_file_or_directory).message();
  const struct {
    platform::FileSystem& files;
    std::string path;
    std::string want;
  } cases[] = {
      {*disk, dir.File("missing-folder/kavreltoxml.log"),
       "cannot open the log file " + dir.File("missing-folder/kavreltoxml.log") + ": " + missing},
      {fake, "/k/full.log", "cannot write to the log file /k/full.log: " + std::make_error_code(std::errc::io_error).message()},
      {fake, "/k/folder.log", "cannot open the log file /k/folder.log: " + std::make_error_code(std::errc::is_a_directory).message()},
  };
  for (const auto& c : cases) {
    RunLog log(c.files, c.path, clock);
    try {
      log.SchrijfFOutLog("x");
      // Without this, a case that throws nothing would pass unnoticed.
      ADD_FAILURE() << c.path << " was written";
    } catch (const LogWriteError& e) {
      EXPECT_EQ(std::string(e.what()), c.want);
    }
  }
}

// A full log that cannot be renamed grows on; the error stream says why, once.
TEST(RunLog, ALogThatCannotStartAnewSaysWhy) {
  platform::FakeFileSystem files;
  // One byte past the bound, so both lines below attempt the rename.
  files.files["/k/kavreltoxml.log"] = std::string(kRotateLogBytes + 1, 'a');
  files.failWith["/k/kavreltoxml.log.1"] = "Read-only file system";
  platform::FakeClock clock(2026, 12, 14, 16, 8);
  std::ostringstream errors;
  RunLog log(files, "/k/kavreltoxml.log", clock, &errors);
  log.SchrijfFOutLog("een");
  log.SchrijfFOutLog("een");
  // Each line is 22 bytes: 17 for "14-12-2026 16:08 ", 3 for "een" and 2 for CR LF.
  EXPECT_EQ(files.files["/k/kavreltoxml.log"].size(), kRotateLogBytes + 1 + 2 * 22);
  EXPECT_EQ(files.files.count("/k/kavreltoxml.log.1"), 0u);
  EXPECT_EQ(errors.str(),
            "kavreltoxml: the run log is not started anew: cannot rename /k/kavreltoxml.log: Read-only file system\n");
}

TEST(RunLog, ALogPastOneMebibyteStartsAnewAndKeepsOneOlderGeneration) {
  platform::FakeFileSystem files;
  files.files["/k/kavreltoxml.log"] = std::string(kRotateLogBytes, 'a');  // at the bound: kept
  files.files["/k/kavreltoxml.log.1"] = "oldest";
  platform::FakeClock clock(2026, 12, 14, 16, 8);
  RunLog log(files, "/k/kavreltoxml.log", clock);
  log.SchrijfFOutLog("een");
  EXPECT_EQ(files.files["/k/kavreltoxml.log.1"], "oldest");
  // The size is tested before the line is added and must exceed the bound, so a log of exactly
  // 1048576 bytes still takes this line.
  EXPECT_EQ(files.files["/k/kavreltoxml.log"].size(), kRotateLogBytes + 22);
  log.SchrijfFOutLog("twee");  // now past the bound
  // The whole grown log has replaced "oldest"; the line that set off the rename opens the new
  // file.
  EXPECT_EQ(files.files["/k/kavreltoxml.log.1"].size(), kRotateLogBytes + 22);
  EXPECT_EQ(files.files["/k/kavreltoxml.log"], "14-12-2026 16:08 twee\r\n");
}

}  // namespace
}  // namespace grabber
