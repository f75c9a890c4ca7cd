/*
 * Checks the cleaning up of old day files and the test for days the guide does not list, on a fake
 * file system and a hand-filled state. The name tests come first, since the removal depends on
 * them to spare other files. The removal tests then look at the count returned, the files left
 * over and the exact error text, and the last ones cover the range of the setting and the kept
 * pages.
 */
#include "grabber/run/day_files.h"

#include <gtest/gtest.h>

#include <sstream>
#include <system_error>

#include "platform/fakes/clock.h"
#include "platform/fakes/file_system.h"

namespace grabber {
namespace {

using platform::Date;

TEST(DayFiles, OnlyTheDayFilesOwnNamesAreDayFiles) {
  // The refused names each break one rule: something after .xml, a small k, seven digits, month
  // 13, a letter among the digits, no date, or a tail in capitals.
  struct Case { const char* name; bool ok; int y, m, d; } cases[] = {
      {"Kavrel_20261201.xml", true, 2026, 12, 1},
      {"Kavrel_20261201.xml.kavrel-new", false, 0, 0, 0},
      {"Kavrel_20261201.xml.kavrel-new-4242", false, 0, 0, 0},
      {"kavrel_20261201.xml", false, 0, 0, 0},
      {"Kavrel_2026121.xml", false, 0, 0, 0},
      {"Kavrel_20261301.xml", false, 0, 0, 0},
      {"Kavrel_2026120a.xml", false, 0, 0, 0},
      {"Kavrel.xml", false, 0, 0, 0},
      {"Kavrel_20261201.XML", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    common::LocalDateTime date;
    EXPECT_EQ(ParseDayFileName(c.name, date), c.ok) << c.name;
    // For refused names the date is not compared, because the 0, 0, 0 in the table are only
    // fillers.
    if (c.ok) {
      EXPECT_EQ(date, Date(c.y, c.m, c.d, 0, 0, 0)) << c.name;
    }
  }
}

TEST(DayFiles, OldDayFilesGoAndEverythingElseStays) {
  platform::FakeFileSystem files;
  for (const char* name : {"Kavrel_20250101.xml", "Kavrel_20261130.xml", "Kavrel_20261201.xml",
                           "Kavrel_20261215.xml", "Kavrel_20261216.xml", "mijn_notities.txt", "Kavrel_oud.xml",
                           "Kavrel_20250101.xml.bak"}) {
    files.files[std::string("/days/") + name] = "x";
  }
  // Old enough to go, but outside the folder of the prefix, so it has to survive.
  files.files["/elsewhere/Kavrel_20250101.xml"] = "x";
  // Range from 15-12-2026, 14 days kept before it: 1-12-2026 is the oldest kept.
  std::ostringstream errors;
  // The two that go are 20250101 and 20261130; 20261201 lies exactly on the limit and stays.
  EXPECT_EQ(RemoveOldDayFiles(files, "/days/", Date(2026, 12, 15, 0, 0, 0), 14, errors), 2);
  std::vector<std::string> left;
  for (const auto& [path, content] : files.files) left.push_back(path);
  // The comparison includes the order, so it counts on the fake handing out its files sorted by
  // path.
  EXPECT_EQ(left, (std::vector<std::string>{"/days/Kavrel_20250101.xml.bak", "/days/Kavrel_20261201.xml",
                                            "/days/Kavrel_20261215.xml", "/days/Kavrel_20261216.xml",
                                            "/days/Kavrel_oud.xml", "/days/mijn_notities.txt",
                                            "/elsewhere/Kavrel_20250101.xml"}));
  // A folder that cannot be listed: nothing happens.
  EXPECT_EQ(RemoveOldDayFiles(files, "/missing/", Date(2026, 12, 15, 0, 0, 0), 0, errors), 0);
  EXPECT_EQ(errors.str(), "") << "a missing folder holds no old day files";
}

// A day file that stays although it is old, or a folder that is there but cannot be read, is
// said on the error stream with the system's cause; the other old files still go.
TEST(DayFiles, AnOldDayFileThatStaysIsSaidWithItsCause) {
  platform::FakeFileSystem files;
  for (const char* name : {"Kavrel_20250101.xml", "Kavrel_20250102.xml", "Kavrel_20250103.xml"}) {
    files.files[std::string("/days/") + name] = "x";
  }
  // Two different failures are set up, a read-only file and an error text given for one path, so
  // that both causes can be recognised in the output.
  files.readOnly.insert("/days/Kavrel_20250101.xml");
  files.failWith["/days/Kavrel_20250102.xml"] = "Device or resource busy";
  std::ostringstream errors;
  // Only 20250103 counts as removed. It comes after both failures in the expected messages' order,
  // which shows that a failure does not end the loop.
  EXPECT_EQ(RemoveOldDayFiles(files, "/days/", Date(2026, 12, 15, 0, 0, 0), 14, errors), 1);
  EXPECT_EQ(errors.str(),
            "kavreltoxml: an old day file stays: cannot remove /days/Kavrel_20250101.xml: " +
                std::make_error_code(std::errc::permission_denied).message() +
                "\nkavreltoxml: an old day file stays: cannot remove /days/Kavrel_20250102.xml: Device or resource busy\n");
  EXPECT_EQ(files.files.count("/days/Kavrel_20250103.xml"), 0u);

  // Now the listing itself fails, and with another cause than a missing folder, so it must be
  // reported rather than passed over.
  files.denied.insert("/days");
  // Empties the stream, so that the next comparison sees only the message about the folder.
  errors.str("");
  EXPECT_EQ(RemoveOldDayFiles(files, "/days/", Date(2026, 12, 15, 0, 0, 0), 14, errors), 0);
  EXPECT_EQ(errors.str(), "kavreltoxml: an old day file stays: cannot list /days/: " +
                              std::make_error_code(std::errc::permission_denied).message() + "\n");
}

TEST(DayFiles, KeepDayFilesDaysHasADefaultAndARange) {
  EXPECT_EQ(ReadKeepDayFilesDays(ProfileFile::FromText("[SETUP]\n")), 14);
  // 0 is a valid setting and not the same as a missing key: nothing before the range start is
  // kept.
  EXPECT_EQ(ReadKeepDayFilesDays(ProfileFile::FromText("[SETUP]\nKeepDayFilesDays=0\n")), 0);
  EXPECT_THROW(ReadKeepDayFilesDays(ProfileFile::FromText("[SETUP]\nKeepDayFilesDays=-1\n")), std::runtime_error);
}

TEST(DayFiles, ADayNoKeptPageListsIsOutsideTheGuide) {
  KavrelState state;
  state.AantalStations = 2;
  // Both channels get the same page, which lists the 16th and the 17th; the 18th is therefore the
  // first day outside it.
  const std::string page = "<html>\n<h4>woensdag 16 december 2026</h4>\n<h4>donderdag 17 december 2026</h4>\n</html>\n";
  for (int k = 1; k <= 2; ++k) {
    state.StationLijst[k].EerstePagina = page;
    state.StationLijst[k].EerstePaginaGeladen = true;
  }
  EXPECT_FALSE(DayOutsideTheGuide(state, Date(2026, 12, 17, 0, 0, 0)));
  EXPECT_TRUE(DayOutsideTheGuide(state, Date(2026, 12, 18, 0, 0, 0)));
  // A channel without a kept page, or a kept notice without days: the day is grabbed.
  state.StationLijst[2].EerstePaginaGeladen = false;
  // Channel 1 still has a page without the 18th, but a single channel without a page is enough to
  // turn the answer to false.
  EXPECT_FALSE(DayOutsideTheGuide(state, Date(2026, 12, 18, 0, 0, 0)));
  state.StationLijst[2].EerstePaginaGeladen = true;
  state.StationLijst[2].EerstePagina = "<p>Even geduld</p>";
  EXPECT_FALSE(DayOutsideTheGuide(state, Date(2026, 12, 18, 0, 0, 0)));
  state.AantalStations = 0;
  // With no channels there is no page that could show the day to be missing.
  EXPECT_FALSE(DayOutsideTheGuide(state, Date(2026, 12, 18, 0, 0, 0)));
}

}  // namespace
}  // namespace grabber
