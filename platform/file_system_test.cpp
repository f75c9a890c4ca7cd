/*
 * Runs one set of contract tests against both the disk file system and the in-memory fake, so that
 * code tested with the fake can expect the same results on disk. A FileSystemSide supplies the
 * files, an empty root and the set-up the interface cannot do; the fixture makes a new side for
 * each case and builds paths below its root. Tests usually prepare files through WriteByRename
 * itself, then check results by reading back, by Stat or by the returned Status. A last test, for
 * the disk alone, compares complete failure texts with the system's words.
 */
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
  // Has no separator at its end, since the fixture adds "/" before each name.
  virtual std::string Root() const = 0;
  virtual void MakeFolder(const std::string& path) = 0;
  // False where the system makes no symbolic links.
  virtual bool MakeLink(const std::string& link, const std::string& target) = 0;
  // Takes a path that exists already: the disk side changes the permissions of the real file.
  virtual void MakeReadOnly(const std::string& path) = 0;
};

// The real file system in a scratch folder. Read-only files are remembered by path, so that the
// destructor can make them writable before the folder is removed.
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
    // Replaces all permission bits, leaving only the owner's read bit (mode 0400).
    fs::permissions(NativePath(path), fs::perms::owner_read);
    readOnly_.push_back(path);
  }
  // Windows removes no read-only file, so the scratch folder could not go.
  ~DiskSide() override {
    // The body runs before the members are destroyed, so the scratch folder still exists here.
    // Errors are ignored because a remembered file may have been renamed or replaced since.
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
  // The root is entered by hand, where the disk side gets its folder from ScratchDir.
  FakeSide() { files_.folders.insert("/scratch"); }
  FileSystem& Files() override { return files_; }
  std::string Root() const override { return "/scratch"; }
  void MakeFolder(const std::string& path) override { files_.folders.insert(path); }
  bool MakeLink(const std::string& link, const std::string& target) override {
    // Only the pair of names is stored; the target need not exist, as with a dangling link on
    // disk.
    files_.links[link] = target;
    return true;
  }
  void MakeReadOnly(const std::string& path) override { files_.readOnly.insert(path); }

 private:
  FakeFileSystem files_;
};

struct SideMaker {
  const char* name;
  // A function instead of a ready side: the parameters are made once when the tests are
  // registered, while each case needs its own fresh folder.
  std::unique_ptr<FileSystemSide> (*make)();
};
// Found by GoogleTest when it prints a parameter, so a failure shows "Disk" or "Fake" instead of
// the raw bytes of the struct.
void PrintTo(const SideMaker& side, std::ostream* out) { *out << side.name; }

// The same contract on the real disk and in the fake, so the fake cannot drift from the disk:
// each case gets a fresh, empty folder. Failure texts are compared up to the path, because
// the system's cause may follow.
class FileSystemContract : public ::testing::TestWithParam<SideMaker> {
 protected:
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  // A failed read comes back as a marked text, so a comparison with the expected content fails and
  // shows the reason in the same message.
  std::string Read(const std::string& name) {
    std::string content;
    const Status read = files_.ReadFile(Path(name), content);
    return read.ok() ? content : "<unreadable: " + read.ToString() + ">";
  }
  void Write(const std::string& name, const std::string& content) {
    const Status written = files_.WriteByRename(Path(name), Path(name + ".new"), content);
    // A failed ASSERT leaves only this helper; the calling test goes on, and its own checks then
    // fail too.
    ASSERT_TRUE(written.ok()) << written.ToString();
  }
  // Searching backwards from position 0 can match only at position 0, so this does not scan the
  // whole text.
  static bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

  // The order of these three matters: files_ refers to an object inside side_, and root_ is asked
  // from it. Members are initialised in the order of declaration, so side_ stays first; it is also
  // destroyed last.
  std::unique_ptr<FileSystemSide> side_ = GetParam().make();
  FileSystem& files_ = side_->Files();
  std::string root_ = side_->Root();
};

