// Memory for a copy buffer: the program reads file data into it and writes it out again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

struct IoBufferFree {
  void operator()(uint8_t* memory) const noexcept;
};
using IoBuffer = std::unique_ptr<uint8_t[], IoBufferFree>;

// A buffer of size bytes, not written here; empty when the memory cannot be had. On Linux a
// buffer of 2 MiB or more starts on a 2 MiB boundary and asks for huge pages: the kernel's
// copies into and out of it and every pass over it need one address translation per 2 MiB
// instead of one per 4 KiB page. Its memory is still taken only as the copy first touches
// it, 2 MiB at a time.
IoBuffer AllocateIoBuffer(size_t size);

}  // namespace platform
