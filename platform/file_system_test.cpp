#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/fakes/file_system.h"
#include "platform/native_path.h"
#include "platform/testing/scratch_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// One side of the file system's contract: the files with a fresh, empty folder, and what a
// test must set up that the interface itself never makes (folders, links, read-only files).
class FileSystemSide {
 public:
  virtual ~FileSystemSide() = default;
  virtual FileSystem& Files() = 0;
  virtual std::string Root() const = 0;
  virtual void MakeFolder(const std::string& path) = 0;
  // False where the system makes no symbolic links.
  virtual bool MakeLink(const std::string& link, const std::string& target) = 0;
  virtual void MakeReadOnly(const std::string& path) = 0;
};

class DiskSide : public FileSystemSide {
 public:
  FileSystem& Files() override { return *files_; }
  std::string Root() const override { return NarrowPath(scratch_.Path()); }
  void MakeFolder(const std::string& path) override { fs::create_directory(NativePath(path)); }
  bool MakeLink(const std::string& link, const std::string& target) override {
    std::error_code ec;
    fs::create_symlink(NativePath(target), NativePath(link), ec);
    return !ec;
  }
  void MakeReadOnly(const std::string& path) override {
    fs::permissions(NativePath(path), fs::perms::owner_read);
    readOnly_.push_back(path);
  }
  // Windows removes no read-only file, so the scratch folder could not go.
  ~DiskSide() override {
    std::error_code ec;
    for (const std::string& path : readOnly_) fs::permissions(NativePath(path), fs::perms::owner_all, ec);
  }

 private:
  std::unique_ptr<FileSystem> files_ = MakeSystemFileSystem();
  ScratchDir scratch_{"platform_fs_test"};
  std::vector<std::string> readOnly_;
};

class FakeSide : public FileSystemSide {
 public:
  FakeSide() { files_.folders.insert("/scratch"); }
  FileSystem& Files() override { return files_; }
  std::string Root() const override { return "/scratch"; }
  void MakeFolder(const std::string& path) override { files_.folders.insert(path); }
  bool MakeLink(const std::string& link, const std::string& target) override {
    files_.links[link] = target;
    return true;
  }
  void MakeReadOnly(const std::string& path) override { files_.readOnly.insert(path); }

 private:
  FakeFileSystem files_;
};

struct SideMaker {
  const char* name;
  std::unique_ptr<FileSystemSide> (*make)();
};
void PrintTo(const SideMaker& side, std::ostream* out) { *out << side.name; }

// The same contract on the real disk and in the fake, so the fake cannot drift from the disk:
// each case gets a fresh, empty folder. Failure texts are compared up to the path, because
// the system's cause may follow.
class FileSystemContract : public ::testing::TestWithParam<SideMaker> {
 protected:
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  std::string Read(const std::string& name) {
    std::string content, error;
    return files_.ReadFile(Path(name), content, error) ? content : "<unreadable: " + error + ">";
  }
  void Write(const std::string& name, const std::string& content) {
    std::string error;
    ASSERT_TRUE(files_.WriteByRename(Path(name), Path(name + ".new"), content, error)) << error;
  }
  static bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

  std::unique_ptr<FileSystemSide> side_ = GetParam().make();
  FileSystem& files_ = side_->Files();
  std::string root_ = side_->Root();
};

TEST_P(FileSystemContract, WriteByRenameReplacesWholeAndLeavesNoNeighbour) {
  std::string error;
  ASSERT_TRUE(files_.WriteByRename(Path("a.xml"), Path("a.xml.new"), std::string("x\r\n\0\xff", 5), error)) << error;
  EXPECT_EQ(Read("a.xml"), std::string("x\r\n\0\xff", 5));
  ASSERT_TRUE(files_.WriteByRename(Path("a.xml"), Path("a.xml.new"), "second", error)) << error;
  EXPECT_EQ(Read("a.xml"), "second");
  EXPECT_FALSE(files_.Stat(Path("a.xml.new")).exists);
  // The neighbour's name belongs to the writer: a file that had it is written over and gone,
  // so a caller names neighbours no one else uses.
  Write("b.xml.new", "stale");
  ASSERT_TRUE(files_.WriteByRename(Path("b.xml"), Path("b.xml.new"), "fresh", error)) << error;
  EXPECT_EQ(Read("b.xml"), "fresh");
  EXPECT_FALSE(files_.Stat(Path("b.xml.new")).exists);

  EXPECT_FALSE(files_.WriteByRename(Path("no/a.xml"), Path("no/a.xml.new"), "x", error));
  EXPECT_TRUE(StartsWith(error, "cannot create " + Path("no/a.xml.new"))) << error;
  EXPECT_FALSE(files_.Stat(Path("no/a.xml")).exists);
}

