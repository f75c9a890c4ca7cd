// The system's file system on POSIX: what only the disk shows (hidden dot names, other
// spellings of a file, owners and modes, another user's view).
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/testing/scratch_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class PcDirSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "sub.dir");
    Write("b.rec", 5);
    Write("a.rec", 3);
    Write("c.txt", 0);
    Write(".hidden.rec", 1);
    Write("ro.rec", 2);
    // The mode bit alone decides the read-only attribute, so this also works for root, who could
    // write the file anyway.
    fs::permissions(root_ / "ro.rec", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_ / "ro.rec", fs::perms::owner_write, fs::perm_options::add, ec);
  }
  void Write(const std::string& name, size_t bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a search reads its size.
    std::ofstream(root_ / name, std::ios::binary) << std::string(bytes, 'x');
  }
  // Walks a whole search as a caller would: FindFirst fills rec, and FindNext refills it until a
  // code other than kFindOk comes back. FindClose also runs after a search that found nothing, and
  // must leave the handle empty.
  std::vector<PcSearchRec> Search(const std::string& pattern, uint32_t attr) {
    std::vector<PcSearchRec> found;
    PcSearchRec rec;
    for (int r = fs_->FindFirst(root_.string() + "/" + pattern, attr, rec); r == kFindOk; r = fs_->FindNext(rec)) {
      found.push_back(rec);
    }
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
  // Initialised from scratch_, so it has to be declared after it.
  fs::path root_ = scratch_.Path();
  std::unique_ptr<FileSystem> fs_ = MakeSystemFileSystem();
};

TEST_F(PcDirSearch, AttributeMaskDecidesDirectoriesAndHiddenEntries) {
  // Names sort by byte value, which puts the dot of .hidden.rec before the letters.
  EXPECT_EQ(Names(Search("*.*", kFaAnyFile)),
            (std::vector<std::string>{".hidden.rec", "a.rec", "b.rec", "c.txt", "ro.rec", "sub.dir"}));
  // Mask 0 drops the hidden file and the folder but keeps ro.rec: being read-only does not exclude
  // an entry.
  EXPECT_EQ(Names(Search("*.*", 0)), (std::vector<std::string>{"a.rec", "b.rec", "c.txt", "ro.rec"}));
  EXPECT_EQ(Names(Search("*.rec", 0)), (std::vector<std::string>{"a.rec", "b.rec", "ro.rec"}));
}

TEST_F(PcDirSearch, EntriesCarrySizeAttributesAndTime) {
  const auto all = Search("*", kFaAnyFile);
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
      // The size the system gives for a folder itself is not passed on.
      EXPECT_EQ(e.Size, 0);
    }
    const common::LocalDateTime t = common::UnpackFileTime(e.Time);
    EXPECT_GE(t.year, 2020) << e.Name;  // written just now
  }
}

TEST_F(PcDirSearch, ExactNameAndFailureCodes) {
  PcSearchRec rec;
  EXPECT_EQ(fs_->FindFirst(root_.string() + "/a.rec", kFaAnyFile, rec), kFindOk);
  EXPECT_EQ(rec.Name, "a.rec");
  // A name without wildcards is a pattern with one match, so the second step already finds the
  // end.
  EXPECT_EQ(fs_->FindNext(rec), kFindNoMoreFiles);
  fs_->FindClose(rec);
  EXPECT_EQ(fs_->FindFirst(root_.string() + "/none.*", kFaAnyFile, rec), kFindNoMoreFiles);
  EXPECT_EQ(fs_->FindFirst(root_.string() + "/missing/*.*", kFaAnyFile, rec), kFindPathNotFound);
  // An empty pattern matches nothing, which is the ordinary end of a search; the missing folder
  // above has a code of its own.
  EXPECT_EQ(fs_->FindFirst(root_.string() + "/", kFaAnyFile, rec), kFindNoMoreFiles);
  EXPECT_FALSE(rec.FindHandle);
}

