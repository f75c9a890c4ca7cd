/*
 * Runs ListChannels on an in-memory file system and string streams, so that a whole settings file
 * goes in as bytes and the status, the document and the error text are checked together. FilesOf
 * supplies the paths a located program would have; only the settings path comes from the test. One
 * test follows good settings through to the complete document, the other checks that a settings
 * error leaves the output stream empty.
 */
#include "grabber/run/channel_list.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/fakes/file_system.h"

namespace grabber {
namespace {

ProgramFiles FilesOf(const std::string& ini) {
  ProgramFiles files;
  files.iniPath = ini;
  files.programDir = "/home/ann/.config/kavreltoxml/";
  files.startDir = "/home/ann";
  return files;
}

// One <channel> element per configured channel, in the settings' order, ids as the guide
// carries them (with UseXMLTVIds the guide's domain), names in UTF-8 and escaped.
TEST(ListChannels, OneChannelElementPerConfiguredChannelInUtf8) {
  platform::FakeFileSystem disk;
  const std::string ini = "/home/ann/.config/kavreltoxml/kavreltoxml.INI";
  disk.files[ini] =
      "[SETUP]\r\nBaseURL=http://www.gids.example/\r\nUseXMLTVIds=1\r\n"
      "[CHANNEL_ID]\r\nNederland 1=1\r\nCaf\xE9 & Co=cafe\r\nRTL 4=rtl4 // comment\r\n";
  std::ostringstream out, errors;
  EXPECT_EQ(ListChannels(disk, FilesOf(ini), out, errors), kExitInstalled);
  EXPECT_EQ(errors.str(), "");
  EXPECT_EQ(out.str(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<tv generator-info-name=\"Quillmoor KAVREL grabber\">\r\n"
            "<channel id=\"1.gids.example\">\r\n"
            "  <display-name>Nederland 1</display-name>\r\n"
            "</channel>\r\n"
            "<channel id=\"cafe.gids.example\">\r\n"
            "  <display-name>Caf\xC3\xA9 &amp; Co</display-name>\r\n"
            "</channel>\r\n"
            "<channel id=\"rtl4.gids.example\">\r\n"
            "  <display-name>RTL 4</display-name>\r\n"
            "</channel>\r\n"
            "</tv>\r\n");
  // Nothing is written: no log, no lock, no day file.
  EXPECT_EQ(disk.files.size(), 1u);
}

TEST(ListChannels, UnusableSettingsAreNamedWithStatusTwo) {
  platform::FakeFileSystem disk;
  const std::string ini = "/home/ann/.config/kavreltoxml/kavreltoxml.INI";
  disk.files[ini] = "[SETUP]\r\nProxy=10.0.0.1\r\n[CHANNEL_ID]\r\nNederland 1=1\r\n";
  std::ostringstream out, errors;
  EXPECT_EQ(ListChannels(disk, FilesOf(ini), out, errors), kExitFailed);
  EXPECT_EQ(out.str(), "");
  // Only the path is looked for, because the user must be told which file to mend; the rest of the
  // wording may change freely.
  EXPECT_NE(errors.str().find(ini), std::string::npos) << errors.str();
}

}  // namespace
}  // namespace grabber
