#include "copier/cli/progress.h"

#include <gtest/gtest.h>

namespace copier {
namespace {

TEST(FormatProgress, ShowsBytesPercentRateAndTimeLeft) {
  const struct {
    int64_t done, total, moved;
    uint32_t elapsed;
    const char* text;
  } cases[] = {
      {0, 1000, 0, 0, " 0 Bytes 0%"},
      {512, 0, 512, 0, " 512 Bytes"},
      {1048576, 2097152, 1048576, 1000, " 1048576 Bytes 50% 1024 KiB/s 0:01 left"},
      // A resumed copy: the rate and time left count only the bytes moved in this run.
      {3145728, 4194304, 1048576, 2000, " 3145728 Bytes 75% 512 KiB/s 0:02 left"},
      {1024, 1024 * 3601, 1024, 1000, " 1024 Bytes 0% 1 KiB/s 1:00:00 left"},
      {1000000, 1000000, 1000000, 977, " 1000000 Bytes 100% 999 KiB/s"},
      {10240, 1024000, 10240, 500, " 10240 Bytes 1% 20 KiB/s 0:50 left"},
      // Under 500 ms the rate (and the time left worked out from it) would be noise.
      {10240, 1024000, 10240, 499, " 10240 Bytes 1%"},
      {1000, 1000, 1000, 7, " 1000 Bytes 100%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatProgress(c.done, c.total, c.moved, c.elapsed), c.text) << c.text;
  }
}

}  // namespace
}  // namespace copier
