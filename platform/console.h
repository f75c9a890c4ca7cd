// Console output of a console program: whole lines for scripts, open lines for progress.
// Texts are bytes of the ANSI code page; ToOem turns them into the console's code page.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Console {
 public:
  virtual ~Console() = default;
  // Sends the text with no line break and flushes it at once.
  virtual void Write(std::string_view text) = 0;
  // Sends the text followed by a line break, flushed.
  virtual void Print(std::string_view text) = 0;
  // True when the output goes to a terminal (progress is shown only then).
  virtual bool IsTerminal() const = 0;
};

// Standard output of the process.
std::unique_ptr<Console> MakeStdoutConsole();
// Standard error of the process: where the causes behind result lines go.
std::unique_ptr<Console> MakeStderrConsole();

// Converts a text from the ANSI code page to the console's OEM code page, byte for byte (same
// length). Linux consoles take the bytes as they are, so there it returns the text unchanged.
std::string ToOem(std::string_view text);

// A Windows-1252 text (the grabber keeps its channel names so) as the error stream shows it:
// UTF-8 on Linux, whose terminals and journals read UTF-8 (a byte the code page leaves undefined
// becomes "?"); unchanged on Windows, where Windows-1252 is the ANSI code page.
std::string Windows1252ForConsole(std::string_view text);

}  // namespace platform