TEST_P(FileSystemContract, WriteByRenameReplacesWholeAndLeavesNoNeighbour) {
  std::string error;
  // The length 5 is given because the literal holds a zero byte (x, CR, LF, 0, 0xFF) and would
  // otherwise end there. Reading back the same five bytes shows that neither line ends nor zero
  // bytes are changed.
  ASSERT_EQ(files_.WriteByRename(Path("a.xml"), Path("a.xml.new"), std::string("x\r\n\0\xff", 5)).ToString(), "");
  EXPECT_EQ(Read("a.xml"), std::string("x\r\n\0\xff", 5));
  ASSERT_EQ(files_.WriteByRename(Path("a.xml"), Path("a.xml.new"), "second").ToString(), "");
  EXPECT_EQ(Read("a.xml"), "second");
  EXPECT_FALSE(files_.Stat(Path("a.xml.new")).exists);
  // The neighbour's name belongs to the writer: a file that had it is written over and gone,
  // so a caller names neighbours no one else uses.
  Write("b.xml.new", "stale");
  ASSERT_EQ(files_.WriteByRename(Path("b.xml"), Path("b.xml.new"), "fresh").ToString(), "");
  EXPECT_EQ(Read("b.xml"), "fresh");
  EXPECT_FALSE(files_.Stat(Path("b.xml.new")).exists);

  // Creating the neighbour is the first step, so with the folder missing it is the neighbour that
  // the failure names, not the target.
  error = files_.WriteByRename(Path("no/a.xml"), Path("no/a.xml.new"), "x").ToString();
  EXPECT_TRUE(StartsWith(error, "cannot create " + Path("no/a.xml.new"))) << error;
  EXPECT_FALSE(files_.Stat(Path("no/a.xml")).exists);
}

TEST_P(FileSystemContract, WriteByRenameOverAFolderFailsAndLeavesNoNeighbour) {
  side_->MakeFolder(Path("guide.xml"));
  std::string error;
  // Here the neighbour can be written and only the rename fails, so the test reaches the clean-up
  // that removes a finished neighbour.
  error = files_.WriteByRename(Path("guide.xml"), Path("guide.new"), "x").ToString();
  EXPECT_TRUE(StartsWith(error, "cannot rename " + Path("guide.new") + " to " + Path("guide.xml"))) << error;
  EXPECT_FALSE(files_.Stat(Path("guide.new")).exists);
  EXPECT_TRUE(files_.Stat(Path("guide.xml")).folder);

  // Now the folder has the neighbour's name: opening it for writing fails before anything is done
  // under the target's name.
  error = files_.WriteByRename(Path("a.xml"), Path("guide.xml"), "x").ToString();
  EXPECT_TRUE(StartsWith(error, "cannot create " + Path("guide.xml"))) << error;
  EXPECT_FALSE(files_.Stat(Path("a.xml")).exists);
}

TEST_P(FileSystemContract, ReadingAMissingFileNamesIt) {
  // Filled beforehand to show that a failed read leaves the caller's string alone.
  std::string content = "unchanged";
  const std::string error = files_.ReadFile(Path("missing.INI"), content).ToString();
  EXPECT_TRUE(StartsWith(error, "cannot read " + Path("missing.INI"))) << error;
  EXPECT_EQ(content, "unchanged");
}

TEST_P(FileSystemContract, AppendMakesTheFileThenAddsToIt) {
  EXPECT_TRUE(files_.AppendToFile(Path("run.log"), "one\r\n").ok());
  EXPECT_TRUE(files_.AppendToFile(Path("run.log"), "two\r\n").ok());
  EXPECT_EQ(Read("run.log"), "one\r\ntwo\r\n");
  // Appending makes a missing file but no missing folder. Only the first part of the status is
  // compared, since the cause may differ between disk and fake.
  EXPECT_EQ(files_.AppendToFile(Path("missing/run.log"), "x").what(), "cannot open");
  side_->MakeFolder(Path("logs"));
  EXPECT_EQ(files_.AppendToFile(Path("logs"), "x").what(), "cannot open");
}

