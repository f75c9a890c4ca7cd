#include <gtest/gtest.h>

#include <cstdint>

#include "platform/io_buffer.h"

namespace {

// Huge pages can back only memory that starts on their boundary.
TEST(IoBufferPosix, ABufferOfAHugePageOrMoreStartsOnItsBoundary) {
  for (const size_t size : {size_t{2} << 20, (size_t{2} << 20) + 1, size_t{64} << 20}) {
    platform::IoBuffer buffer = platform::AllocateIoBuffer(size);
    ASSERT_NE(buffer, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.get()) % (uintptr_t{2} << 20), 0u) << size;
  }
}

}  // namespace
