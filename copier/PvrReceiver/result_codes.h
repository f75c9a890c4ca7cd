// The Windows error numbers the receiver component reports and the result codes of its
// directory search, named once for the component and for the command line that tests them.
#pragma once

#include <cstdint>

namespace copier {

// Handle operations return their negatives.
inline constexpr int32_t kErrorFileNotFound = 2;
inline constexpr int32_t kErrorPathNotFound = 3;
inline constexpr int32_t kErrorTooManyOpenFiles = 4;
inline constexpr int32_t kErrorAccessDenied = 5;
inline constexpr int32_t kErrorInvalidHandle = 6;
inline constexpr int32_t kErrorNotEnoughMemory = 14;
inline constexpr int32_t kErrorInvalidParameter = 87;
inline constexpr int32_t kErrorInvalidName = 123;
inline constexpr int32_t kErrorNegativeSeek = 131;
inline constexpr int32_t kErrorSeekOnDevice = 132;  // a seek while the receiver is not connected

// Results of FindFirst and FindNext, besides the component's own codes (not connected, a
// failed exchange, a mask error).
inline constexpr int32_t kFindOk = 0;
inline constexpr int32_t kFindNoMoreFiles = kErrorFileNotFound;
inline constexpr int32_t kFindPathNotFound = kErrorPathNotFound;

}  // namespace copier
