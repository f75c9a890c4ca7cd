// boxferry's texts beside the fixed result lines: the prefix of every line on the error
// stream, the cause behind a result line, the usage shown when the command line cannot be
// used, and the help text (/?).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace copier {

// The start of every line boxferry writes on the error stream.
inline constexpr std::string_view kMessagePrefix = "boxferry: ";

// "boxferry: WHY".
std::string CauseLine(const std::string& why);

// The cause behind a fixed result line, on the error stream (errors, may be null): one line,
// so the fixed lines on standard output stay as scripts read them. An empty cause prints nothing.
void PrintCause(platform::Console* errors, const std::string& why);
// "boxferry: PATH: WHY", the path shown with control characters escaped.
void PrintCause(platform::Console* errors, const std::string& path, const std::string& why);

// Every switch and path in one line, shown after a command line that could not be used.
inline constexpr std::string_view kUsageLine =
    "Usage: boxferry Source [Destination] [/A] [/B:Size] [/D | /D:Days] [/N] [/S | /S:Idle] [/T] [/R] [/Q] [/L] [/?]";

// Names the argument that could not be used (refused; empty when no Source was given) and
// shows the usage, on the error stream (errors, may be null).
void ExplainSyntaxError(platform::Console* errors, const std::string& refused);

// The program's name and version ("boxferry 1.0.0"), for --version.
std::string VersionLine();

// The help text (/?), line by line.
std::vector<std::string> HelpLines();
// Prints the help text.
void ShowHelp(platform::Console& console);

}  // namespace copier
