// The system's side of the guide check on Windows: our own checker (xml_check.cpp), so the
// static program needs no parser library.
#include "grabber/run/xml_check.h"

namespace grabber {

std::unique_ptr<XmlCheck> MakeSystemXmlCheck() { return MakeOwnXmlCheck(); }

}  // namespace grabber