TEST_P(FileSystemContract, ListStatAndRemove) {
  Write("b.xml", "b");
  Write("a.xml", "a");
  side_->MakeFolder(Path("days"));
  std::vector<std::string> names;
  // The separator at the end shows that a folder may be named either way.
  ASSERT_TRUE(files_.ListFolder(root_ + "/", names).ok());
  // ListFolder promises no order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.xml", "b.xml", "days"}));
  EXPECT_FALSE(files_.ListFolder(Path("missing"), names).ok());
  // The three names from the first listing are still there, and ListFolder adds to the vector;
  // without this the empty folder would not look empty.
  names.clear();
  ASSERT_TRUE(files_.ListFolder(Path("days"), names).ok());
  EXPECT_TRUE(names.empty());

  EXPECT_TRUE(files_.Stat(root_).folder);
  EXPECT_TRUE(files_.Stat(Path("days")).exists);
  EXPECT_TRUE(files_.Stat(Path("days")).folder);
  EXPECT_TRUE(files_.Stat(Path("a.xml")).exists);
  EXPECT_FALSE(files_.Stat(Path("a.xml")).folder);
  EXPECT_FALSE(files_.Stat(Path("a.xml")).readOnly);
  EXPECT_FALSE(files_.Stat(Path("a.xml")).special);
  EXPECT_EQ(files_.Stat(Path("a.xml")).size, 1u);
  EXPECT_TRUE(files_.RemoveFile(Path("a.xml")).ok());
  // Removing what is already gone counts as a failure, so a caller can tell the two cases apart.
  EXPECT_FALSE(files_.RemoveFile(Path("a.xml")).ok());
  EXPECT_FALSE(files_.RemoveFile(Path("days")).ok());  // a folder, even an empty one, is no file
  EXPECT_TRUE(files_.Stat(Path("days")).folder);
  EXPECT_FALSE(files_.Stat(Path("a.xml")).exists);
  // The size was 1 while the file existed; a missing one reports 0, not an error value.
  EXPECT_EQ(files_.Stat(Path("a.xml")).size, 0u);
}

TEST_P(FileSystemContract, RenameReplacesTheTarget) {
  Write("run.log", "new");
  Write("run.log.1", "old");
  EXPECT_TRUE(files_.RenameFile(Path("run.log"), Path("run.log.1")).ok());
  EXPECT_EQ(Read("run.log.1"), "new");
  EXPECT_FALSE(files_.Stat(Path("run.log")).exists);
  // The source went away with the first rename. The second must fail without touching the target,
  // which the last line checks.
  EXPECT_FALSE(files_.RenameFile(Path("run.log"), Path("run.log.1")).ok());
  EXPECT_EQ(Read("run.log.1"), "new");
}

TEST_P(FileSystemContract, AFileMadeReadOnlyIsSeenSo) {
  Write("ro.xml", "x");
  side_->MakeReadOnly(Path("ro.xml"));
  EXPECT_TRUE(files_.Stat(Path("ro.xml")).readOnly);
  EXPECT_TRUE(files_.Stat(Path("ro.xml")).exists);
  EXPECT_EQ(Read("ro.xml"), "x");
  // Renaming is the folder's business: the file moves and keeps its protection.
  EXPECT_TRUE(files_.RenameFile(Path("ro.xml"), Path("ro.xml.1")).ok());
  EXPECT_FALSE(files_.Stat(Path("ro.xml")).exists);
  EXPECT_TRUE(files_.Stat(Path("ro.xml.1")).readOnly);
  EXPECT_EQ(Read("ro.xml.1"), "x");
  // The disk side remembers only the old name, which no longer exists. Registering the new one
  // lets its destructor make the moved file writable; without it the scratch folder could not be
  // removed on Windows.
  if (files_.Stat(Path("ro.xml.1")).exists) side_->MakeReadOnly(Path("ro.xml.1"));  // cleared at the end
}

// A replaced file keeps its protection: the new content of a read-only file is read-only too.
TEST_P(FileSystemContract, WriteByRenameOverAReadOnlyFileKeepsItReadOnly) {
  Write("guide.xml", "old");
  side_->MakeReadOnly(Path("guide.xml"));
  ASSERT_EQ(files_.WriteByRename(Path("guide.xml"), Path("guide.xml.new"), "new").ToString(), "");
  EXPECT_EQ(Read("guide.xml"), "new");
  EXPECT_TRUE(files_.Stat(Path("guide.xml")).readOnly);
  EXPECT_FALSE(files_.Stat(Path("guide.xml.new")).exists);
  // A name with no old file has no protection to hand on, so the new file is writable. This guards
  // against a read-only state that sticks to later writes.
  ASSERT_EQ(files_.WriteByRename(Path("other.xml"), Path("other.xml.new"), "fresh").ToString(), "");
  EXPECT_FALSE(files_.Stat(Path("other.xml")).readOnly);
}

