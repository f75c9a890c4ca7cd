// Open files by handle on the disk: modes, sharing, seeking, end of file, partial files.
#include "platform/file_system.h"
#include "platform/pc_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/testing/scratch_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class PcFile : public ::testing::Test {
 protected:
  // Leaves ten bytes whose digit equals its own offset, so the text a read returns shows the
  // position it started from. The stream is a temporary and is closed at the end of the statement,
  // before a test opens the file.
  void SetUp() override {
    path = (dir / "a.bin").string();
    std::ofstream(path, std::ios::binary) << "0123456789";
  }
  // Each test has its own folder: the test runner runs tests in parallel processes.
  platform::ScratchDir scratch{"pc_file_test"};
  // Must stay below scratch: members are initialised in the order they are declared, and this one
  // is read from scratch.
  fs::path dir = scratch.Path();
  std::string path;
  std::unique_ptr<FileSystem> files = MakeSystemFileSystem();
};

TEST_F(PcFile, ReadSeekAndClose) {
  const int32_t h = files->FileOpen(path, 0);
  ASSERT_GE(h, 0);
  char b[4];
  EXPECT_EQ(files->FileSeek(h, 3, 0), 3);
  EXPECT_EQ(files->FileRead(h, b, 4), 4);
  EXPECT_EQ(std::string(b, 4), "3456");
  // Origin 2 counts from the end: 10 - 2 = 8. Two bytes remain, so the four-byte read gives 2 and
  // the one after it gives 0, which means end of file and not an error.
  EXPECT_EQ(files->FileSeek(h, -2, 2), 8);
  EXPECT_EQ(files->FileRead(h, b, 4), 2);
  EXPECT_EQ(files->FileRead(h, b, 4), 0);
  // A position before the start of the file is refused with -1.
  EXPECT_EQ(files->FileSeek(h, -1, 0), -1);
  EXPECT_EQ(files->FileWrite(h, "x", 1), -1) << "opened for reading";
  files->FileClose(h);
}

TEST_F(PcFile, CreateEmptiesAndSetEndOfFileCuts) {
  const int32_t h = files->FileCreate(path);
  ASSERT_GE(h, 0);
  // A seek to the end returns the size, so 0 shows that the ten bytes from SetUp are gone.
  EXPECT_EQ(files->FileSeek(h, 0, 2), 0);
  EXPECT_EQ(files->FileWrite(h, "abcdef", 6), 6);
  // FileSetEnd cuts at the current position, so this seek decides the final size: six bytes
  // written, two kept.
  EXPECT_EQ(files->FileSeek(h, 2, 0), 2);
  EXPECT_TRUE(files->FileSetEnd(h));
  files->FileClose(h);
  EXPECT_EQ(fs::file_size(path), 2u);
}

TEST_F(PcFile, CreateGivesAnEmptyWritableFileWhateverWasThere) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: no file
  };
  const Case cases[] = {{"absent.bin", nullptr}, {"empty.bin", ""}, {"full.bin", "0123456789"}};
  for (const Case& c : cases) {
    const std::string p = (dir / c.name).string();
    // An empty string still creates a file of no bytes, which is a different case from nullptr,
    // where the name stays free.
    if (c.before != nullptr) std::ofstream(p, std::ios::binary) << c.before;
    const int32_t h = files->FileCreate(p);
    ASSERT_GE(h, 0) << c.name;
    EXPECT_EQ(files->FileSeek(h, 0, 2), 0) << c.name;
    EXPECT_EQ(files->FileWrite(h, "ab", 2), 2) << c.name;
    files->FileClose(h);
    EXPECT_EQ(fs::file_size(p), 2u) << c.name;
  }
}

// Two modes for opening the same file, one after the other while the first is still open, and
// whether the second may succeed. The low four bits are 0 in every row, so both opens only read
// and just the sharing part differs.
struct ShareCase {
  uint32_t first, second;
  bool allowed;
};

