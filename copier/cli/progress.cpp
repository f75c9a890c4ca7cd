#include "copier/cli/progress.h"

namespace copier {
namespace {

// A rate is shown once it is measured over at least this long; before, it is noise, and so
// is a time left worked out from it.
constexpr uint32_t kRateAfterMs = 500;

std::string TwoDigits(int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string Duration(int64_t seconds) {
  const int64_t hours = seconds / 3600;
  const int64_t minutes = seconds / 60 % 60;
  const int64_t rest = seconds % 60;
  if (hours > 0) return std::to_string(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(rest);
  return std::to_string(minutes) + ":" + TwoDigits(rest);
}

}  // namespace

std::string FormatProgress(int64_t done, int64_t total, int64_t moved, uint32_t elapsed_ms) {
  std::string text = " " + std::to_string(done) + " Bytes";
  if (total > 0) text += " " + std::to_string(done * 100 / total) + "%";
  if (elapsed_ms >= kRateAfterMs) {
    text += " " + std::to_string(moved * 1000 / 1024 / elapsed_ms) + " KiB/s";
    if (moved > 0 && total > done) {
      // Rounded up, so the last second still shows as one.
      const int64_t left_ms = (total - done) * elapsed_ms / moved;
      text += " " + Duration((left_ms + 999) / 1000) + " left";
    }
  }
  return text;
}

std::string FormatElapsed(uint32_t milliseconds) {
  std::string text;
  uint32_t rest = milliseconds;
  const uint32_t hours = rest / 1000 / 60 / 60;
  if (hours > 0) text += std::to_string(hours) + " hour ";
  rest -= hours * 3600000;
  const uint32_t minutes = rest / 60000;
  if (minutes > 0) text += std::to_string(minutes) + " min ";
  rest -= minutes * 60000;
  const uint32_t seconds = rest / 1000;
  if (seconds > 0) text += std::to_string(seconds) + " sec ";
  rest -= seconds * 1000;
  if (rest > 0) text += std::to_string(rest) + " msec ";
  text += "(" + std::to_string(milliseconds) + " msec)";
  return text;
}

}  // namespace copier
