// The guide as media centres read it: the document's Windows-1252 bytes turned into UTF-8,
// with an XML declaration that says so. The grabber keeps Windows-1252 in its own files; this
// conversion happens only where grabber mode hands the guide on.
#pragma once

#include <string>

namespace kavrel {

// One Windows-1252 text in UTF-8. The five bytes that name no character in Windows-1252
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+FFFD.
std::string Windows1252ToUtf8(const std::string& text);

// The document in UTF-8 behind the declaration <?xml version="1.0" encoding="UTF-8"?> and CR LF;
// a declaration the document starts with is replaced.
std::string XmltvDocumentInUtf8(const std::string& document);

}  // namespace kavrel
