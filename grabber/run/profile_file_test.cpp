/*
 * Checks the INI reader mostly through FromText with short texts, and Load and SettingsFileProblem
 * through a fake file system. The table tests pass a default that tells a value that was read from
 * one that was missing or refused. The last test builds a large text to check that repeated keys
 * and many sections still give the right result.
 */
#include "grabber/run/profile_file.h"

#include <gtest/gtest.h>

#include "platform/fakes/file_system.h"

namespace grabber {
namespace {

// The last two lookups show that a key is sought in its own section alone, and that an unknown
// section gives nothing, not an error.
TEST(ProfileFile, SectionAndKeyNamesMatchWithoutRegardToCase) {
  const ProfileFile ini = ProfileFile::FromText("[Setup]\r\nFastMode=0\r\n[program_details]\r\nEPISODE=1\r\n");
  EXPECT_EQ(ini.Value("SETUP", "fastmode"), std::optional<std::string>("0"));
  EXPECT_EQ(ini.Value("PROGRAM_DETAILS", "Episode"), std::optional<std::string>("1"));
  EXPECT_EQ(ini.Value("SETUP", "Episode"), std::nullopt);
  EXPECT_EQ(ini.Value("NOSUCH", "FastMode"), std::nullopt);
}

TEST(ProfileFile, ValuesLoseBlanksAndOnePairOfQuotes) {
  // Quotes go only as an equal pair, and once: the doubled quotes around twice lose the outer
  // pair, and "open keeps its single one. The blanks in " padded " stay because trimming happens
  // before the quotes are removed.
  struct Case { const char* line; const char* value; } cases[] = {
      {"K=  abc  ", "abc"},
      {"K = a b ", "a b"},
      {"K=\"quoted\"", "quoted"},
      {"K=\"\"twice\"\"", "\"twice\""},
      {"K='single'", "single"},
      {"K=\"open", "\"open"},
      {"K=  \" padded \"  ", " padded "},
      {"K=", ""},
      {"K", ""},
      {"K=a=b", "a=b"},
  };
  for (const auto& c : cases) {
    const ProfileFile ini = ProfileFile::FromText(std::string("[S]\n") + c.line + "\n");
    // The default differs from every wanted value, so the empty results for "K=" and "K" prove
    // that the key was found.
    EXPECT_EQ(ini.ReadString("S", "K", "default"), c.value) << c.line;
  }
}

TEST(ProfileFile, ValueIsCutAt2047Characters) {
  const std::string longValue(3000, 'x');
  const ProfileFile ini = ProfileFile::FromText("[S]\nK=" + longValue + "\n");
  EXPECT_EQ(ini.ReadString("S", "K", ""), std::string(2047, 'x'));
}

TEST(ProfileFile, FirstOccurrenceOfAKeyCountsAndCommentsAreSkipped) {
  // The section holds 1, 2 and 4 for K in that order, since [s] continues [S] and the line with
  // ";" is dropped; the first, 1, is returned.
  const ProfileFile ini = ProfileFile::FromText("; a comment\n[S]\n;K=3\nK=1\nk=2\n[s]\nK=4\n");
  EXPECT_EQ(ini.ReadInteger("S", "K", 0), 1);
}

TEST(ProfileFile, LoadReadsTheFileThroughTheFileSystem) {
  platform::FakeFileSystem files;
  files.files["/kavrel/kavreltoxml.INI"] = "[SETUP]\r\nRetriesOnEmptyPage=7\r\n";
  EXPECT_EQ(ProfileFile::Load(files, "/kavrel/kavreltoxml.INI").ReadInteger("SETUP", "RetriesOnEmptyPage", 1), 7);
  // The file still passes the settings file check, but the read fails, so Load gives an empty
  // profile and the default 1 replaces the 7.
  files.broken.insert("/kavrel/kavreltoxml.INI");  // there, but it cannot be read
  EXPECT_EQ(ProfileFile::Load(files, "/kavrel/kavreltoxml.INI").ReadInteger("SETUP", "RetriesOnEmptyPage", 1), 1);
}

TEST(ProfileFile, MissingFileSectionOrKeyGivesTheDefault) {
  // Uses the real file system: a path that does not exist is no problem for SettingsFileProblem,
  // so Load must not throw.
  const ProfileFile empty = ProfileFile::Load(*platform::MakeSystemFileSystem(), "/nonexistent/folder/kavreltoxml.INI");
  EXPECT_EQ(empty.ReadString("SETUP", "Proxy", "0.0.0.0:0"), "0.0.0.0:0");
  EXPECT_EQ(empty.ReadInteger("SETUP", "RetriesOnEmptyPage", 1), 1);
  EXPECT_TRUE(empty.ReadBool("SETUP", "FastMode", true));
}

TEST(ProfileFile, IntegersAreDecimalOrHexWithDollarOr0x) {
  // 99 marks a refused value. Decimal numbers must fit an int, so 2147483648 is refused, while
  // hexadecimal may fill 32 bits: $FFFFFFFF is -1 and $100000000 is one digit too long.
  struct Case { const char* value; int want; } cases[] = {
      {"12", 12},     {"-3", -3},    {"+4", 4},         {"$1F", 31},     {"0x1f", 31},
      {"0X10", 16},   {"-$10", -16}, {"$FFFFFFFF", -1}, {" 7 ", 7},      {"abc", 99},
      {"12a", 99},    {"", 99},      {"1.5", 99},       {"$", 99},       {"0x", 99},
      {"true", 99},   {"2147483647", 2147483647},       {"2147483648", 99},
      {"-2147483648", -2147483647 - 1},                 {"$100000000", 99},
  };
  for (const auto& c : cases) {
    const ProfileFile ini = ProfileFile::FromText(std::string("[S]\nK=") + c.value + "\n");
    EXPECT_EQ(ini.ReadInteger("S", "K", 99), c.want) << "'" << c.value << "'";
  }
}

TEST(ProfileFile, BooleansAreIntegersOnly) {
  // Words are not numbers, so they yield the default: "false" with default true stays true.
  struct Case { const char* value; bool def; bool want; } cases[] = {
      {"0", true, false}, {"1", false, true},  {"-1", false, true}, {"$0", true, false},
      {"true", false, false}, {"true", true, true}, {"false", true, true}, {"yes", false, false},
  };
  for (const auto& c : cases) {
    const ProfileFile ini = ProfileFile::FromText(std::string("[S]\nK=") + c.value + "\n");
    EXPECT_EQ(ini.ReadBool("S", "K", c.def), c.want) << c.value << " default " << c.def;
  }
}

TEST(ProfileFile, SectionValuesKeepFileOrderAndFirstValues) {
  // Text after "//" is part of the value, since only a leading ";" makes a comment. The second
  // "Nederland 1" is listed with the first one's value, not 9.
  const ProfileFile ini = ProfileFile::FromText(
      "[CHANNEL_ID]\r\nNederland 1=1 // first\r\nRTL 4 = 4\r\nNederland 1=9\r\nbare\r\n[OTHER]\r\nX=1\r\n");
  const auto values = ini.SectionValues("channel_id");
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0], (std::pair<std::string, std::string>("Nederland 1", "1 // first")));
  EXPECT_EQ(values[1], (std::pair<std::string, std::string>("RTL 4", "4")));
  EXPECT_EQ(values[2], (std::pair<std::string, std::string>("Nederland 1", "1 // first")));
  EXPECT_EQ(values[3], (std::pair<std::string, std::string>("bare", "")));
}

