// Page decoding and the two cleaning operations, strict mode on and off, with their promised
// results.
#include <cstdlib>

#include "grabber/parse/fuzz/fuzz_support.h"
#include "grabber/parse/page_text.h"
#include "grabber/parse/string_rules.h"
#include "grabber/parse/text_cleaning.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  grabber::fuzz::Input in(data, size);
  const uint8_t flags = in.Byte();
  const bool strict = flags & 1;
  const std::string alternative = (flags & 2) ? "&amp;" : "en";
  bool keepDoubleSlash = false;
  std::string text = in.Rest();
  const std::string original = text;

  // A decoded page never holds the byte of the wide marks.
  const std::string page = grabber::PageToProgramText(original, (flags & 4) ? "text/html; charset=utf-8" : "");
  if (page.find(grabber::kWideMark) != std::string::npos) std::abort();

  grabber::VerwijderTekens(strict, keepDoubleSlash, text);
  if (!text.empty()) {
    const auto first = static_cast<unsigned char>(text.front());
    if (first <= 0x20 || first == 0x7F || first == 0xA0 || text.back() == ' ') std::abort();
  }
  grabber::VerwijderAlleSpecialeTekens(strict, alternative, text);
  if (strict) {
    // Apart from the inserted ampersand text, only the strict set is left.
    const std::string bare = grabber::ReplaceAll(text, alternative, "", true);
    for (char c : bare) {
      if (!grabber::IsStrictChar(static_cast<unsigned char>(c))) std::abort();
    }
  }

  std::string untouched = original;
  grabber::VerwijderAlleSpecialeTekens(false, alternative, untouched);
  if (untouched != original) std::abort();
  return 0;
}
