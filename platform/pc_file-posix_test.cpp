// PC low-level file functions: modes, sharing, seeking, end of file.
#include "platform/pc_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/fakes/scratch_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class PcFile : public ::testing::Test {
 protected:
  // Digit n stands at offset n, so a read's text tells where it began.
  void SetUp() override {
    path = (dir / "a.bin").string();
    std::ofstream(path, std::ios::binary) << "0123456789";
  }
  // Each test has its own folder: the test runner runs tests in parallel processes.
  platform::ScratchDir scratch{"pc_file_test"};
  // Read from scratch, which therefore has to be declared first.
  fs::path dir = scratch.Path();
  std::string path;
};

TEST_F(PcFile, ReadSeekAndClose) {
  const int32_t h = PcFileOpen(path, 0);
  ASSERT_GE(h, 0);
  char b[4];
  EXPECT_EQ(PcFileSeek(h, 3, 0), 3);
  EXPECT_EQ(PcFileRead(h, b, 4), 4);
  EXPECT_EQ(std::string(b, 4), "3456");
  // Two back from the end of ten bytes is 8. The next read is cut to the two bytes left, and the
  // read after that returns 0 for end of file.
  EXPECT_EQ(PcFileSeek(h, -2, 2), 8);
  EXPECT_EQ(PcFileRead(h, b, 4), 2);
  EXPECT_EQ(PcFileRead(h, b, 4), 0);
  // Refused, because the position would lie before the first byte.
  EXPECT_EQ(PcFileSeek(h, -1, 0), -1);
  EXPECT_EQ(PcFileWrite(h, "x", 1), -1) << "opened for reading";
  PcFileClose(h);
}

TEST_F(PcFile, CreateEmptiesAndSetEndOfFileCuts) {
  const int32_t h = PcFileCreate(path);
  ASSERT_GE(h, 0);
  // The end is at 0, so creating over the old file has emptied it.
  EXPECT_EQ(PcFileSeek(h, 0, 2), 0);
  EXPECT_EQ(PcFileWrite(h, "abcdef", 6), 6);
  // The position set here is where PcSetEndOfFile cuts, so "ab" stays and four bytes go.
  EXPECT_EQ(PcFileSeek(h, 2, 0), 2);
  EXPECT_TRUE(PcSetEndOfFile(h));
  PcFileClose(h);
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
    // Writing "" makes a file without bytes; only nullptr leaves the name unused.
    if (c.before != nullptr) std::ofstream(p, std::ios::binary) << c.before;
    const int32_t h = PcFileCreate(p);
    ASSERT_GE(h, 0) << c.name;
    EXPECT_EQ(PcFileSeek(h, 0, 2), 0) << c.name;
    EXPECT_EQ(PcFileWrite(h, "ab", 2), 2) << c.name;
    PcFileClose(h);
    EXPECT_EQ(fs::file_size(p), 2u) << c.name;
  }
}

// The modes of two overlapping opens of one file and whether the second is let in. All values are
// multiples of 16, so both opens only read, and a refusal comes from the sharing alone.
struct ShareCase {
  uint32_t first, second;
  bool allowed;
};

class PcSharing : public PcFile, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(PcSharing, SecondOpenFollowsTheSharing) {
  const int32_t a = PcFileOpen(path, GetParam().first);
  ASSERT_GE(a, 0);
  const int32_t b = PcFileOpen(path, GetParam().second);
  EXPECT_EQ(b >= 0, GetParam().allowed);
  // b is negative where the open was refused, and PcFileClose has to put up with that.
  PcFileClose(b);
  PcFileClose(a);
}

INSTANTIATE_TEST_SUITE_P(Modes, PcSharing,
                         ::testing::Values(ShareCase{16, 16, false}, ShareCase{0, 64, true}, ShareCase{64, 64, true},
                                           ShareCase{32, 32, true}, ShareCase{32, 16, false}, ShareCase{48, 64, true},
                                           ShareCase{48, 32, false}));

TEST_F(PcFile, BadModesAndMissingFilesFail) {
  // Access values end at 2, so 3 is invalid. 80 in the next line fails on its sharing part, which
  // ends at 64.
  EXPECT_EQ(PcFileOpen(path, 3), -1);
  EXPECT_EQ(PcFileOpen(path, 80), -1);
  EXPECT_EQ(PcFileOpen((dir / "none").string(), 0), -1);
  // Read before another call can fail and replace the text.
  EXPECT_FALSE(PcLastErrorText().empty());
  EXPECT_EQ(PcFileOpen(dir.string(), 0), -1) << "a folder is no file";
  EXPECT_EQ(PcFileCreate((dir / "no" / "x").string()), -1);
}

TEST_F(PcFile, RenameReplacesTheTargetAndReportsAMissingSource) {
  const std::string target = (dir / "b.bin").string();
  // The target exists with other content, so the rename has to replace it and may not fail on the
  // taken name.
  std::ofstream(target, std::ios::binary) << "old";
  ASSERT_TRUE(PcFileRename(path, target));
  EXPECT_FALSE(fs::exists(path));
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "0123456789");
  // The first rename used up the source name, so repeating the call is the missing-source case.
  EXPECT_FALSE(PcFileRename(path, target));
  EXPECT_FALSE(PcLastErrorText().empty());
}

TEST_F(PcFile, KernelCopyMovesBytesFromPositionToPositionAndStopsAtTheEnd) {
  const int32_t from = PcFileOpen(path, 0);
  const std::string target = (dir / "c.bin").string();
  const int32_t to = PcFileCreate(target);
  ASSERT_GE(from, 0);
  ASSERT_GE(to, 0);
  // Starts the source at 4 and, with the write below, the destination at 2, so the result shows
  // whether both positions are respected.
  ASSERT_EQ(PcFileSeek(from, 4, 0), 4);
  ASSERT_EQ(PcFileWrite(to, "ab", 2), 2);
  int64_t total = 0;
  // Keeps asking for 4 bytes until a call returns 0. A single call may move less, so only the sum
  // is checked: 10 - 4 = 6.
  for (int64_t n = 0; (n = PcKernelCopy(from, to, 4)) != 0; total += n) {
    // A system without the call answers before copying anything; on Linux it is there.
    ASSERT_GT(n, 0) << PcLastErrorText();
  }
  EXPECT_EQ(total, 6);
  // A seek by 0 from the current position just reads it: two bytes written and six copied make 8.
  EXPECT_EQ(PcFileSeek(to, 0, 1), 8) << "the destination's position moved on";
  PcFileClose(from);
  PcFileClose(to);
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ab456789");
}

TEST_F(PcFile, KernelCopyIntoAFileOpenedForReadingIsAFailureNotACopy) {
  // Mode 64 shares reading and writing, so the same file can be opened twice, while its access
  // part of 0 allows reading only.
  const int32_t from = PcFileOpen(path, 64);
  const int32_t to = PcFileOpen(path, 64);
  ASSERT_GE(from, 0);
  ASSERT_GE(to, 0);
  // Has to be below 0, as 0 would look like a finished copy.
  EXPECT_LT(PcKernelCopy(from, to, 4), 0);
  PcFileClose(from);
  PcFileClose(to);
}

}  // namespace
}  // namespace platform
