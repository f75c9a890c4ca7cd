// Page splitting with a day window taken from the first input bytes.
#include <cstdlib>

#include "grabber/parse/fuzz/fuzz_support.h"
#include "grabber/parse/page_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static grabber::PageLineTable table;
  grabber::fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  common::LocalDateTime day = grabber::GeenDagFilter;
  if (mode & 1) {
    day.year = 2000 + in.Byte() % 40;
    day.month = 1 + in.Byte() % 12;
    day.day = 1 + in.Byte() % 28;
    day.hour = in.Byte() % 24;
  }
  const std::string body = in.Rest();
  grabber::fuzz::DiscardLog log;
  int32_t count = -1;
  grabber::ZetHtmlBodyOmInStringList(log, body, table, count, day);
  if (count < 0 || count > 1000) std::abort();
  // The last counted slot may be one a final line end left unwritten.
  for (int32_t i = 1; i < count; ++i) {
    if (table[i].size() > body.size()) std::abort();
  }
  return 0;
}