TEST_P(FileSystemContract, LinksAreFollowedToTheirLastTarget) {
  Write("guide.xml", "guide");
  // Builds the chain link2 -> link -> guide.xml, so resolving link2 takes two steps, and a link
  // whose target does not exist. The first link the system refuses skips the test.
  if (!side_->MakeLink(Path("link"), Path("guide.xml")) || !side_->MakeLink(Path("link2"), Path("link")) ||
      !side_->MakeLink(Path("dangling"), Path("gone.xml"))) {
    GTEST_SKIP() << "no symbolic links on this system";
  }
  EXPECT_EQ(files_.ResolveLinks(Path("guide.xml")), Path("guide.xml"));
  EXPECT_EQ(files_.ResolveLinks(Path("link2")), Path("guide.xml"));
  // The missing target's path comes back, not the link's: a write by rename would then make that
  // file and leave the link in place.
  EXPECT_EQ(files_.ResolveLinks(Path("dangling")), Path("gone.xml"));
  EXPECT_EQ(files_.ResolveLinks(Path("missing")), Path("missing"));
}

TEST_P(FileSystemContract, WriteIntoNeverMakesAFile) {
  // The name does not exist and the flag says it is no socket, so the call has to fail at opening
  // instead of making a regular file.
  const std::string error = files_.WriteInto(Path("fifo"), false, "x").ToString();
  EXPECT_TRUE(StartsWith(error, "cannot open " + Path("fifo"))) << error;
  EXPECT_FALSE(files_.Stat(Path("fifo")).exists);
}

TEST_P(FileSystemContract, AnOpenFileIsReadSeekedWrittenAndCut) {
  Write("a.bin", "0123456789");
  const int32_t h = files_.FileOpen(Path("a.bin"), kFmOpenRead | kFmShareDenyWrite);
  ASSERT_GE(h, 0) << files_.FileErrorText();
  char b[4];
  // Offset 3 from the start; reading four bytes gives "3456" and leaves the position at 7.
  EXPECT_EQ(files_.FileSeek(h, 3, 0), 3);
  EXPECT_EQ(files_.FileRead(h, b, 4), 4);
  EXPECT_EQ(std::string(b, 4), "3456");
  // Two before the end of ten bytes is position 8. Only "89" is left, so a read of four returns 2,
  // and the next one returns 0 for the end of the file, not -1.
  EXPECT_EQ(files_.FileSeek(h, -2, 2), 8);
  EXPECT_EQ(files_.FileRead(h, b, 4), 2);
  EXPECT_EQ(files_.FileRead(h, b, 4), 0);
  // A position before the start is refused.
  EXPECT_EQ(files_.FileSeek(h, -1, 0), -1);
  EXPECT_EQ(files_.FileWrite(h, "x", 1), -1) << "opened for reading";
  EXPECT_FALSE(files_.FileErrorText().empty());
  files_.FileClose(h);

  const int32_t w = files_.FileCreate(Path("a.bin"));
  ASSERT_GE(w, 0) << files_.FileErrorText();
  // The end lies at 0, so FileCreate has dropped the ten bytes that were there.
  EXPECT_EQ(files_.FileSeek(w, 0, 2), 0) << "emptied";
  EXPECT_EQ(files_.FileWrite(w, "abcdef", 6), 6);
  EXPECT_EQ(files_.FileSeek(w, 2, 0), 2);
  // Cuts at the current position, 2, not at the last byte written: "abcdef" becomes "ab".
  EXPECT_TRUE(files_.FileSetEnd(w));
  files_.FileClose(w);
  EXPECT_EQ(Read("a.bin"), "ab");

  const int32_t fresh = files_.FileCreate(Path("new.bin"));
  ASSERT_GE(fresh, 0) << files_.FileErrorText();
  EXPECT_EQ(files_.FileWrite(fresh, "xy", 2), 2);
  files_.FileClose(fresh);
  EXPECT_EQ(Read("new.bin"), "xy");
}

TEST_P(FileSystemContract, BadModesMissingFilesAndFoldersAreNoOpenFile) {
  Write("a.bin", "0123456789");
  side_->MakeFolder(Path("days"));
  // The opens run while the table is filled, in the order written, and the loop only looks at
  // their results. The error text belongs to the latest failure, so it cannot be checked per row
  // here.
  const struct {
    const char* name;
    int32_t handle;
  } cases[] = {
      {"access 3", files_.FileOpen(Path("a.bin"), 3)},
      {"sharing 80", files_.FileOpen(Path("a.bin"), 80)},
      {"missing", files_.FileOpen(Path("none"), kFmOpenRead)},
      {"folder", files_.FileOpen(Path("days"), kFmOpenRead)},
      {"create in a missing folder", files_.FileCreate(Path("no/x"))},
      {"no partial mode", files_.FilePartialOpen(Path("p.part"), kFmOpenReadWrite)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.handle, -1) << c.name;
    // Reached with a handle only when a check has failed; closing it keeps the open file from
    // disturbing the rest of the test.
    if (c.handle >= 0) files_.FileClose(c.handle);
  }
  // Opens once more so that the text belongs to this failure: || evaluates its left side first, so
  // the open comes before the question for its words.
  EXPECT_FALSE(files_.FileOpen(Path("none"), kFmOpenRead) >= 0 || files_.FileErrorText().empty());
  EXPECT_EQ(Read("a.bin"), "0123456789");
}

