#include "grabber/run/xmltv_utf8.h"

namespace kavrel {

namespace {

// The code points of the bytes 0x80 to 0x9F; 0xFFFD where the byte names no character.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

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
    AppendUtf8(out, b >= 0x80 && b <= 0x9F ? kHighControls[b - 0x80] : static_cast<char32_t>(b));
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