class PcSharing : public PcFile, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(PcSharing, SecondOpenFollowsTheSharing) {
  const int32_t a = files->FileOpen(path, GetParam().first);
  ASSERT_GE(a, 0);
  const int32_t b = files->FileOpen(path, GetParam().second);
  EXPECT_EQ(b >= 0, GetParam().allowed);
  // In the refused rows b is negative, so FileClose has to accept the result of a failed open.
  files->FileClose(b);
  files->FileClose(a);
}

INSTANTIATE_TEST_SUITE_P(Modes, PcSharing,
                         ::testing::Values(ShareCase{16, 16, false}, ShareCase{0, 64, true}, ShareCase{64, 64, true},
                                           ShareCase{32, 32, true}, ShareCase{32, 16, false}, ShareCase{48, 64, true},
                                           ShareCase{48, 32, false}));

TEST_F(PcFile, BadModesAndMissingFilesFail) {
  EXPECT_EQ(files->FileOpen(path, 3), -1);
  EXPECT_EQ(files->FileOpen(path, 80), -1);
  EXPECT_EQ(files->FileOpen((dir / "none").string(), 0), -1);
  // Asked right after a failed open, because the text describes the last failure on this thread.
  EXPECT_FALSE(files->FileErrorText().empty());
  EXPECT_EQ(files->FileOpen(dir.string(), 0), -1) << "a folder is no file";
  // Creating a file does not create the folders above it.
  EXPECT_EQ(files->FileCreate((dir / "no" / "x").string()), -1);
}

TEST_F(PcFile, KernelCopyMovesBytesFromPositionToPositionAndStopsAtTheEnd) {
  const int32_t from = files->FileOpen(path, 0);
  const std::string target = (dir / "c.bin").string();
  const int32_t to = files->FileCreate(target);
  ASSERT_GE(from, 0);
  ASSERT_GE(to, 0);
  // Both positions are moved off 0 first: the source has six bytes left from offset 4 and the
  // destination stands at 2, behind "ab". A copy that ignored either position would give other
  // content.
  ASSERT_EQ(files->FileSeek(from, 4, 0), 4);
  ASSERT_EQ(files->FileWrite(to, "ab", 2), 2);
  int64_t total = 0;
  // One call may move fewer bytes than asked, so the loop adds up what each call reports until 0
  // marks the end of the source. With six bytes left and 4 asked, that can be 4, 2 and 0.
  for (int64_t n = 0; (n = files->FileKernelCopy(from, to, 4)) != 0; total += n) {
    // A system without the call answers before copying anything; on Linux it is there.
    ASSERT_GT(n, 0) << files->FileErrorText();
  }
  EXPECT_EQ(total, 6);
  // Offset 0 from origin 1 moves nothing and returns the current position: 2 + 6 = 8.
  EXPECT_EQ(files->FileSeek(to, 0, 1), 8) << "the destination's position moved on";
  files->FileClose(from);
  files->FileClose(to);
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ab456789");
}

TEST_F(PcFile, KernelCopyIntoAFileOpenedForReadingIsAFailureNotACopy) {
  // Both opens use 64, which lets others read and write, so the second is not refused for its
  // sharing. Their access bits are 0, so neither handle can be written to.
  const int32_t from = files->FileOpen(path, 64);
  const int32_t to = files->FileOpen(path, 64);
  ASSERT_GE(from, 0);
  ASSERT_GE(to, 0);
  // The failure must be negative, since a copy loop would take 0 for the end of the source and
  // report success.
  EXPECT_LT(files->FileKernelCopy(from, to, 4), 0);
  files->FileClose(from);
  files->FileClose(to);
}

