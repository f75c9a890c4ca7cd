/*
 * Checks that a buffer can be written from its first to its last byte, and that an impossible size
 * gives an empty pointer.
 */
#include "platform/io_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

TEST(IoBuffer, EverySizeGivesWritableMemoryOfThatSize) {
  // The sizes lie on both sides of 2 MiB, where the Linux allocation changes its method.
  for (const size_t size : {size_t{1}, size_t{4096}, size_t{65024}, (size_t{2} << 20) - 1, size_t{2} << 20,
                            (size_t{3} << 20) + 5}) {
    platform::IoBuffer buffer = platform::AllocateIoBuffer(size);
    ASSERT_NE(buffer, nullptr) << size;
    std::memset(buffer.get(), 0xA5, size);
    EXPECT_EQ(buffer[0], 0xA5) << size;
    EXPECT_EQ(buffer[size - 1], 0xA5) << size;
  }
}

TEST(IoBuffer, MemoryThatCannotBeHadGivesNone) {
  // Rounding this size up to whole 2 MiB pages would overflow size_t.
  EXPECT_EQ(platform::AllocateIoBuffer(std::numeric_limits<size_t>::max() - 100), nullptr);
}

}  // namespace