// Sharing that both systems keep alike (the rest differs between advisory locks and Windows
// sharing, and is tested with each system's side).
TEST_P(FileSystemContract, ASecondOpenFollowsTheSharingOfTheFirst) {
  Write("a.bin", "0123456789");
  // Each row opens the file twice with plain mode numbers. The second open's own demand counts as
  // well: after 32 another 32 is allowed, but 16 is refused.
  const struct {
    uint32_t first, second;
    bool allowed;
  } cases[] = {{16, 16, false}, {64, 64, true}, {32, 32, true}, {32, 16, false}, {48, 32, false}};
  for (const auto& c : cases) {
    const int32_t a = files_.FileOpen(Path("a.bin"), c.first);
    ASSERT_GE(a, 0) << c.first;
    const int32_t b = files_.FileOpen(Path("a.bin"), c.second);
    EXPECT_EQ(b >= 0, c.allowed) << c.first << " then " << c.second;
    // b is -1 in the refused rows; FileClose ignores bad handles, so no check is needed.
    files_.FileClose(b);
    // Both handles are closed before the next row, or its first open would meet the sharing of
    // this one.
    files_.FileClose(a);
  }
  // Closed, the file takes an exclusive open again.
  const int32_t again = files_.FileOpen(Path("a.bin"), kFmOpenRead | kFmShareExclusive);
  EXPECT_GE(again, 0) << files_.FileErrorText();
  files_.FileClose(again);
}

TEST_P(FileSystemContract, AKernelCopyGoesFromPositionToPositionOrIsDeclinedBeforeCopying) {
  Write("a.bin", "0123456789");
  const int32_t from = files_.FileOpen(Path("a.bin"), kFmOpenRead | kFmShareDenyWrite);
  const int32_t to = files_.FileCreate(Path("c.bin"));
  ASSERT_GE(from, 0);
  ASSERT_GE(to, 0);
  // Leaves the six bytes "456789" to copy, while the two bytes written to the other file put its
  // position at 2. Neither file stands at 0, so a copy that ignored positions would show.
  ASSERT_EQ(files_.FileSeek(from, 4, 0), 4);
  ASSERT_EQ(files_.FileWrite(to, "ab", 2), 2);
  // Asking for 4 bytes at a time, a working copy returns 4, then 2, then 0, for a total of 6.
  int64_t total = 0;
  int64_t n = 0;
  while ((n = files_.FileKernelCopy(from, to, 4)) > 0) total += n;
  if (n == kPcKernelCopyUnsupported) {
    EXPECT_EQ(total, 0) << "declined only before anything was copied";
    // Offset 0 from the current position only asks where it is: still 2, so the caller can copy
    // the data itself from here.
    EXPECT_EQ(files_.FileSeek(to, 0, 1), 2);
  } else {
    EXPECT_EQ(n, 0) << files_.FileErrorText();
    EXPECT_EQ(total, 6);
    // 2 bytes written plus 6 copied.
    EXPECT_EQ(files_.FileSeek(to, 0, 1), 8) << "the destination's position moved on";
  }
  files_.FileClose(from);
  files_.FileClose(to);
  EXPECT_EQ(Read("c.bin"), n == kPcKernelCopyUnsupported ? "ab" : "ab456789");
}

