// Whether a guide document is well-formed XML in the encoding it declares, asked before the
// document replaces what a media centre reads (the total file, the grabber-mode guide) and
// before a day file is reused. A document that fails is never installed.
//
// Two sides: the system's parser (libxml2 on Linux, xml_check-posix.cpp) and a checker of our
// own (xml_check.cpp), which the Windows program uses and whose rules follow XML 1.0: the
// declared encoding (none: UTF-8) must hold every byte, every character must be an XML
// character, elements nest and close, attributes are quoted and unique, and references are
// the five predefined ones or numeric references to XML characters.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace grabber {

class XmlCheck {
 public:
  virtual ~XmlCheck() = default;
  // True when document is well-formed; otherwise why says where and what (one line).
  virtual bool WellFormed(std::string_view document, std::string& why) const = 0;
};

// Our own checker, on every platform.
std::unique_ptr<XmlCheck> MakeOwnXmlCheck();

// The platform's parser where there is one (libxml2 on Linux), else our own.
std::unique_ptr<XmlCheck> MakeSystemXmlCheck();

}  // namespace grabber
