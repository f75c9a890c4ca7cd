#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/fakes/file_system.h"
#include "platform/fakes/scratch_dir.h"
#include "platform/native_path.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The same contract on the real disk and in the fake: each case gets a fresh, empty folder.
class FileSystemContract : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      files_ = MakeSystemFileSystem();
      scratch_ = std::make_unique<ScratchDir>("platform_fs_test");
      root_ = NarrowPath(scratch_->Path());
    } else {
      auto fake = std::make_unique<FakeFileSystem>();
      fake->folders.insert("/scratch");
      files_ = std::move(fake);
      root_ = "/scratch";
    }
  }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  std::string Read(const std::string& name) {
    std::string content, error;
    return files_->ReadFile(Path(name), content, error) ? content : "<unreadable: " + error + ">";
  }

  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<ScratchDir> scratch_;  // the real disk's folder
  std::string root_;
};

TEST_P(FileSystemContract, WriteByRenameReplacesWholeAndLeavesNoNeighbour) {
  std::string error;
  ASSERT_TRUE(files_->WriteByRename(Path("a.xml"), Path("a.xml.new"), std::string("x\r\n\0\xff", 5), error)) << error;
  EXPECT_EQ(Read("a.xml"), std::string("x\r\n\0\xff", 5));
  ASSERT_TRUE(files_->WriteByRename(Path("a.xml"), Path("a.xml.new"), "second", error)) << error;
  EXPECT_EQ(Read("a.xml"), "second");
  EXPECT_FALSE(files_->Stat(Path("a.xml.new")).exists);

  EXPECT_FALSE(files_->WriteByRename(Path("no/a.xml"), Path("no/a.xml.new"), "x", error));
  EXPECT_EQ(error.rfind("cannot create " + Path("no/a.xml.new"), 0), 0u) << error;  // a cause may follow
  EXPECT_FALSE(files_->Stat(Path("no/a.xml")).exists);
}

TEST_P(FileSystemContract, ReadingAMissingFileNamesIt) {
  std::string content = "unchanged", error;
  EXPECT_FALSE(files_->ReadFile(Path("missing.INI"), content, error));
  EXPECT_EQ(error.rfind("cannot read " + Path("missing.INI"), 0), 0u) << error;  // a cause may follow
  EXPECT_EQ(content, "unchanged");
}

TEST_P(FileSystemContract, AppendMakesTheFileThenAddsToIt) {
  EXPECT_EQ(files_->AppendToFile(Path("run.log"), "one\r\n"), FileSystem::AppendResult::Appended);
  EXPECT_EQ(files_->AppendToFile(Path("run.log"), "two\r\n"), FileSystem::AppendResult::Appended);
  EXPECT_EQ(Read("run.log"), "one\r\ntwo\r\n");
  EXPECT_EQ(files_->AppendToFile(Path("missing/run.log"), "x"), FileSystem::AppendResult::CannotOpen);
}

TEST_P(FileSystemContract, ListStatAndRemove) {
  std::string error;
  ASSERT_TRUE(files_->WriteByRename(Path("b.xml"), Path("b.tmp"), "b", error));
  ASSERT_TRUE(files_->WriteByRename(Path("a.xml"), Path("a.tmp"), "a", error));
  std::vector<std::string> names;
  ASSERT_TRUE(files_->ListFolder(root_ + "/", names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.xml", "b.xml"}));
  EXPECT_FALSE(files_->ListFolder(Path("missing"), names));

  EXPECT_TRUE(files_->Stat(root_).folder);
  EXPECT_TRUE(files_->Stat(Path("a.xml")).exists);
  EXPECT_FALSE(files_->Stat(Path("a.xml")).folder);
  EXPECT_FALSE(files_->Stat(Path("a.xml")).readOnly);
  EXPECT_TRUE(files_->RemoveFile(Path("a.xml")));
  EXPECT_FALSE(files_->RemoveFile(Path("a.xml")));
  EXPECT_FALSE(files_->Stat(Path("a.xml")).exists);
}

INSTANTIATE_TEST_SUITE_P(RealAndFake, FileSystemContract, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Disk" : "Fake"; });

// Only the real disk has permissions.
TEST(SystemFileSystem, AFileWithoutWritePermissionIsReadOnly) {
  const ScratchDir scratch("platform_fs_test_readonly");
  const fs::path& base = scratch.Path();
  { std::ofstream(base / "ro.xml") << "x"; }
  fs::permissions(base / "ro.xml", fs::perms::owner_read);
  const auto files = MakeSystemFileSystem();
  EXPECT_TRUE(files->Stat(NarrowPath(base / "ro.xml")).readOnly);
  fs::permissions(base / "ro.xml", fs::perms::owner_all);
  EXPECT_FALSE(files->Stat(NarrowPath(base / "ro.xml")).readOnly);
}

// The real disk says why: the system's own words follow the path.
TEST(SystemFileSystem, FailuresCarryTheSystemsCause) {
  const ScratchDir scratch("platform_fs_test_causes");
  const std::string base = NarrowPath(scratch.Path());
  const auto files = MakeSystemFileSystem();
  const std::string missing = std::generic_category().message(ENOENT);
  std::string content, error;
  EXPECT_FALSE(files->ReadFile(base + "/missing.INI", content, error));
  EXPECT_EQ(error, "cannot read " + base + "/missing.INI: " + missing);
  EXPECT_FALSE(files->WriteByRename(base + "/no/a.xml", base + "/no/a.tmp", "x", error));
  EXPECT_EQ(error, "cannot create " + base + "/no/a.tmp: " + missing);
}

}  // namespace
}  // namespace platform
