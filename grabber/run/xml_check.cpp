/*
 * Decides whether a guide document is well-formed XML in two passes, without building a tree.
 * Decode first finds the encoding in the XML declaration and turns all bytes into code points in
 * text_; Document then follows the grammar over text_, from the prolog through one root element to
 * the end. The grammar methods share the position i_ and each moves it past what it accepted. On a
 * fault Fail keeps the message and returns false up the chain, and Check puts the line of i_ in
 * front, so i_ must stand at or near the fault at that moment.
 */
#include "grabber/run/xml_check.h"

#include <vector>

#include "common/utf8.h"
#include "grabber/run/xmltv_utf8.h"

namespace grabber {
namespace {

// For kLatin1 and kAscii a byte's value is its code point; kWindows1252 needs the table, and kUtf8
// alone uses more than one byte for a character.
enum class Encoding { kUtf8, kWindows1252, kLatin1, kAscii };

// Fills from the right, so short values get leading zeros: Hex(0xB, 4) gives "000B". Digits beyond
// the width are dropped; four are enough for the refused characters, which lie below U+10000.
std::string Hex(unsigned value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<size_t>(digits), '0');
  for (int d = digits - 1; d >= 0; --d, value >>= 4) text[static_cast<size_t>(d)] = kDigits[value & 0xF];
  return text;
}

// Refuses control characters other than tab, LF and CR, as well as surrogates, U+FFFE and U+FFFF.
// It serves both for decoded characters and for the values of numeric references.
bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsSpace(char32_t c) { return c == 0x20 || c == 0x9 || c == 0xD || c == 0xA; }

// The colon counts as an ordinary name character, so prefixes are not looked at separately.
bool IsNameStartChar(char32_t c) {
  return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
  return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}


// The code point of a Windows-1252 byte, taken from the one table of the program
// (Windows1252ToUtf8); U+FFFD for the five bytes that name no character.
char32_t Windows1252CodePoint(unsigned char byte) {
  // Built once, on the first call, because converting a string for each byte of a guide would be
  // slow. An unsigned char index always falls within the 256 entries.
  static const std::vector<char32_t> kTable = [] {
    std::vector<char32_t> table(256);
    for (int b = 0; b < 256; ++b) {
      const std::string utf8 = Windows1252ToUtf8(std::string(1, static_cast<char>(b)));
      size_t p = 0;
      if (!common::NextUtf8(utf8, p, table[static_cast<size_t>(b)])) table[static_cast<size_t>(b)] = 0xFFFD;
    }
    return table;
  }();
  return kTable[byte];
}

// Changes ASCII letters only, whatever the locale, which is enough for encoding names and the
// target "xml".
std::string Lower(std::string text) {
  for (char& ch : text) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return text;
}

// Good for one document: text_, i_ and error_ are not reset, so a second Check on the same object
// would start from the leftovers of the first.
class Checker {
 public:
  bool Check(std::string_view bytes, std::string& why) {
    // Document runs only after Decode succeeded, as it counts on text_ being complete and on a
    // closed declaration.
    if (!Decode(bytes) || !Document()) {
      why = "line " + std::to_string(LineAt()) + ": " + error_;
      return false;
    }
    return true;
  }

 private:
  // ---- bytes to characters -------------------------------------------------------------

  bool DecodeFail(const std::string& what) {
    // Nothing after the bad byte is in text_, so the end of text_ is the place of the fault and
    // LineAt counts the line feeds before it.
    i_ = text_.size();
    return Fail(what);
  }

