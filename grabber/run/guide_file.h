// The bytes of a guide file: the document as it is, or gzip-compressed (through zlib) when the
// name of the guide file ends in ".gz", which media centres read directly.
#pragma once

#include <optional>
#include <string>

namespace grabber {

// True when the name ends in ".gz" (in any letter case).
bool IsGzipName(const std::string& name);

// The document, gzip-compressed when compress is set; nothing when compressing fails.
std::optional<std::string> GuideFileBytes(const std::string& document, bool compress);

}  // namespace grabber
