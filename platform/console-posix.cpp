/*
 * Sends console output to a C stdio stream and turns Windows-1252 text into UTF-8 for display.
 * Write and Print pass bytes through unconverted, so a caller with Windows-1252 text runs it
 * through Windows1252ForConsole first.
 */
#include <stdio.h>
#include <unistd.h>

#include "common/utf8.h"
#include "common/windows1252.h"
#include "platform/console.h"

namespace platform {
namespace {

// One standard stream: bytes go out as they are, each flushed at once.
class StreamConsole : public Console {
 public:
  explicit StreamConsole(FILE* stream) : stream_(stream) {}
  void Write(std::string_view text) override {
    fwrite(text.data(), 1, text.size(), stream_);
    fflush(stream_);
  }
  void Print(std::string_view text) override {
    fwrite(text.data(), 1, text.size(), stream_);
    fputc('\n', stream_);
    fflush(stream_);
  }
  bool IsTerminal() const override { return isatty(fileno(stream_)) != 0; }

 private:
  // Borrowed: the console never closes it.
  FILE* stream_;
};

}  // namespace

std::unique_ptr<Console> MakeStdoutConsole() { return std::make_unique<StreamConsole>(stdout); }
std::unique_ptr<Console> MakeStderrConsole() { return std::make_unique<StreamConsole>(stderr); }

std::string ToOem(std::string_view text) { return std::string(text); }

std::string Windows1252ForConsole(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char byte : text) {
    const char32_t c = common::Windows1252Character(static_cast<unsigned char>(byte));
    // A zero character marks an undefined byte unless the byte itself is zero, so 0x81 becomes "?"
    // while a real NUL is kept.
    if (c == 0 && byte != 0) {
      out.push_back('?');
    } else {
      common::AppendUtf8(c, out);
    }
  }
  return out;
}

}  // namespace platform