TEST_F(PcDirSearch, SameFileSeesThroughOtherSpellingsAndLinks) {
  const std::string a = (root_ / "a.rec").string();
  // The two strings differ but lead to the same inode, which is what the comparison uses.
  EXPECT_TRUE(fs_->SameFile(a, (root_ / "sub.dir" / ".." / "a.rec").string()));
  fs::create_symlink(root_ / "a.rec", root_ / "link.rec");
  EXPECT_TRUE(fs_->SameFile(a, (root_ / "link.rec").string()));
  EXPECT_FALSE(fs_->SameFile(a, (root_ / "b.rec").string()));
  // A name that cannot be looked up is the same as no file, so the answer is false and not an
  // error.
  EXPECT_FALSE(fs_->SameFile(a, (root_ / "nothing.rec").string()));
}

TEST(SystemFileSystem, CurrentDirectoryIsTheProcessOne) {
  EXPECT_EQ(fs::path(MakeSystemFileSystem()->CurrentDirectory()), fs::current_path());
}

// Renaming, write permission and protection on the disk.
class SystemFileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    path = (dir / "a.bin").string();
    std::ofstream(path, std::ios::binary) << "0123456789";
  }
  platform::ScratchDir scratch{"system_files_test"};
  fs::path dir = scratch.Path();
  std::string path;
  std::unique_ptr<FileSystem> files = MakeSystemFileSystem();
};

TEST_F(SystemFileNames, RenameReplacesTheTargetAndReportsAMissingSource) {
  const std::string target = (dir / "b.bin").string();
  std::ofstream(target, std::ios::binary) << "old";
  ASSERT_TRUE(files->RenameFile(path, target).ok());
  EXPECT_FALSE(fs::exists(path));
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "0123456789");
  // The first rename took path away, so the same call now has no source.
  const Status missing = files->RenameFile(path, target);
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(missing.cause().empty());
}

TEST_F(SystemFileNames, RenameNoReplaceLeavesAnExistingTarget) {
  const std::string other = (dir / "b.bin").string();
  std::ofstream(other) << "b";
  // The refusal must leave the source in place too, because the rename to c.bin below needs it.
  EXPECT_FALSE(files->RenameFileNoReplace(path, other).ok());
  EXPECT_EQ(fs::file_size(other), 1u);
  EXPECT_TRUE(files->RenameFileNoReplace(path, (dir / "c.bin").string()).ok());
  EXPECT_FALSE(fs::exists(path));
}


// Whether a user may write a file, asked as an ordinary user (a child process that gives up
// root when the tests run as root): a file of mode 444 may not be written, with the system's reason.
TEST_F(SystemFileNames, MayWriteTellsAReadOnlyFileWithTheSystemsReason) {
  // The child may run as user 65534, who needs search permission on this folder to reach the
  // files.
  fs::permissions(dir, fs::perms::all);
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string missing = (dir / "none").string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports by exit code: 9 when it cannot give up root, 2 when a missing file is
  // refused, 3 when the read-only file is allowed, 4 when the cause or the code is wrong. _exit
  // skips destructors and exit handlers, so the child does not clean up what the parent still
  // uses.
  if (child == 0) {
    // The group goes first: once setuid has given up root, setgid would be refused.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(9);
    if (!files->MayWrite(missing).ok()) _exit(2);
    const Status refused = files->MayWrite(path);
    if (refused.ok()) _exit(3);
    _exit(refused.cause() == "Permission denied" && refused.code() == Status::Code::kDenied ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SystemFileNames, CopyProtectionGivesTheModeAndTheOwner) {
  const std::string fresh = (dir / "fresh").string();
  std::ofstream(fresh) << "new";
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Giving a file to another user takes root, so the owner is set and checked only then.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  }
  const Status kept = files->KeepProtection(path, fresh);
  ASSERT_TRUE(kept.ok()) << kept.ToString();
  struct stat st {};
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  // Owner read and write make 0600 and group read 0040, together 0640.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (geteuid() == 0) {
    EXPECT_EQ(st.st_uid, 65534u);
  }
  EXPECT_TRUE(files->KeepProtection((dir / "none").string(), fresh).ok()) << "no file to take it from";
}


}  // namespace
}  // namespace platform