// Partial files: created only where nothing has the name, held against a second open, taken
// as they are or emptied, and never through a link.
TEST_P(FileSystemContract, PartialFilesAreNewOrTakenAndHeld) {
  const std::string part = Path(".p.part");
  const int32_t h = files_.FilePartialOpen(part, kFmPartialNew);
  ASSERT_GE(h, 0) << files_.FileErrorText();
  EXPECT_EQ(files_.FileWrite(h, "abc", 3), 3);
  // Two refusals with different reasons: a new partial file needs an unused name, while taking one
  // needs a file that no one holds. The second open below succeeds once the first is closed.
  EXPECT_EQ(files_.FilePartialOpen(part, kFmPartialNew), -1) << "the name exists";
  EXPECT_EQ(files_.FilePartialOpen(part, kFmPartialTake), -1) << "held by the first open";
  files_.FileClose(h);
  const int32_t again = files_.FilePartialOpen(part, kFmPartialTake);
  ASSERT_GE(again, 0) << files_.FileErrorText();
  // The end is at 3, so the "abc" from the first handle is still there; the next mode empties it,
  // and the end is at 0.
  EXPECT_EQ(files_.FileSeek(again, 0, 2), 3) << "taken as it is";
  files_.FileClose(again);
  const int32_t emptied = files_.FilePartialOpen(part, kFmPartialTakeEmpty);
  ASSERT_GE(emptied, 0) << files_.FileErrorText();
  EXPECT_EQ(files_.FileSeek(emptied, 0, 2), 0);
  files_.FileClose(emptied);
  EXPECT_EQ(files_.FilePartialOpen(Path(".none.part"), kFmPartialTake), -1) << "nothing to take";

  Write("guide.xml", "0123456789");
  if (!side_->MakeLink(Path(".l.part"), Path("guide.xml"))) GTEST_SKIP() << "no symbolic links on this system";
  // The link leads to an existing file that could be opened, so the refusal comes from the link
  // itself. The content check below shows that not even the emptying mode reached the target.
  for (const uint32_t mode : {kFmPartialNew, kFmPartialTake, kFmPartialTakeEmpty, kFmPartialHold}) {
    EXPECT_EQ(files_.FilePartialOpen(Path(".l.part"), mode), -1) << mode;
  }
  EXPECT_EQ(Read("guide.xml"), "0123456789");
}

