/*
 * Takes copy buffers from the C heap; zero bytes become one, because malloc(0) may return null,
 * which here means failure.
 */
#include <cstdlib>

#include "platform/io_buffer.h"

namespace platform {

void IoBufferFree::operator()(uint8_t* memory) const noexcept { std::free(memory); }

IoBuffer AllocateIoBuffer(size_t size) { return IoBuffer(static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size))); }

}  // namespace platform
