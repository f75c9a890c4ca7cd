// The text of the progress line shown on a terminal while a file is copied.
#pragma once

#include <cstdint>
#include <string>

namespace copier {

// " 1048576 Bytes 50% 1024 KiB/s 0:01 left": the bytes at the destination (done) out of the
// file's size (total, no percent when 0), the rate of the bytes moved in this run over the
// elapsed milliseconds (none before 500 ms passed), and the time left at that rate
// (m:ss, or h:mm:ss from an hour on; none while nothing moved or when done reached total).
std::string FormatProgress(int64_t done, int64_t total, int64_t moved, uint32_t elapsed_ms);

}  // namespace copier