TEST_P(FileSystemContract, WriteByRenameOverAFolderFailsAndLeavesNoNeighbour) {
  side_->MakeFolder(Path("guide.xml"));
  std::string error;
  EXPECT_FALSE(files_.WriteByRename(Path("guide.xml"), Path("guide.new"), "x", error));
  EXPECT_TRUE(StartsWith(error, "cannot rename " + Path("guide.new") + " to " + Path("guide.xml"))) << error;
  EXPECT_FALSE(files_.Stat(Path("guide.new")).exists);
  EXPECT_TRUE(files_.Stat(Path("guide.xml")).folder);

  EXPECT_FALSE(files_.WriteByRename(Path("a.xml"), Path("guide.xml"), "x", error));
  EXPECT_TRUE(StartsWith(error, "cannot create " + Path("guide.xml"))) << error;
  EXPECT_FALSE(files_.Stat(Path("a.xml")).exists);
}

TEST_P(FileSystemContract, ReadingAMissingFileNamesIt) {
  std::string content = "unchanged", error;
  EXPECT_FALSE(files_.ReadFile(Path("missing.INI"), content, error));
  EXPECT_TRUE(StartsWith(error, "cannot read " + Path("missing.INI"))) << error;
  EXPECT_EQ(content, "unchanged");
}

TEST_P(FileSystemContract, AppendMakesTheFileThenAddsToIt) {
  EXPECT_EQ(files_.AppendToFile(Path("run.log"), "one\r\n"), FileSystem::AppendResult::Appended);
  EXPECT_EQ(files_.AppendToFile(Path("run.log"), "two\r\n"), FileSystem::AppendResult::Appended);
  EXPECT_EQ(Read("run.log"), "one\r\ntwo\r\n");
  EXPECT_EQ(files_.AppendToFile(Path("missing/run.log"), "x"), FileSystem::AppendResult::CannotOpen);
  side_->MakeFolder(Path("logs"));
  EXPECT_EQ(files_.AppendToFile(Path("logs"), "x"), FileSystem::AppendResult::CannotOpen);
}

