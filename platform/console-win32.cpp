#include <windows.h>

#include <stdio.h>
#include <io.h>

#include <vector>

#include "platform/console.h"

namespace platform {
namespace {

class StdoutConsole : public Console {
 public:
  // The copier converts the texts that need it with ToOem; bytes go out as they are.
  void Write(std::string_view text) override {
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
  }
  void Print(std::string_view text) override {
    fwrite(text.data(), 1, text.size(), stdout);
    // Lines end the Windows way; the stream is binary so no second conversion happens.
    fputs("\r\n", stdout);
    fflush(stdout);
  }
  bool IsTerminal() const override {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  }
};

}  // namespace

std::unique_ptr<Console> MakeStdoutConsole() {
  _setmode(_fileno(stdout), 0x8000 /* _O_BINARY */);
  return std::make_unique<StdoutConsole>();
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

}  // namespace platform
