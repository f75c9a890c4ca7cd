// The guide's two encodings: UTF-8 (the grabber's own files by default, and every guide grabber
// mode hands on) and Windows-1252 (the grabber's own files with GuideEncoding=Windows-1252).
#pragma once

#include <string>

#include "grabber/parse/page_text.h"

namespace grabber {

// One UTF-8 text in Windows-1252; a character Windows-1252 lacks becomes its character
// reference, a byte that starts no UTF-8 sequence the reference of U+FFFD.
std::string Utf8ToWindows1252(const std::string& text);

// True when the document starts with an XML declaration naming UTF-8.
bool DeclaresUtf8(const std::string& document);

// The document in UTF-8 behind the declaration <?xml version="1.0" encoding="UTF-8"?> and CR LF.
// A document that declares UTF-8 is returned as it is; any other is read as Windows-1252 (a
// document without a declaration holds ASCII only, the same in both) and a declaration it
// starts with is replaced.
std::string XmltvDocumentInUtf8(const std::string& document);

}  // namespace grabber
