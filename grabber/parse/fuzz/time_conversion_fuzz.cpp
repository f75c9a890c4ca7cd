// Time conversion of a channel-day of rows; the stop stamp never lies before the start.
#include <cstdlib>

#include "grabber/parse/fuzz/fuzz_support.h"
#include "grabber/parse/time_conversion.h"
#include "platform/fakes/clock.h"

namespace {

bool IsStamp(const std::string& s) {
  if (s.size() != 14) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  grabber::fuzz::Input in(data, size);
  const uint8_t flags = in.Byte();
  const bool intelligent = flags & 1;
  const bool logFailures = flags & 2;
  // The cast makes the byte signed, so offsets run from -9 to 9.
  const int32_t dagOffset = static_cast<int8_t>(in.Byte()) % 10;
  bool eveningSeen = false;
  bool keepDoubleSlash = false;
  platform::FakeClock clock(2008, 12, 31, 23, 59, 59);
  grabber::fuzz::DiscardLog log;

  const std::string rows = in.Rest();
  size_t from = 0;
  // With <= an empty input still gives one empty row, and so does the end of a text that closes
  // with a newline; from then passes the size and the loop ends.
  while (from <= rows.size()) {
    size_t end = rows.find('\n', from);
    if (end == std::string::npos) end = rows.size();
    std::string start, stop;
    const grabber::RowDay row{clock.Now(), dagOffset, intelligent, logFailures};
    grabber::MaakDatumStringVan(row, eveningSeen, keepDoubleSlash, log, rows.substr(from, end - from), start, stop);
    // Stamps of 14 digits sort as text in time order, so the string comparison means something
    // only once both IsStamp tests have passed.
    if (!IsStamp(start) || !IsStamp(stop) || stop < start) std::abort();
    from = end + 1;
  }
  return 0;
}