  bool Decode(std::string_view bytes) {
    if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
      return Fail("the document is UTF-16, which no guide is written in");
    }
    size_t p = 0;
    const bool bom = bytes.substr(0, 3) == "\xEF\xBB\xBF";
    // The mark is skipped and never enters text_, so Document sees "<" as the first character.
    if (bom) p = 3;
    Encoding encoding = Encoding::kUtf8;
    // The blank after "<?xml" matters: "<?xml-stylesheet" is a processing instruction and is left
    // to Misc. The size test comes first so that bytes[p + 5] exists.
    if (bytes.substr(p, 5) == "<?xml" && bytes.size() > p + 5 && IsSpace(static_cast<unsigned char>(bytes[p + 5]))) {
      const size_t end = bytes.find("?>", p);
      if (end == std::string_view::npos) return Fail("the XML declaration is not closed");
      std::string name;
      if (!Declaration(bytes.substr(p + 5, end - p - 5), name)) return false;
      const std::string lower = Lower(name);
      // An empty name means that the declaration gave no encoding, and UTF-8 then applies.
      if (lower.empty() || lower == "utf-8" || lower == "utf8") {
        encoding = Encoding::kUtf8;
      } else if (lower == "windows-1252" || lower == "cp1252") {
        encoding = Encoding::kWindows1252;
      } else if (lower == "iso-8859-1" || lower == "iso_8859-1" || lower == "latin1" || lower == "latin-1") {
        encoding = Encoding::kLatin1;
      } else if (lower == "us-ascii" || lower == "ascii") {
        encoding = Encoding::kAscii;
      } else {
        return Fail("the declared encoding " + name + " is not one this check knows");
      }
      if (bom && encoding != Encoding::kUtf8) return Fail("a UTF-8 byte-order mark before encoding " + name);
      encodingName_ = name;
      // Copied byte by byte without decoding: what passed Declaration and the name list above is
      // ASCII only. Keeping the declaration in text_ keeps the line numbers right.
      for (size_t k = p; k < end + 2; ++k) text_ += static_cast<unsigned char>(bytes[k]);
      p = end + 2;
    }
    if (encodingName_.empty()) encodingName_ = "UTF-8 (no declaration names another)";
    while (p < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[p]);
      char32_t c = b;
      if (encoding == Encoding::kUtf8) {
        // b was read before NextUtf8 could move p, so the message shows the first byte of the
        // sequence that failed.
        if (!common::NextUtf8(bytes, p, c)) return DecodeFail("byte 0x" + Hex(b, 2) + " is not valid in " + encodingName_);
      } else {
        ++p;
        if (encoding == Encoding::kWindows1252) c = Windows1252CodePoint(b);
        // U+FFFD marks an unassigned byte only for Windows-1252; in a UTF-8 document it is a legal
        // character and passes.
        if ((encoding == Encoding::kWindows1252 && c == 0xFFFD) || (encoding == Encoding::kAscii && b >= 0x80)) {
          return DecodeFail("byte 0x" + Hex(b, 2) + " is not valid in " + encodingName_);
        }
      }
      if (!IsXmlChar(c)) return DecodeFail("character U+" + Hex(c, 4) + " is not allowed in XML");
      text_ += c;
    }
    return true;
  }

  // version="1.x" [encoding="..."] [standalone="yes|no"], in this order.
  bool Declaration(std::string_view attributes, std::string& encoding) {
    // The order here is the order the attributes must have; next is the first index still allowed.
    // After version it is 1, so a second version finds no match, k reaches 3 and the declaration
    // is refused. Standalone straight after version is fine, with k going from 1 to 2.
    static const char* const kNames[] = {"version", "encoding", "standalone"};
    size_t p = 0, next = 0;
    bool version = false;
    while (true) {
      while (p < attributes.size() && IsSpace(static_cast<unsigned char>(attributes[p]))) ++p;
      if (p == attributes.size()) break;
      const size_t eq = attributes.find('=', p);
      if (eq == std::string_view::npos) return Fail("the XML declaration is malformed");
      std::string name(attributes.substr(p, eq - p));
      while (!name.empty() && IsSpace(static_cast<unsigned char>(name.back()))) name.pop_back();
      p = eq + 1;
      while (p < attributes.size() && IsSpace(static_cast<unsigned char>(attributes[p]))) ++p;
      if (p == attributes.size() || (attributes[p] != '"' && attributes[p] != '\'')) {
        return Fail("the XML declaration is malformed");
      }
      // Looks for the same quote that opened the value, so the other kind may stand inside it.
      const size_t close = attributes.find(attributes[p], p + 1);
      if (close == std::string_view::npos) return Fail("the XML declaration is malformed");
      const std::string value(attributes.substr(p + 1, close - p - 1));
      p = close + 1;
      size_t k = next;
      while (k < 3 && name != kNames[k]) ++k;
      if (k == 3 || (k > 0 && !version)) return Fail("the XML declaration is malformed");
      next = k + 1;
      if (k == 0) {
        // Needs at least one digit after "1.", and nothing but digits: "1.0" and "1.1" pass, "1."
        // and "2.0" do not.
        version = value.size() >= 3 && value.compare(0, 2, "1.") == 0 &&
                  value.find_first_not_of("0123456789", 2) == std::string::npos;
        if (!version) return Fail("XML version " + value + " is not 1.x");
      } else if (k == 1) {
        encoding = value;
      } else if (value != "yes" && value != "no") {
        return Fail("the XML declaration is malformed");
      }
      // Attributes must be parted by a blank; version="1.0"encoding="UTF-8" fails here.
      if (p < attributes.size() && !IsSpace(static_cast<unsigned char>(attributes[p]))) {
        return Fail("the XML declaration is malformed");
      }
    }
    return version || Fail("the XML declaration has no version");
  }

  // ---- the grammar ---------------------------------------------------------------------

  bool Document() {
    // The same test as in Decode, which has already made sure that "?>" follows, so find cannot
    // miss.
    if (StartsWith(U"<?xml") && i_ + 5 < text_.size() && IsSpace(text_[i_ + 5])) i_ = text_.find(U"?>") + 2;
    if (!Misc()) return false;
    if (StartsWith(U"<!DOCTYPE")) {
      if (!Doctype() || !Misc()) return false;
    }
    if (i_ >= text_.size() || text_[i_] != '<') return Fail("there is no root element");
    // The names of the elements still open, innermost last. A root such as <tv/> adds nothing, so
    // the loop below is skipped.
    std::vector<std::u32string> open;
    if (!StartTag(open)) return false;
    while (!open.empty()) {
      if (i_ >= text_.size()) return Fail("the document ends inside element " + Narrow(open.back()));
      const char32_t c = text_[i_];
      bool ok = true;
      if (c == '<') {
        // The longer openers are tried before StartTag, which takes whatever is left after "<".
        // Other "<!" forms therefore end there with "a name was expected".
        if (StartsWith(U"</")) {
          ok = EndTag(open);
        } else if (StartsWith(U"<!--")) {
          ok = Comment();
        } else if (StartsWith(U"<![CDATA[")) {
          // The search begins behind the nine characters of the opener, and what lies between is
          // not examined: markup and "&" are plain text in CDATA.
          const size_t end = text_.find(U"]]>", i_ + 9);
          if (end == std::u32string::npos) return Fail("a CDATA section is not closed");
          i_ = end + 3;
        } else if (StartsWith(U"<?")) {
          ok = ProcessingInstruction();
        } else {
          ok = StartTag(open);
        }
      } else if (c == '&') {
        ok = Reference();
      } else {
        // XML forbids this sequence in text outside a CDATA section.
        if (StartsWith(U"]]>")) return Fail("\"]]>\" in text");
        ++i_;
      }
      if (!ok) return false;
    }
    if (!Misc()) return false;
    return i_ == text_.size() || Fail("content after the root element");
  }

  // Blanks, comments and processing instructions.
  bool Misc() {
    while (i_ < text_.size()) {
      if (IsSpace(text_[i_])) {
        ++i_;
      } else if (StartsWith(U"<!--")) {
        if (!Comment()) return false;
      } else if (StartsWith(U"<?")) {
        if (!ProcessingInstruction()) return false;
      } else {
        break;
      }
    }
    return true;
  }

  bool Comment() {
    // Starting behind the opener keeps its own dashes out of the search, so "<!-->" is not a whole
    // comment. The first "--" found must be the one of "-->"; in "<!-- a -- b -->" a blank follows
    // it and the comment is refused.
    const size_t end = text_.find(U"--", i_ + 4);
    if (end == std::u32string::npos) return Fail("a comment is not closed");
    if (end + 2 >= text_.size() || text_[end + 2] != '>') return Fail("\"--\" inside a comment");
    i_ = end + 3;
    return true;
  }

  bool ProcessingInstruction() {
    i_ += 2;
    std::u32string target;
    if (!Name(target)) return false;
    // The target is reserved in any case of letters. The real declaration never gets here, because
    // Document has stepped over it.
    if (Lower(Narrow(target)) == "xml") return Fail("an XML declaration that is not at the start");
    const size_t end = text_.find(U"?>", i_);
    if (end == std::u32string::npos) return Fail("a processing instruction is not closed");
    // A target may be followed directly by "?>", as in <?pi?>; otherwise a blank must part it from
    // its data.
    if (end != i_ && !IsSpace(text_[i_])) return Fail("a processing instruction is malformed");
    i_ = end + 2;
    return true;
  }

  // <!DOCTYPE name ...> without an internal subset (our documents have none).
  bool Doctype() {
    i_ += 9;
    if (i_ >= text_.size() || !IsSpace(text_[i_])) return Fail("the document type declaration is malformed");
    SkipSpace();
    std::u32string name;
    if (!Name(name)) return false;
    // The quote now open, or 0. Inside quotes ">" and "[" are part of an identifier and neither
    // end nor refuse the declaration.
    char32_t quote = 0;
    for (; i_ < text_.size(); ++i_) {
      const char32_t c = text_[i_];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        return Fail("a document type with an internal subset is not checked");
      } else if (c == '>') {
        ++i_;
        return true;
      }
    }
    return Fail("the document type declaration is not closed");
  }

  // Pushes the name for a tag that ends in ">" and leaves the stack alone for "/>", which has no
  // end tag to wait for.
  bool StartTag(std::vector<std::u32string>& open) {
    ++i_;
    std::u32string name;
    if (!Name(name)) return false;
    std::vector<std::u32string> attributes;
    while (true) {
      // A blank is needed before an attribute but not before the end of the tag, so its absence is
      // judged only after both endings were tried: <tv> passes, <tv a="1"b="2"> fails.
      const bool space = SkipSpace();
      if (StartsWith(U"/>")) {
        i_ += 2;
        return true;
      }
      if (StartsWith(U">")) {
        ++i_;
        open.push_back(name);
        return true;
      }
      if (i_ >= text_.size()) return Fail("the document ends inside the tag of " + Narrow(name));
      if (!space) return Fail("the tag of " + Narrow(name) + " is malformed");
      std::u32string attribute;
      if (!Name(attribute)) return false;
      for (const auto& seen : attributes) {
        if (seen == attribute) return Fail("attribute " + Narrow(attribute) + " appears twice");
      }
      attributes.push_back(attribute);
      SkipSpace();
      if (!StartsWith(U"=")) return Fail("attribute " + Narrow(attribute) + " has no value");
      ++i_;
      SkipSpace();
      if (i_ >= text_.size() || (text_[i_] != '"' && text_[i_] != '\'')) {
        return Fail("the value of attribute " + Narrow(attribute) + " is not quoted");
      }
      const char32_t quote = text_[i_++];
      while (true) {
        if (i_ >= text_.size()) return Fail("the value of attribute " + Narrow(attribute) + " is not closed");
        const char32_t c = text_[i_];
        if (c == quote) break;
        if (c == '<') return Fail("\"<\" in the value of attribute " + Narrow(attribute));
        // Reference moves i_ past the ";" itself, so a quote written as &quot; does not end the
        // value.
        if (c == '&') {
          if (!Reference()) return false;
        } else {
          ++i_;
        }
      }
      ++i_;
    }
  }

  // Called only while an element is open, so open.back() exists. Only the innermost element may be
  // closed, which is what enforces nesting.
  bool EndTag(std::vector<std::u32string>& open) {
    i_ += 2;
    std::u32string name;
    if (!Name(name)) return false;
    SkipSpace();
    if (!StartsWith(U">")) return Fail("the end tag of " + Narrow(name) + " is malformed");
    if (name != open.back()) return Fail("end tag " + Narrow(name) + " closes element " + Narrow(open.back()));
    ++i_;
    open.pop_back();
    return true;
  }

  // &name; for the five predefined entities, &#N; and &#xH; for XML characters.
  bool Reference() {
    const size_t start = i_;
    const size_t end = text_.find(';', i_);
    // Without a limit, a stray "&" would pair with some ";" far on in the text. Twelve leaves
    // eleven characters between the two, ample for "#x10FFFF".
    if (end == std::u32string::npos || end - start > 12) return Fail("\"&\" that starts no reference");
    const std::string body = Narrow(text_.substr(start + 1, end - start - 1));
    i_ = end + 1;
    if (body == "amp" || body == "lt" || body == "gt" || body == "quot" || body == "apos") return true;
    if (body.size() >= 2 && body[0] == '#') {
      const bool hex = body[1] == 'x';
      const std::string digits = body.substr(hex ? 2 : 1);
      if (!digits.empty() &&
          digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos) {
        char32_t value = 0;
        for (const char d : digits) {
          // For a letter, | 0x20 makes it lower case: "E" gives 14, so &#xE9; becomes 14 * 16 + 9
          // = 233.
          const char32_t digit = d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10;
          // Stops growing once past the last code point, or a long number could wrap round to a
          // valid one: &#x100000041; would come out as 0x41. Here it stays at 0x1000000 and
          // IsXmlChar refuses it.
          value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + digit;
        }
        if (IsXmlChar(value)) return true;
        return Fail("reference &" + body + "; names no XML character");
      }
    }
    // Back to the "&", since the body may hold line feeds and the message should name the line
    // where the reference starts.
    i_ = start;
    return Fail("reference &" + body + "; is not defined");
  }

  // Leaves i_ behind the name. When no name starts here, i_ and name stay unchanged.
  bool Name(std::u32string& name) {
    const size_t start = i_;
    if (i_ < text_.size() && IsNameStartChar(text_[i_])) {
      ++i_;
      while (i_ < text_.size() && IsNameChar(text_[i_])) ++i_;
    }
    if (i_ == start) return Fail("a name was expected");
    name = text_.substr(start, i_ - start);
    return true;
  }

  // Tells whether there was a blank at all, which StartTag needs between attributes.
  bool SkipSpace() {
    const size_t start = i_;
    while (i_ < text_.size() && IsSpace(text_[i_])) ++i_;
    return i_ != start;
  }

  // At the end of text_ the rest is empty and the answer is false. Past the end substr would
  // throw, so no method may move i_ beyond text_.size().
  bool StartsWith(std::u32string_view what) const { return std::u32string_view(text_).substr(i_, what.size()) == what; }

  // Names and references in messages: ASCII as it is, other characters as "?".
  static std::string Narrow(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  }

  // Returns false so that callers can write return Fail(...). The first message stays if another
  // follows.
  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = what;
    return false;
  }

  // The line of the place where checking stopped (counting from 1).
  size_t LineAt() const {
    size_t line = 1;
    // Only LF counts, so CR LF is one line end.
    for (size_t k = 0; k < i_ && k < text_.size(); ++k) line += text_[k] == '\n' ? 1 : 0;
    return line;
  }

  std::u32string text_;
  size_t i_ = 0;
  std::string encodingName_;
  std::string error_;
};

class OwnXmlCheck : public XmlCheck {
 public:
  bool WellFormed(std::string_view document, std::string& why) const override {
    // A new Checker for each call, so one OwnXmlCheck can judge many documents in turn.
    return Checker().Check(document, why);
  }
};

}  // namespace

std::unique_ptr<XmlCheck> MakeOwnXmlCheck() { return std::make_unique<OwnXmlCheck>(); }

}  // namespace grabber
