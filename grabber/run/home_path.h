// "~" and "~/" at the start of a path in the settings stand for the user's home folder (on
// Linux, where the shell has taught users to write them).
#pragma once

#include <string>

#include "grabber/kavrel_state.h"

namespace grabber {

// The path with a leading "~" (alone or before "/") replaced by home; any other path, and
// every path when home is empty, comes back as it is. "~user/" is not expanded.
std::string ExpandHome(const std::string& path, const std::string& home);

// SingleDayFilePath, TotalEpgFileName and KijkwijzerPath expanded.
void ExpandHomeInSettings(Instellingen& settings, const std::string& home);

}  // namespace grabber
