#include "grabber/run/xmltv_utf8.h"

#include "common/utf8.h"
#include "grabber/parse/page_text.h"

namespace kavrel {

std::string Windows1252ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    common::AppendUtf8(Windows1252CodePointOf(b), out);
  }
  return out;
}

std::string XmltvDocumentInUtf8(const std::string& document) {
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

}  // namespace kavrel
