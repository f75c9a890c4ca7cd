/*
 * Runs folder searches and file comparisons against a real scratch folder. The fixture fills it
 * with files and a subfolder of known sizes and attributes, and Search walks a pattern from
 * FindFirst through FindNext to FindClose, collecting the entries in the order they come. The
 * search record carries the handle from call to call, so one record has to serve the whole walk.
 */
#include "platform/pc_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/testing/scratch_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class PcDirSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "sub.dir");
    // Written before a.rec, so the name order the tests expect is not the order of creation.
    Write("b.rec", 5);
    Write("a.rec", 3);
    Write("c.txt", 0);
    Write(".hidden.rec", 1);
    Write("ro.rec", 2);
    // An entry counts as read-only here once owner, group and others have all lost the write
    // permission.
    fs::permissions(root_ / "ro.rec", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  // Gives the owner's write permission back before the fixture's members are destroyed. The
  // error_code form keeps a failure here from throwing.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_ / "ro.rec", fs::perms::owner_write, fs::perm_options::add, ec);
  }
  void Write(const std::string& name, size_t bytes) {
    std::ofstream(root_ / name, std::ios::binary) << std::string(bytes, 'x');
  }
  std::vector<PcSearchRec> Search(const std::string& pattern, uint32_t attr) {
    std::vector<PcSearchRec> found;
    PcSearchRec rec;
    // Stops at any code but kFindOk, so a search that fails comes back as an empty or shorter
    // list, which the comparisons then catch.
    for (int r = fs_->FindFirst(root_.string() + "/" + pattern, attr, rec); r == kFindOk; r = fs_->FindNext(rec)) {
      found.push_back(rec);
    }
    // Reached also when nothing was found, so FindClose has to accept a record without a running
    // search.
    fs_->FindClose(rec);
    EXPECT_FALSE(rec.FindHandle);
    return found;
  }
  std::vector<std::string> Names(const std::vector<PcSearchRec>& recs) {
    std::vector<std::string> names;
    for (const auto& r : recs) names.push_back(r.Name);
    return names;
  }

  platform::ScratchDir scratch_{"pc_dir_test"};
  fs::path root_ = scratch_.Path();
  std::unique_ptr<PcFileSystem> fs_ = MakePcFileSystem();
};

TEST_F(PcDirSearch, AttributeMaskDecidesDirectoriesAndHiddenEntries) {
  EXPECT_EQ(Names(Search("*.*", kFaAnyFile)),
            (std::vector<std::string>{".hidden.rec", "a.rec", "b.rec", "c.txt", "ro.rec", "sub.dir"}));
  // Mask 0 leaves out hidden entries and folders. ro.rec stays, because read-only is not among the
  // attributes a mask has to ask for.
  EXPECT_EQ(Names(Search("*.*", 0)), (std::vector<std::string>{"a.rec", "b.rec", "c.txt", "ro.rec"}));
  EXPECT_EQ(Names(Search("*.rec", 0)), (std::vector<std::string>{"a.rec", "b.rec", "ro.rec"}));
}

TEST_F(PcDirSearch, EntriesCarrySizeAttributesAndTime) {
  const auto all = Search("*", kFaAnyFile);
  // Guards the loop below, whose branches would pass unnoticed if an entry were missing.
  ASSERT_EQ(all.size(), 6u);
  for (const auto& e : all) {
    if (e.Name == "b.rec") {
      EXPECT_EQ(e.Size, 5);
      EXPECT_EQ(e.Attr & (kFaDirectory | kFaReadOnly | kFaHidden), 0u);
    } else if (e.Name == "ro.rec") {
      EXPECT_NE(e.Attr & kFaReadOnly, 0u);
    } else if (e.Name == ".hidden.rec") {
      EXPECT_NE(e.Attr & kFaHidden, 0u);
    } else if (e.Name == "sub.dir") {
      EXPECT_NE(e.Attr & kFaDirectory, 0u);
      EXPECT_EQ(e.Size, 0);
    }
    // A time left at 0 would unpack to the year 1980, so this shows that a real one was filled in.
    const common::LocalDateTime t = common::UnpackFileTime(e.Time);
    EXPECT_GE(t.year, 2020) << e.Name;  // written just now
  }
}

TEST_F(PcDirSearch, ExactNameAndFailureCodes) {
  PcSearchRec rec;
  EXPECT_EQ(fs_->FindFirst(root_.string() + "/a.rec", kFaAnyFile, rec), kFindOk);
  EXPECT_EQ(rec.Name, "a.rec");
  // A name without wildcards is a search with one result, so the next step already reports the
  // end.
  EXPECT_EQ(fs_->FindNext(rec), kFindNoMoreFiles);
  fs_->FindClose(rec);
  // No match in an existing folder and a folder that does not exist give different codes; the next
  // line has the second case.
  EXPECT_EQ(fs_->FindFirst(root_.string() + "/none.*", kFaAnyFile, rec), kFindNoMoreFiles);
  EXPECT_EQ(fs_->FindFirst(root_.string() + "/missing/*.*", kFaAnyFile, rec), kFindPathNotFound);
  // The path ends in its separator, which leaves no name to look for. That counts as nothing found
  // and not as a missing path.
  EXPECT_EQ(fs_->FindFirst(root_.string() + "/", kFaAnyFile, rec), kFindNoMoreFiles);
  EXPECT_FALSE(rec.FindHandle);
}

TEST_F(PcDirSearch, SameFileSeesThroughOtherSpellingsAndLinks) {
  const std::string a = (root_ / "a.rec").string();
  // The two spellings differ as text, so comparing the strings would give the wrong answer.
  EXPECT_TRUE(fs_->SameFile(a, (root_ / "sub.dir" / ".." / "a.rec").string()));
  fs::create_symlink(root_ / "a.rec", root_ / "link.rec");
  EXPECT_TRUE(fs_->SameFile(a, (root_ / "link.rec").string()));
  EXPECT_FALSE(fs_->SameFile(a, (root_ / "b.rec").string()));
  // A path that leads to no file is never the same file, and the question does not fail.
  EXPECT_FALSE(fs_->SameFile(a, (root_ / "nothing.rec").string()));
}

TEST(PcFileSystem, CurrentDirectoryIsTheProcessOne) {
  EXPECT_EQ(fs::path(MakePcFileSystem()->CurrentDirectory()), fs::current_path());
}

}  // namespace
}  // namespace platform