// Partial files: never through a link, never a file this user did not make, held against a
// second open, and created only where nothing has the name.
TEST_F(PcFile, PartialFilesAreOnlyNewOrOwnRegularFiles) {
  const std::string part = (dir / ".p.part").string();
  const int32_t h = files->FilePartialOpen(part, kFmPartialNew);
  ASSERT_GE(h, 0) << files->FileErrorText();
  EXPECT_EQ(files->FileWrite(h, "abc", 3), 3);
  EXPECT_EQ(files->FilePartialOpen(part, kFmPartialNew), -1) << "the name exists";
  EXPECT_EQ(files->FilePartialOpen(part, kFmPartialTake), -1) << "held by the first open";
  files->FileClose(h);
  // Closing the first handle let go of the hold, so the same name can now be taken.
  const int32_t again = files->FilePartialOpen(part, kFmPartialTake);
  ASSERT_GE(again, 0) << files->FileErrorText();
  EXPECT_EQ(files->FileSeek(again, 0, 2), 3) << "taken as it is";
  files->FileClose(again);
  const int32_t emptied = files->FilePartialOpen(part, kFmPartialTakeEmpty);
  ASSERT_GE(emptied, 0);
  EXPECT_EQ(files->FileSeek(emptied, 0, 2), 0);
  files->FileClose(emptied);

  // A link to a file outside: neither created through nor taken, and the target is untouched.
  const std::string link = (dir / ".l.part").string();
  // The link leads to the ten-byte file from SetUp, so a mode that followed it would find a
  // regular file this user owns.
  fs::create_symlink(path, link);
  for (uint32_t mode : {kFmPartialNew, kFmPartialTake, kFmPartialTakeEmpty, kFmPartialHold}) {
    EXPECT_EQ(files->FilePartialOpen(link, mode), -1) << mode;
  }
  // Still ten bytes, so kFmPartialTakeEmpty did not empty the target through the link.
  EXPECT_EQ(fs::file_size(path), 10u);
  EXPECT_TRUE(MakeSystemFileSystem()->NameTaken(link));
  // With the target gone, a check that follows links would call the name free, and a create that
  // follows them would make a file at the target.
  fs::remove(path);
  EXPECT_TRUE(MakeSystemFileSystem()->NameTaken(link)) << "a dangling link still has the name";
  EXPECT_EQ(files->FilePartialOpen(link, kFmPartialNew), -1);
  EXPECT_FALSE(fs::exists(path)) << "nothing was created at the link's target";

  // A file with a second name, or another user's, is not one this program made.
  const std::string linked = (dir / ".h.part").string();
  std::ofstream(linked) << "x";
  // The content now has two names, so writing through one would also change what the other shows.
  fs::create_hard_link(linked, dir / "other-name");
  EXPECT_EQ(files->FilePartialOpen(linked, kFmPartialTake), -1);
  // Giving a file to another user normally takes root, so this part runs only then.
  if (geteuid() == 0) {
    const std::string foreign = (dir / ".f.part").string();
    std::ofstream(foreign) << "x";
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_EQ(files->FilePartialOpen(foreign, kFmPartialTake), -1);
  }
}

// A file system that stops taking bytes in the middle of a write (here the file size limit,
// as a full disk does): the bytes written are counted, with the system's reason.
TEST_F(PcFile, AWriteCutShortCountsTheBytesTheFileHolds) {
  // The size limit holds for a whole process and a lowered hard limit cannot normally be raised
  // again, so it is set in a child. Each exit code names the step that failed.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process when the limit is passed. Ignored, it lets the write
    // fail with an error that can be checked.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(9);
    const int32_t h = files->FileCreate(path);
    const std::string bytes(300, 'x');
    // 300 bytes are asked and 100 fit, so the short count comes back instead of -1, and the reason
    // is still kept for FileErrorText.
    if (files->FileWrite(h, bytes.data(), 300) != 100) _exit(2);
    if (files->FileErrorText() != "File too large") _exit(3);
    // The file is already at its limit, so no byte is written and the result is -1.
    if (files->FileWrite(h, bytes.data(), 10) != -1) _exit(4);
    // _exit skips the destructors and exit handlers the child copied from the test process, which
    // must run in the parent alone.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fs::file_size(path), 100u);
}

}  // namespace
}  // namespace platform
