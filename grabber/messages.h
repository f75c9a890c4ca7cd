// The grabber's lines on the error stream: one prefix, one way to add a cause. Every module
// of the grabber that writes such a line writes it through here, so scripts see one form.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace grabber {

inline constexpr std::string_view kMessagePrefix = "kavreltoxml: ";

// "kavreltoxml: TEXT" and a line end.
inline void ErrorLine(std::ostream& errors, std::string_view text) {
  errors << kMessagePrefix << text << "\n";
}

// "TEXT: CAUSE", or TEXT alone when there is no cause to tell.
inline std::string WithCause(std::string_view text, std::string_view cause) {
  std::string line(text);
  if (!cause.empty()) line.append(": ").append(cause);
  return line;
}

}  // namespace grabber
