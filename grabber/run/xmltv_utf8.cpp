#include "grabber/run/xmltv_utf8.h"

#include "common/utf8.h"
#include "common/windows1252.h"
#include "grabber/parse/page_text.h"

namespace grabber {

std::string Utf8ToWindows1252(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    if (!common::NextUtf8(text, i, c)) {
      c = 0xFFFD;
      ++i;
    }
    const int b = c < 0x80 ? static_cast<int>(c) : common::Windows1252Byte(c);
    if (b >= 0) {
      out += static_cast<char>(b);
    } else {
      out += "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
    }
  }
  return out;
}

bool DeclaresUtf8(const std::string& document) {
  if (document.rfind("<?xml", 0) != 0) return false;
  const size_t end = document.find("?>");
  const std::string declaration = document.substr(0, end);
  return declaration.find("encoding=\"UTF-8\"") != std::string::npos ||
         declaration.find("encoding=\"utf-8\"") != std::string::npos;
}

std::string XmltvDocumentInUtf8(const std::string& document) {
  // A document the writer made in UTF-8 is handed on as it is.
  if (DeclaresUtf8(document)) return document;
  // A declaration of the document's own encoding gives way to the one for UTF-8.
  std::string body = document;
  if (body.rfind("<?xml", 0) == 0) {
    const size_t end = body.find("?>");
    if (end != std::string::npos) {
      size_t next = end + 2;
      if (body.compare(next, 2, "\r\n") == 0) next += 2;
      body.erase(0, next);
    }
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + Windows1252ToUtf8(body);
}

}  // namespace grabber
