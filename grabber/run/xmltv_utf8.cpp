#include "grabber/run/xmltv_utf8.h"

#include "grabber/parse/page_text.h"

namespace kavrel {

namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string Windows1252ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    AppendUtf8(out, Windows1252CodePointOf(b));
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
