/*
 * Turns a document in memory into the bytes of a guide file, either unchanged or packed by zlib as
 * one gzip stream. GuideFileBytes goes by its flag alone and looks at no name; the test of the
 * name is a separate call.
 */
#include "grabber/run/guide_file.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace grabber {

namespace {

constexpr size_t kChunk = 1 << 16;

// A gzip stream (a header without name and time) at the highest compression.
std::optional<std::string> Gzip(const std::string& document) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  if (deflateInit2(&stream, 9, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  std::string packed;
  std::vector<unsigned char> buffer(kChunk);
  size_t offset = 0;
  int status = Z_OK;
  do {
    const size_t n = std::min(document.size() - offset, kChunk);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(document.data() + offset));
    stream.avail_in = static_cast<uInt>(n);
    offset += n;
    // 150000 bytes go in as 65536, 65536 and 18928, the last with Z_FINISH. An empty document
    // finishes at once and still gives a complete stream.
    const int flush = offset == document.size() ? Z_FINISH : Z_NO_FLUSH;
    // A full buffer can mean that more output is waiting, so deflate runs again before the next
    // piece is set.
    do {
      stream.next_out = buffer.data();
      stream.avail_out = static_cast<uInt>(buffer.size());
      status = deflate(&stream, flush);
      if (status == Z_STREAM_ERROR) {
        deflateEnd(&stream);
        return std::nullopt;
      }
      packed.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  } while (status != Z_STREAM_END);
  deflateEnd(&stream);
  return packed;
}

}  // namespace

bool IsGzipName(const std::string& name) {
  // The size test comes first and keeps the indexes in range. Setting bit 0x20 makes a capital
  // letter small: 'G' (0x47) becomes 'g' (0x67).
  return name.size() >= 3 && name[name.size() - 3] == '.' && (name[name.size() - 2] | 0x20) == 'g' &&
         (name[name.size() - 1] | 0x20) == 'z';
}

std::optional<std::string> GuideFileBytes(const std::string& document, bool compress) {
  if (!compress) return document;
  return Gzip(document);
}

}  // namespace grabber
