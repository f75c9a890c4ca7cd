// Whether a day file belongs to this run's settings: its head (the XML declaration, the head
// line and the channel elements) must be exactly what the writer makes from the channel list
// now: the same channels in the same order, the same ids (with or without the guide's domain
// suffix, as UseXMLTVIds says) and names, and the same declaration. A day made for another
// channel list would give programmes that point at no channel of the guide, and a day made
// under another declaration would mix two encodings in one total file.
#pragma once

#include <string>
#include <vector>

#include "grabber/kavrel_state.h"

namespace kavrel {

enum class DayHeadMatch {
  kSame,
  kOtherChannels,     // the channel elements differ from the channel list
  kOtherDeclaration,  // the lines before the channel elements differ (the XML declaration)
};

// dag: a whole day document (see IsWholeDayDocument).
DayHeadMatch CompareDayHead(const KavrelState& state, const std::vector<std::string>& dag);

}  // namespace kavrel
