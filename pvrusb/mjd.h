// The receiver's dates are Modified Julian Days (ExtractMjd, MakeMjd, the directory entry's
// 16-bit day): days counted from 1858-11-17.
#pragma once

#include <chrono>

namespace pvrusb {

inline constexpr std::chrono::sys_days kMjdEpoch{std::chrono::year{1858} / std::chrono::November / 17};

}  // namespace pvrusb
