// The system's side of the guide check on Linux: libxml2, which reads the declared encoding
// through iconv and applies every well-formedness rule of XML 1.0.
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "grabber/run/xml_check.h"

namespace grabber {
namespace {

// The first error of a parse: the one that says what went wrong (later ones follow from it),
// and the first line number reported.
struct FirstError {
  bool seen = false;
  std::string message;
  int line = 0;
};

void CollectError(void* data, xmlErrorPtr error) {
  auto* first = static_cast<FirstError*>(data);
  if (error == nullptr || error->level < XML_ERR_ERROR) return;
  // An error of the encoding layer carries no line; the parser's error that follows it does.
  if (first->seen) {
    if (first->line == 0) first->line = error->line;
    return;
  }
  first->seen = true;
  first->message = error->message != nullptr ? error->message : "not well-formed";
  while (!first->message.empty() && (first->message.back() == '\n' || first->message.back() == ' ')) {
    first->message.pop_back();
  }
  first->line = error->line;
}

// libxml2 writes some errors (of the encoding layer) through its generic channel as well;
// they are in the collected error already.
void IgnoreGeneric(void*, const char*, ...) {}

class Libxml2Check : public XmlCheck {
 public:
  Libxml2Check() {
    static std::once_flag init;
    std::call_once(init, [] { xmlInitParser(); });
  }

  bool WellFormed(std::string_view document, std::string& why) const override {
    if (document.size() > static_cast<size_t>(INT_MAX)) {
      why = "the document is larger than the parser takes";
      return false;
    }
    FirstError first;
    xmlSetStructuredErrorFunc(&first, CollectError);
    xmlSetGenericErrorFunc(nullptr, IgnoreGeneric);
    // A parse that builds nothing: no callbacks, so no tree of the whole guide in memory, no
    // external document type and no entity loaded; only the bytes given are read.
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    const int status = xmlSAXUserParseMemory(&sax, nullptr, document.data(), static_cast<int>(document.size()));
    const bool ok = status == 0 && !first.seen;
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    if (!ok) {
      why = (first.line > 0 ? "line " + std::to_string(first.line) + ": " : std::string()) +
            (first.seen ? first.message : std::string("not well-formed"));
    }
    return ok;
  }
};

}  // namespace

std::unique_ptr<XmlCheck> MakeSystemXmlCheck() { return std::make_unique<Libxml2Check>(); }

}  // namespace grabber
