#include <stdio.h>
#include <unistd.h>

#include "platform/console.h"

namespace platform {
namespace {

class StdoutConsole : public Console {
 public:
  void Write(std::string_view text) override {
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
  }
  void Print(std::string_view text) override {
    fwrite(text.data(), 1, text.size(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
  }
  bool IsTerminal() const override { return isatty(fileno(stdout)) != 0; }
};

}  // namespace

std::unique_ptr<Console> MakeStdoutConsole() { return std::make_unique<StdoutConsole>(); }

std::string ToOem(std::string_view text) { return std::string(text); }

}  // namespace platform
