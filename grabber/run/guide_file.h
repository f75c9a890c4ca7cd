// Copies of the guide document: plain, or gzip-compressed (through zlib) when the name of the
// guide file ends in ".gz", which media centres read directly.
#pragma once

#include <string>

namespace kavrel {

// True when the name ends in ".gz" (in any letter case).
bool IsGzipName(const std::string& name);

// Copies source to destination, gzip-compressed when compress is set. Returns false when the
// source cannot be read or the destination cannot be written; a half-written destination is
// removed then.
bool CopyGuideFile(const std::string& source, const std::string& destination, bool compress);

}  // namespace kavrel