TEST_P(FileSystemContract, ListStatAndRemove) {
  Write("b.xml", "b");
  Write("a.xml", "a");
  side_->MakeFolder(Path("days"));
  std::vector<std::string> names;
  ASSERT_TRUE(files_.ListFolder(root_ + "/", names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.xml", "b.xml", "days"}));
  EXPECT_FALSE(files_.ListFolder(Path("missing"), names));
  names.clear();
  ASSERT_TRUE(files_.ListFolder(Path("days"), names));
  EXPECT_TRUE(names.empty());

  EXPECT_TRUE(files_.Stat(root_).folder);
  EXPECT_TRUE(files_.Stat(Path("days")).exists);
  EXPECT_TRUE(files_.Stat(Path("days")).folder);
  EXPECT_TRUE(files_.Stat(Path("a.xml")).exists);
  EXPECT_FALSE(files_.Stat(Path("a.xml")).folder);
  EXPECT_FALSE(files_.Stat(Path("a.xml")).readOnly);
  EXPECT_FALSE(files_.Stat(Path("a.xml")).special);
  EXPECT_EQ(files_.Stat(Path("a.xml")).size, 1u);
  EXPECT_TRUE(files_.RemoveFile(Path("a.xml")));
  EXPECT_FALSE(files_.RemoveFile(Path("a.xml")));
  EXPECT_FALSE(files_.RemoveFile(Path("days")));  // a folder, even an empty one, is no file
  EXPECT_TRUE(files_.Stat(Path("days")).folder);
  EXPECT_FALSE(files_.Stat(Path("a.xml")).exists);
  EXPECT_EQ(files_.Stat(Path("a.xml")).size, 0u);
}

TEST_P(FileSystemContract, RenameReplacesTheTarget) {
  Write("run.log", "new");
  Write("run.log.1", "old");
  EXPECT_TRUE(files_.RenameFile(Path("run.log"), Path("run.log.1")));
  EXPECT_EQ(Read("run.log.1"), "new");
  EXPECT_FALSE(files_.Stat(Path("run.log")).exists);
  EXPECT_FALSE(files_.RenameFile(Path("run.log"), Path("run.log.1")));
  EXPECT_EQ(Read("run.log.1"), "new");
}

TEST_P(FileSystemContract, AFileMadeReadOnlyIsSeenSo) {
  Write("ro.xml", "x");
  side_->MakeReadOnly(Path("ro.xml"));
  EXPECT_TRUE(files_.Stat(Path("ro.xml")).readOnly);
  EXPECT_TRUE(files_.Stat(Path("ro.xml")).exists);
  EXPECT_EQ(Read("ro.xml"), "x");
  // Renaming is the folder's business: the file moves and keeps its protection.
  EXPECT_TRUE(files_.RenameFile(Path("ro.xml"), Path("ro.xml.1")));
  EXPECT_FALSE(files_.Stat(Path("ro.xml")).exists);
  EXPECT_TRUE(files_.Stat(Path("ro.xml.1")).readOnly);
  EXPECT_EQ(Read("ro.xml.1"), "x");
  if (files_.Stat(Path("ro.xml.1")).exists) side_->MakeReadOnly(Path("ro.xml.1"));  // cleared at the end
}

// A replaced file keeps its protection: the new content of a read-only file is read-only too.
TEST_P(FileSystemContract, WriteByRenameOverAReadOnlyFileKeepsItReadOnly) {
  Write("guide.xml", "old");
  side_->MakeReadOnly(Path("guide.xml"));
  std::string error;
  ASSERT_TRUE(files_.WriteByRename(Path("guide.xml"), Path("guide.xml.new"), "new", error)) << error;
  EXPECT_EQ(Read("guide.xml"), "new");
  EXPECT_TRUE(files_.Stat(Path("guide.xml")).readOnly);
  EXPECT_FALSE(files_.Stat(Path("guide.xml.new")).exists);
  ASSERT_TRUE(files_.WriteByRename(Path("other.xml"), Path("other.xml.new"), "fresh", error)) << error;
  EXPECT_FALSE(files_.Stat(Path("other.xml")).readOnly);
}

TEST_P(FileSystemContract, LinksAreFollowedToTheirLastTarget) {
  Write("guide.xml", "guide");
  if (!side_->MakeLink(Path("link"), Path("guide.xml")) || !side_->MakeLink(Path("link2"), Path("link")) ||
      !side_->MakeLink(Path("dangling"), Path("gone.xml"))) {
    GTEST_SKIP() << "no symbolic links on this system";
  }
  EXPECT_EQ(files_.ResolveLinks(Path("guide.xml")), Path("guide.xml"));
  EXPECT_EQ(files_.ResolveLinks(Path("link2")), Path("guide.xml"));
  EXPECT_EQ(files_.ResolveLinks(Path("dangling")), Path("gone.xml"));
  EXPECT_EQ(files_.ResolveLinks(Path("missing")), Path("missing"));
}

TEST_P(FileSystemContract, WriteIntoNeverMakesAFile) {
  std::string error;
  EXPECT_FALSE(files_.WriteInto(Path("fifo"), false, "x", error));
  EXPECT_TRUE(StartsWith(error, "cannot open " + Path("fifo"))) << error;
  EXPECT_FALSE(files_.Stat(Path("fifo")).exists);
}

INSTANTIATE_TEST_SUITE_P(RealAndFake, FileSystemContract,
                         ::testing::Values(SideMaker{"Disk", [] { return std::unique_ptr<FileSystemSide>(new DiskSide); }},
                                           SideMaker{"Fake", [] { return std::unique_ptr<FileSystemSide>(new FakeSide); }}),
                         [](const ::testing::TestParamInfo<SideMaker>& param) { return param.param.name; });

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