TEST(ProfileFile, TextBytesStayWindows1252) {
  // 0xC9 and 0xE9 are the capital and small é of Windows-1252, so the section is found only if
  // case folding covers letters beyond ASCII.
  const ProfileFile ini = ProfileFile::FromText("[S]\nK=caf\xE9\n[\xC9T\xC9]\nX=1\n");
  EXPECT_EQ(ini.ReadString("S", "K", ""), "caf\xE9");
  EXPECT_EQ(ini.ReadInteger("\xE9t\xE9", "x", 0), 1);
}

TEST(ProfileFile, OnlyARegularFileOfAtMostOneMebibyteIsASettingsFile) {
  platform::FakeFileSystem files;
  files.files["/cfg/ok.INI"] = "[SETUP]\r\n";
  // One byte over the limit. The content is nothing but a comment line, so the size alone causes
  // the refusal.
  files.files["/cfg/huge.INI"] = std::string(kMaxSettingsBytes + 1, ';');
  files.specials["/dev/zero"] = "";
  files.folders.insert("/cfg/dir.INI");
  struct Case { const char* path; const char* problem; } cases[] = {
      {"/cfg/ok.INI", ""},
      {"/cfg/missing.INI", ""},
      {"/cfg/huge.INI", "the settings file is larger than 1 MiB; no settings file needs that much"},
      {"/dev/zero", "the settings file is not a regular file"},
      {"/cfg/dir.INI", "the settings file is not a regular file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SettingsFileProblem(files, c.path), c.problem) << c.path;
    if (*c.problem != '\0') {
      EXPECT_THROW(ProfileFile::Load(files, c.path), std::runtime_error) << c.path;
    }
  }
}

TEST(ProfileFile, ManyChannelLinesAndSectionsAreReadInOnePass) {
  // 20,000 lines of each kind (the time goal of 100,000 lines is checked end to end; this checks
  // the result).
  std::string text = "[CHANNEL_ID]\r\n";
  // Keys K0 to K9999 each come twice, the second time with a value 10000 higher. Entry 10001 is
  // therefore the second K1, whose own value is 10001 but which must be listed with 1.
  for (int i = 0; i < 20000; ++i) text += "K" + std::to_string(i % 10000) + "=" + std::to_string(i) + "\r\n";
  for (int i = 0; i < 20000; ++i) text += "[S" + std::to_string(i) + "]\r\n";
  const ProfileFile ini = ProfileFile::FromText(text);
  const auto values = ini.SectionValues("CHANNEL_ID");
  ASSERT_EQ(values.size(), 20000u);
  EXPECT_EQ(values[10001], (std::pair<std::string, std::string>("K1", "1")));  // the first K1 counts
  // The section exists but has no entries, so the lookup finds it and still gives nothing.
  EXPECT_EQ(ini.Value("s19999", "x"), std::nullopt);
}

}  // namespace
}  // namespace grabber
