#include <windows.h>

#include <stdio.h>
#include <io.h>

#include <vector>

#include "platform/console.h"

namespace platform {
namespace {

// One standard stream. The copier converts the texts that need it with ToOem; bytes go out
// as they are, each flushed at once, and every line ends in CR LF.
class StreamConsole : public Console {
 public:
  StreamConsole(FILE* stream, DWORD handle, const char* lineEnd)
      : stream_(stream), handle_(handle), lineEnd_(lineEnd) {}
  void Write(std::string_view text) override {
    fwrite(text.data(), 1, text.size(), stream_);
    fflush(stream_);
  }
  void Print(std::string_view text) override {
    fwrite(text.data(), 1, text.size(), stream_);
    fputs(lineEnd_, stream_);
    fflush(stream_);
  }
  bool IsTerminal() const override {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(handle_), &mode) != 0;
  }

 private:
  FILE* stream_;
  DWORD handle_;
  const char* lineEnd_;
};

}  // namespace

// Standard output is binary, so the line end is written whole and no second conversion happens.
std::unique_ptr<Console> MakeStdoutConsole() {
  _setmode(_fileno(stdout), 0x8000 /* _O_BINARY */);
  return std::make_unique<StreamConsole>(stdout, STD_OUTPUT_HANDLE, "\r\n");
}

// Standard error stays a text stream (other writers share it), which turns "\n" into CR LF.
std::unique_ptr<Console> MakeStderrConsole() {
  return std::make_unique<StreamConsole>(stderr, STD_ERROR_HANDLE, "\n");
}

// ANSI -> UTF-16 -> OEM, one character for one byte (both are single-byte code pages here);
// a character the OEM page lacks becomes the system's default character, never a longer text.
std::string ToOem(std::string_view text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  std::vector<wchar_t> wide(text.size());
  const int wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), length);
  if (wideLength != length) return std::string(text);
  std::string out(text.size(), '?');
  const int outLength =
      WideCharToMultiByte(CP_OEMCP, 0, wide.data(), wideLength, out.data(), length, nullptr, nullptr);
  if (outLength != length) return std::string(text);
  return out;
}

std::string Windows1252ForConsole(std::string_view text) { return std::string(text); }

}  // namespace platform
