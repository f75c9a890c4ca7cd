/*
 * Runs WriteToTarget with one fake file system that holds a regular file, a link, a special file,
 * a folder and a read-only file, then checks the returned status and what each name holds
 * afterwards. The cases share that file system and run in order, so the contents are checked once,
 * after the last write.
 */
#include "grabber/run/output_target.h"

#include <gtest/gtest.h>

#include "platform/fakes/file_system.h"

namespace grabber {
namespace {

TEST(WriteToTarget, EachKindOfTargetGetsTheGuideItsOwnWay) {
  platform::FakeFileSystem files;
  files.files["/home/ann/guide.xml"] = "old";
  files.files["/srv/tv/real.xml"] = "old target";
  files.links["/home/ann/link.xml"] = "/srv/tv/real.xml";
  files.specials["/home/ann/fifo"] = "";
  files.folders.insert("/home/ann/dir");
  files.files["/home/ann/locked.xml"] = "kept";
  files.readOnly.insert("/home/ann/locked.xml");

  // An empty errorPart is found in every text, so for the successful cases only ok decides.
  struct Case {
    const char* target;
    bool keepUndeletable;
    bool ok;
    const char* errorPart;
  } cases[] = {
      {"/home/ann/guide.xml", true, true, ""},
      {"/home/ann/new.xml", true, true, ""},
      {"/home/ann/link.xml", true, true, ""},
      {"/home/ann/fifo", true, true, ""},
      {"/home/ann/dir", false, false, "it is a folder"},
      {"/home/ann/locked.xml", true, false, "may not be written"},
      {"/nowhere/guide.xml", false, false, "cannot create /nowhere/guide.xml.new"},
  };
  for (const auto& c : cases) {
    const platform::Status written = WriteToTarget(files, "guide", c.target, ".new", c.keepUndeletable);
    const std::string error = written.ToString();
    EXPECT_EQ(written.ok(), c.ok) << c.target;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.target << ": " << error;
  }
  EXPECT_EQ(files.files["/home/ann/guide.xml"], "guide");
  EXPECT_EQ(files.files["/home/ann/new.xml"], "guide");
  // The link stays a link; the file it names has the guide.
  EXPECT_EQ(files.links["/home/ann/link.xml"], "/srv/tv/real.xml");
  // Asked with count, because operator[] on a map would insert the missing name and hide whether a
  // file had been put in the link's place.
  EXPECT_EQ(files.files.count("/home/ann/link.xml"), 0u);
  EXPECT_EQ(files.files["/srv/tv/real.xml"], "guide");
  // Written into, never replaced by a file.
  EXPECT_EQ(files.specials["/home/ann/fifo"], "guide");
  EXPECT_EQ(files.files.count("/home/ann/fifo"), 0u);
  EXPECT_EQ(files.files["/home/ann/locked.xml"], "kept");
}

}  // namespace
}  // namespace grabber
