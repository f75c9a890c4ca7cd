/*
 * Checks how settings bytes become Windows-1252 text, which files are refused and with what
 * message, and how the settings file's name shapes the default prefix for day files. The text
 * tests run tables of byte strings through SettingsFileText, while the file tests put the same
 * kinds of text in a fake file system and go through ReadSettingsFile. The last test calls
 * DefaultDayFilePrefix directly and then through LeesIni.
 */
#include "grabber/run/settings_text.h"

#include <gtest/gtest.h>

#include "grabber/run/settings.h"
#include "platform/fakes/file_system.h"

namespace grabber {
namespace {

// The row that is partly UTF-8-like shows that the choice is made for the whole file: its first
// two bytes would form one letter, but the lone 0xE9 at the end is not valid UTF-8, so all bytes
// stay. In the comment row two characters of two and four bytes each become a single question
// mark, and the next line is converted as usual.
TEST(SettingsFileText, Utf8IsConvertedAndEverythingElseIsWindows1252) {
  const struct {
    const char* what;
    std::string bytes, text;
  } cases[] = {
      {"ASCII", "[CHANNEL_ID]\r\nEen=1\r\n", "[CHANNEL_ID]\r\nEen=1\r\n"},
      {"UTF-8 letters", "\xC3\x89\xC3\xA9n=1\r\nCaf\xC3\xA9=2", "\xC9\xE9n=1\r\nCaf\xE9=2"},
      {"UTF-8 euro sign and curly quotes", "\xE2\x82\xAC \xE2\x80\x98t\xE2\x80\x99", "\x80 \x91t\x92"},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF[SETUP]\r\nA=\xC3\xA9", "[SETUP]\r\nA=\xE9"},
      {"a byte-order mark before ASCII", "\xEF\xBB\xBF[SETUP]", "[SETUP]"},
      {"Windows-1252 letters", "\xC9\xE9n=1\r\nCaf\xE9=2", "\xC9\xE9n=1\r\nCaf\xE9=2"},
      {"Windows-1252 that is partly UTF-8-like", "\xC3\xA9 and \xE9", "\xC3\xA9 and \xE9"},
      {"a letter Windows-1252 lacks in a comment", "; \xC5\x91 \xF0\x9F\x93\xBA\r\nA=\xC3\xA9", "; ? ?\r\nA=\xE9"},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingsFileText(c.bytes), c.text) << c.what;
}

TEST(SettingsFileText, Utf16AndLettersWithoutAWindows1252ByteAreSettingsErrors) {
  const struct {
    const char* what;
    // The rows with NUL bytes give their length, because a string made from the bare literal would
    // end at the first NUL. The literal with the byte-order mark is split in two because C, a and
    // f are hex digits and would be read as part of the \xBF escape.
    std::string bytes, message;
  } cases[] = {
      {"UTF-16 little-endian", std::string("\xFF\xFE[\0S\0", 6), "the file is UTF-16; save it as UTF-8 or Windows-1252"},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0[\0S", 6), "the file is UTF-16; save it as UTF-8 or Windows-1252"},
      {"UTF-16 without a byte-order mark", std::string("[\0S\0", 4),
       "the file holds NUL bytes (UTF-16 without a byte-order mark?); save it as UTF-8 or Windows-1252"},
      {"a byte-order mark before bytes that are not UTF-8", "\xEF\xBB\xBF" "Caf\xE9",
       "the file starts with a UTF-8 byte-order mark but is not valid UTF-8"},
      {"a channel name with a letter Windows-1252 lacks", "[CHANNEL_ID]\r\nDuna \xC5\x90=1\r\n",
       "line 2 holds U+0150, a character that Windows-1252 lacks; the program's texts are Windows-1252"},
  };
  for (const auto& c : cases) {
    try {
      SettingsFileText(c.bytes);
      // Reached only when nothing was thrown; without it a bad file that is accepted would pass
      // the test.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const SettingsError& e) {
      EXPECT_EQ(e.what(), c.message) << c.what;
    }
  }
}

TEST(ReadSettingsFile, AFileMustListChannelsAndNoFileMeansEveryDefault) {
  platform::FakeFileSystem files;
  files.folders.insert("/k");
  // The folder exists but the file does not yet, so this is the case that gives an empty profile
  // instead of an error.
  EXPECT_TRUE(ReadSettingsFile(files, "/k/kavreltoxml.INI").SectionValues("CHANNEL_ID").empty());
  // No channel section, a section holding just a comment, and an empty file all end in the same
  // error.
  const char* const without[] = {"[SETUP]\r\nFastMode=0\r\n", "[SETUP]\r\n[CHANNEL_ID]\r\n; none yet\r\n", ""};
  for (const char* text : without) {
    files.files["/k/kavreltoxml.INI"] = text;
    try {
      ReadSettingsFile(files, "/k/kavreltoxml.INI");
      ADD_FAILURE() << text << ": no error";
    } catch (const SettingsError& e) {
      // The std::string makes this a comparison of contents, not of pointers.
      EXPECT_EQ(std::string(e.what()),
                "section [CHANNEL_ID] is missing or lists no channel; add a line name=station for each channel");
    }
  }
  // A UTF-8 file with a byte-order mark keeps its SETUP section and its letters.
  files.files["/k/kavreltoxml.INI"] = "\xEF\xBB\xBF[SETUP]\r\nFastMode=0\r\n[CHANNEL_ID]\r\n\xC3\x89\xC3\xA9n=1\r\n";
  const ProfileFile ini = ReadSettingsFile(files, "/k/kavreltoxml.INI");
  EXPECT_EQ(ini.ReadString("SETUP", "FastMode", ""), "0");
  // The key is expected in Windows-1252 bytes, so the conversion has to come before the profile is
  // parsed.
  EXPECT_EQ(ini.SectionValues("CHANNEL_ID"), (std::vector<std::pair<std::string, std::string>>{{"\xC9\xE9n", "1"}}));
}

// The default is the settings file's full path with a hyphen added, so VS1 and VS2 in one folder
// do not share day files; with no settings path it is the program folder alone.
TEST(DefaultDayFilePrefix, TheSettingsFileNameKeepsEachSettingsFilesDaysApart) {
  EXPECT_EQ(DefaultDayFilePrefix("/home/jan/.mythtv/", "/home/jan/.mythtv/VS1.xmltv"), "/home/jan/.mythtv/VS1.xmltv-");
  EXPECT_EQ(DefaultDayFilePrefix("/home/jan/.mythtv/", "/home/jan/.mythtv/VS2.xmltv"), "/home/jan/.mythtv/VS2.xmltv-");
  EXPECT_EQ(DefaultDayFilePrefix("/opt/kavrel/", ""), "/opt/kavrel/");
  KavrelState state;
  state.ProgramDir = "/home/jan/.mythtv/";
  state.StartDir = "/home/jan";
  LeesIni(state, ProfileFile::FromText("[CHANNEL_ID]\r\nEen=1\r\n"), "/home/jan/.mythtv/VS1.xmltv");
  EXPECT_EQ(state.Instellingen.SingleDayFilePath, "/home/jan/.mythtv/VS1.xmltv-");
  // The same state is read again: a path given in SETUP replaces the default that the first
  // reading left there.
  LeesIni(state, ProfileFile::FromText("[SETUP]\r\nSingleDayFilePath=/var/days/\r\n"), "/home/jan/.mythtv/VS1.xmltv");
  EXPECT_EQ(state.Instellingen.SingleDayFilePath, "/var/days/");
}

}  // namespace
}  // namespace grabber
