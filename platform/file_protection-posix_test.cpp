#include "platform/file_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file_system.h"
#include "platform/testing/scratch_dir.h"

namespace platform {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A guide written over an existing file keeps that file's mode, whatever the process's umask.
TEST(FileProtection, AReplacedFileKeepsItsMode) {
  const ScratchDir scratch("platform_protection");
  const std::unique_ptr<FileSystem> files = MakeSystemFileSystem();
  for (const mode_t mode : {0600, 0640, 0644, 0660, 0444}) {
    const std::string path = scratch.File("guide-" + std::to_string(mode) + ".xml");
    scratch.Write("guide-" + std::to_string(mode) + ".xml", "old");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_EQ(files->WriteByRename(path, path + ".new", "new").ToString(), "");
    EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
    EXPECT_EQ(scratch.Read("guide-" + std::to_string(mode) + ".xml"), "new");
  }
}

// Owner and group go on where the process may set them (root may; a user keeps its own).
TEST(FileProtection, AReplacedFileKeepsItsOwnerWhereAllowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  const ScratchDir scratch("platform_protection");
  const std::string path = scratch.File("guide.xml");
  scratch.Write("guide.xml", "old");
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(MakeSystemFileSystem()->WriteByRename(path, path + ".new", "new").ToString(), "");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

TEST(FileProtection, AFileTheProcessMayNotWriteIsSeenSo) {
  const ScratchDir scratch("platform_protection");
  scratch.Write("open.xml", "x");
  EXPECT_FALSE(MayNotWrite(scratch.File("open.xml")));
  EXPECT_TRUE(MayNotWrite(scratch.File("missing/none.xml")));
  scratch.Write("closed.xml", "x");
  ASSERT_EQ(chmod(scratch.File("closed.xml").c_str(), 0444), 0);
  // Root may write anything; the owner's write bit still marks the file read-only.
  EXPECT_EQ(MayNotWrite(scratch.File("closed.xml")), geteuid() != 0);
  EXPECT_TRUE(MakeSystemFileSystem()->Stat(scratch.File("closed.xml")).readOnly);
}

}  // namespace
}  // namespace platform
