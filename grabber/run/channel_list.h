// --list-channels: the channels of the settings file as the XMLTV grabber convention wants
// them, a UTF-8 XMLTV document of <channel> elements (ids and names as the guide carries them)
// and no programmes, so a media centre can offer the user the channels to map.
#pragma once

#include <ostream>

#include "grabber/run/grabber_app.h"
#include "platform/file_system.h"

namespace grabber {

// The document of the channels of the settings already read into state.
std::string ChannelListDocument(const KavrelState& state);

// Reads the settings file of files and writes its channel document to out: status 0. A
// settings file that cannot be read or used is named on errors: status 2 (kExitFailed).
int ListChannels(platform::FileSystem& disk, const ProgramFiles& files, std::ostream& out, std::ostream& errors);

}  // namespace grabber
