#include "copier/cli/resume.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "copier/cli/fakes/receiver_port.h"

namespace copier {
namespace {

using ::testing::ElementsAre;

std::string Bytes(size_t n) {
  std::string data(n, '\0');
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>(i * 31 + (i >> 8));
  return data;
}

TEST(SampleBlocks, EveryBlockOfASmallFileTheEndsAndEightBetweenOfALargeOne) {
  EXPECT_THAT(SampleBlocks(0, 16), ElementsAre());
  EXPECT_THAT(SampleBlocks(40, 16), ElementsAre(0, 16, 32));
  EXPECT_THAT(SampleBlocks(160, 16), ElementsAre(0, 16, 32, 48, 64, 80, 96, 112, 128, 144));
  // 1000 blocks: 0, 999 and eight at steps of 111.
  EXPECT_THAT(SampleBlocks(16000, 16),
              ElementsAre(0, 111 * 16, 222 * 16, 333 * 16, 444 * 16, 555 * 16, 666 * 16, 777 * 16, 888 * 16, 999 * 16));
  // A short last block is sampled from its start.
  EXPECT_EQ(SampleBlocks(16005, 16).back(), 1000 * 16);
}

class ResumeCompare : public ::testing::Test {
 protected:
  int64_t BytesRead() const {
    int64_t n = 0;
    for (int32_t r : disk.readCounts) n += r;
    return n;
  }
  FakeDisk disk;
  platform::FakeFileSystem pc;
  FakeStream source{disk, pc.files, "src"};
  FakeStream dest{disk, pc.files, "dst"};
};

TEST_F(ResumeCompare, APartialFileIsResumedOnlyWhenEverySampleAgrees) {
  const std::string data = Bytes(16000);
  struct Case {
    std::vector<size_t> changed;  // source bytes changed after the partial file was written
    int64_t kept;
  };
  const std::vector<Case> cases = {
      {{}, 8000},
      {{5}, 0},     // the first block
      {{7990}, 0},  // the last block it holds
      {{110 * 16 + 3}, 0},  // a block between (of 500 blocks: 0, 55, 110, ...)
      {{9000}, 8000},  // past what it holds: the copy writes that part anew
  };
  for (const Case& c : cases) {
    pc.files["src"] = data;
    pc.files["dst"] = data.substr(0, 8000);
    for (size_t k : c.changed) pc.files["src"][k] ^= 0x55;
    disk.readCounts.clear();
    source.Seek64(0, 0);
    dest.Seek64(0, 0);
    EXPECT_EQ(ResumePoint(source, dest, 16000, 16), c.kept) << ::testing::PrintToString(c.changed);
    EXPECT_EQ(source.Seek64(0, 1), c.kept);
    EXPECT_EQ(dest.Seek64(0, 1), c.kept);
    // At most ten blocks on each side.
    EXPECT_LE(BytesRead(), 2 * 10 * 16);
  }
}

TEST_F(ResumeCompare, AWholeDestinationIsCompleteOnlyWhenEverySampleAgrees) {
  const std::string data = Bytes(16000);
  for (size_t changed : {size_t{1000} * 16 - 1, size_t{0}, size_t{555 * 16 + 8}}) {
    pc.files["src"] = data;
    pc.files["dst"] = data;
    EXPECT_TRUE(AlreadyComplete(source, dest, 16000, 16));
    pc.files["src"][changed] ^= 1;
    disk.readCounts.clear();
    EXPECT_FALSE(AlreadyComplete(source, dest, 16000, 16)) << changed;
    EXPECT_LE(BytesRead(), 2 * 10 * 16);
    EXPECT_EQ(source.Seek64(0, 1), 0);
  }
  pc.files["dst"] = data.substr(0, 15999);
  pc.files["src"] = data;
  EXPECT_FALSE(AlreadyComplete(source, dest, 16000, 16));
}

}  // namespace
}  // namespace copier
