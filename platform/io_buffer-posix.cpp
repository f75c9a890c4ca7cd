#include <sys/mman.h>

#include <cstdlib>

#include "platform/io_buffer.h"

namespace platform {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

void IoBufferFree::operator()(uint8_t* memory) const noexcept { std::free(memory); }

IoBuffer AllocateIoBuffer(size_t size) {
  if (size < kHugePage) return IoBuffer(static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size)));
  if (size > SIZE_MAX - kHugePage) return IoBuffer();
  const size_t whole = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* memory = nullptr;
  if (posix_memalign(&memory, kHugePage, whole) != 0) return IoBuffer();
#ifdef MADV_HUGEPAGE
  // Only a wish: where the system gives no huge pages the buffer works the same.
  madvise(memory, whole, MADV_HUGEPAGE);
#endif
  return IoBuffer(static_cast<uint8_t*>(memory));
}

}  // namespace platform
