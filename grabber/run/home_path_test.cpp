/*
 * Checks the expansion, first path by path in a table and then through the settings; as only text
 * is compared, none of the folders need exist.
 */
#include "grabber/run/home_path.h"

#include <gtest/gtest.h>

namespace grabber {
namespace {

TEST(ExpandHome, OnlyALeadingTildeAloneOrBeforeASlash) {
  struct Case { const char* path; const char* home; const char* want; } cases[] = {
      {"~/guide/Kavrel.xml", "/home/ann", "/home/ann/guide/Kavrel.xml"},
      {"~", "/home/ann", "/home/ann"},
      {"~/", "/home/ann/", "/home/ann/"},
      {"~bob/x.xml", "/home/ann", "~bob/x.xml"},
      {"/srv/~/x.xml", "/home/ann", "/srv/~/x.xml"},
      {"days/~x", "/home/ann", "days/~x"},
      {"~/x.xml", "", "~/x.xml"},  // no home known (Windows): as written
      {"", "/home/ann", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandHome(c.path, c.home), c.want) << c.path;
}

TEST(ExpandHome, TheSettingsPathsAreExpanded) {
  Instellingen s;
  s.SingleDayFilePath = "~/days/";
  s.TotalEpgFileName = "~/guide/Kavrel.xml";
  // A value without a leading "~" must come through the settings call unchanged.
  s.KijkwijzerPath = "[URL]";
  ExpandHomeInSettings(s, "/root");
  EXPECT_EQ(s.SingleDayFilePath, "/root/days/");
  EXPECT_EQ(s.TotalEpgFileName, "/root/guide/Kavrel.xml");
  EXPECT_EQ(s.KijkwijzerPath, "[URL]");
}

}  // namespace
}  // namespace grabber