// Each failure says what failed, on which path, and why in the system's words, with a kind a
// caller may act on.
TEST_P(FileSystemContract, FailuresSayWhatWhereAndWhy) {
  Write("a.xml", "a");
  Write("b.xml", "b");
  side_->MakeFolder(Path("days"));
  std::vector<std::string> names;
  std::string content;
  // All calls run while the table is built, after the files above are in place. The expected path
  // tells which name each failure reports: a rename reports its source, and a write by rename the
  // neighbour, since that is what could not be created.
  const struct {
    const char* step;
    Status status;
    Status::Code code;
    std::string what, path;
  } cases[] = {
      {"append", files_.AppendToFile(Path("no/run.log"), "x"), Status::Code::kNotFound, "cannot open", Path("no/run.log")},
      {"list", files_.ListFolder(Path("no"), names), Status::Code::kNotFound, "cannot list", Path("no")},
      {"remove", files_.RemoveFile(Path("gone.xml")), Status::Code::kNotFound, "cannot remove", Path("gone.xml")},
      {"rename", files_.RenameFile(Path("gone.xml"), Path("c.xml")), Status::Code::kNotFound, "cannot rename", Path("gone.xml")},
      {"stamp", files_.SetFileTime(Path("gone.xml"), common::PackFileTime({2026, 12, 1})), Status::Code::kNotFound,
       "cannot stamp", Path("gone.xml")},
      {"no replace", files_.RenameFileNoReplace(Path("a.xml"), Path("b.xml")), Status::Code::kExists, "cannot rename",
       Path("a.xml")},
      {"read", files_.ReadFile(Path("gone.xml"), content), Status::Code::kNotFound, "cannot read", Path("gone.xml")},
      {"write by rename", files_.WriteByRename(Path("no/a.xml"), Path("no/a.new"), "x"), Status::Code::kNotFound,
       "cannot create", Path("no/a.new")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_FALSE(c.status.ok());
    EXPECT_EQ(c.status.code(), c.code);
    EXPECT_EQ(c.status.what(), c.what);
    EXPECT_EQ(c.status.path(), c.path);
    EXPECT_FALSE(c.status.cause().empty());
    // Pins the form "what path: cause" for the full text.
    EXPECT_EQ(c.status.ToString(), c.what + " " + c.path + ": " + c.status.cause());
  }
  // A folder is no file to remove, and the refused rename left both files as they were.
  const Status folder = files_.RemoveFile(Path("days"));
  EXPECT_EQ(folder.what(), "cannot remove");
  EXPECT_FALSE(folder.cause().empty());
  EXPECT_EQ(Read("a.xml"), "a");
  EXPECT_EQ(Read("b.xml"), "b");
}

TEST_P(FileSystemContract, FoldersAreMadeWithTheFoldersAboveThem) {
  ASSERT_TRUE(files_.CreateFolders(Path("a/b/c")).ok());
  EXPECT_TRUE(files_.Stat(Path("a")).folder);
  EXPECT_TRUE(files_.Stat(Path("a/b/c")).folder);
  EXPECT_TRUE(files_.CreateFolders(Path("a/b")).ok()) << "a folder that is there is made";
  EXPECT_TRUE(files_.AppendToFile(Path("a/b/c/run.log"), "x").ok());
  Write("file", "x");
  // The first name is itself a file, the second would need a file as its parent folder. Both are
  // refused, and the status names the path asked for, not the part that stood in the way.
  for (const char* name : {"file", "file/sub"}) {
    const Status refused = files_.CreateFolders(Path(name));
    EXPECT_FALSE(refused.ok()) << name;
    EXPECT_EQ(refused.what(), "cannot create") << name;
    EXPECT_EQ(refused.path(), Path(name));
  }
  EXPECT_FALSE(files_.Stat(Path("file")).folder);
}

TEST_P(FileSystemContract, NamesTakenAndRenamesThatReplaceNothing) {
  Write("a.xml", "a");
  side_->MakeFolder(Path("days"));
  EXPECT_TRUE(files_.NameTaken(Path("a.xml")));
  EXPECT_TRUE(files_.NameTaken(Path("days")));
  EXPECT_FALSE(files_.NameTaken(Path("b.xml")));
  // Only this check depends on links, so the rest of the test still runs where none can be made.
  if (side_->MakeLink(Path("dangling"), Path("gone.xml"))) {
    EXPECT_TRUE(files_.NameTaken(Path("dangling")));
  }
  ASSERT_TRUE(files_.RenameFileNoReplace(Path("a.xml"), Path("b.xml")).ok());
  EXPECT_FALSE(files_.NameTaken(Path("a.xml")));
  EXPECT_EQ(Read("b.xml"), "a");
  EXPECT_TRUE(files_.MayWrite(Path("b.xml")).ok());
  EXPECT_TRUE(files_.MayWrite(Path("missing.xml")).ok()) << "a file that is not there may be made";
}

// A search lists what the folder holds, matched by the wildcard rule and the attribute mask,
// sorted, with each entry's kind, size and time stamp.
TEST_P(FileSystemContract, SearchesListMatchesWithKindSizeAndTime) {
  // Written out of order, with sizes 5, 3 and 0, so that sorting and the size of each entry can be
  // told apart below.
  Write("b.rec", "bbbbb");
  Write("a.rec", "aaa");
  Write("c.txt", "");
  side_->MakeFolder(Path("sub.dir"));
  const uint32_t stamp = common::PackFileTime({2026, 12, 1, 8, 30, 16});
  ASSERT_TRUE(files_.SetFileTime(Path("a.rec"), stamp).ok());
  EXPECT_FALSE(files_.SetFileTime(Path("a.rec"), 0).ok()) << "no calendar date";
  // Collects a whole search. Each record pushed also shares the open search, so closing rec
  // empties only its own handle, and the list lives on until the collected records go.
  const auto search = [this](const std::string& pattern, uint32_t attr) {
    std::vector<PcSearchRec> found;
    PcSearchRec rec;
    for (int r = files_.FindFirst(Path(pattern), attr, rec); r == kFindOk; r = files_.FindNext(rec)) found.push_back(rec);
    files_.FindClose(rec);
    EXPECT_FALSE(rec.FindHandle);
    return found;
  };
  const auto names = [](const std::vector<PcSearchRec>& recs) {
    std::vector<std::string> out;
    for (const PcSearchRec& r : recs) out.push_back(r.Name);
    return out;
  };
  EXPECT_EQ(names(search("*.*", kFaAnyFile)), (std::vector<std::string>{"a.rec", "b.rec", "c.txt", "sub.dir"}));
  // With mask 0 the folder is left out although its name matches; the three plain files come under
  // any mask.
  EXPECT_EQ(names(search("*.*", 0)), (std::vector<std::string>{"a.rec", "b.rec", "c.txt"}));
  EXPECT_EQ(names(search("*.rec", 0)), (std::vector<std::string>{"a.rec", "b.rec"}));
  const std::vector<PcSearchRec> all = search("*", kFaAnyFile);
  // The sorted order makes 0 a.rec, 1 b.rec, 2 c.txt and 3 sub.dir; the assertion stops the test
  // before an index could run past the end.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].Time, stamp);
  EXPECT_EQ(all[0].Size, 3);
  EXPECT_EQ(all[0].Attr & (kFaDirectory | kFaReadOnly), 0u);
  EXPECT_EQ(all[1].Size, 5);
  EXPECT_NE(all[3].Attr & kFaDirectory, 0u);
  EXPECT_EQ(all[3].Size, 0);
  // A stamp moves with its file.
  ASSERT_TRUE(files_.RenameFile(Path("a.rec"), Path("d.rec")).ok());
  ASSERT_EQ(search("d.rec", 0).size(), 1u);
  EXPECT_EQ(search("d.rec", 0)[0].Time, stamp);

  PcSearchRec rec;
  // An existing folder without a match and a missing folder give different codes. Neither leaves a
  // search open in rec.
  EXPECT_EQ(files_.FindFirst(Path("none.*"), kFaAnyFile, rec), kFindNoMoreFiles);
  EXPECT_EQ(files_.FindFirst(Path("missing/*.*"), kFaAnyFile, rec), kFindPathNotFound);
  EXPECT_FALSE(rec.FindHandle);
}

TEST_P(FileSystemContract, ReadOnlyFilesAreSearchedSo) {
  Write("ro.rec", "x");
  side_->MakeReadOnly(Path("ro.rec"));
  PcSearchRec rec;
  // Mask 0 still finds the file: read-only is reported in Attr but is not among the bits that
  // exclude an entry.
  ASSERT_EQ(files_.FindFirst(Path("ro.rec"), 0, rec), kFindOk);
  EXPECT_NE(rec.Attr & kFaReadOnly, 0u);
  files_.FindClose(rec);
}

TEST_P(FileSystemContract, SameFileKnowsOneFileFromTwo) {
  Write("a.rec", "a");
  // Has the same content as a.rec on purpose: the answer must come from which file it is, not from
  // what it holds.
  Write("b.rec", "a");
  EXPECT_TRUE(files_.SameFile(Path("a.rec"), Path("a.rec")));
  EXPECT_FALSE(files_.SameFile(Path("a.rec"), Path("b.rec")));
  EXPECT_FALSE(files_.SameFile(Path("a.rec"), Path("none.rec")));
  // Equal paths are not enough; the file has to exist.
  EXPECT_FALSE(files_.SameFile(Path("none.rec"), Path("none.rec")));
}

// Lambdas without captures convert to the plain function pointer in SideMaker. The last argument
// makes the side's name the end of each test name, so a failure shows at once whether disk or fake
// broke the contract.
INSTANTIATE_TEST_SUITE_P(RealAndFake, FileSystemContract,
                         ::testing::Values(SideMaker{"Disk", [] { return std::unique_ptr<FileSystemSide>(new DiskSide); }},
                                           SideMaker{"Fake", [] { return std::unique_ptr<FileSystemSide>(new FakeSide); }}),
                         [](const ::testing::TestParamInfo<SideMaker>& param) { return param.param.name; });

// The real disk says why: the system's own words follow the path.
TEST(SystemFileSystem, FailuresCarryTheSystemsCause) {
  // Complete texts are compared from here on, which the shared contract avoids because the fake
  // need not use the system's words.
  const ScratchDir scratch("platform_fs_test_causes");
  const std::string base = NarrowPath(scratch.Path());
  const auto files = MakeSystemFileSystem();
  // Asked from the library instead of written out, since the wording belongs to the system.
  const std::string missing = std::generic_category().message(ENOENT);
  std::string content;
  EXPECT_EQ(files->ReadFile(base + "/missing.INI", content).ToString(), "cannot read " + base + "/missing.INI: " + missing);
  EXPECT_EQ(files->WriteByRename(base + "/no/a.xml", base + "/no/a.tmp", "x").ToString(),
            "cannot create " + base + "/no/a.tmp: " + missing);
  EXPECT_EQ(files->AppendToFile(base + "/no/run.log", "x").ToString(), "cannot open " + base + "/no/run.log: " + missing);
  std::vector<std::string> names;
  EXPECT_EQ(files->ListFolder(base + "/no", names).ToString(), "cannot list " + base + "/no: " + missing);
  EXPECT_EQ(files->RemoveFile(base + "/gone.xml").ToString(), "cannot remove " + base + "/gone.xml: " + missing);
}

}  // namespace
}  // namespace platform
