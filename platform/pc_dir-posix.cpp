/*
 * Fixes the path rules for POSIX systems: slash paths and UTF-8 names.
 */
#include "platform/pc_dir.h"

namespace platform {

char PcPathSeparator() { return '/'; }
std::string_view PcPathSeparators() { return "/"; }
bool PathsMayStartWithSlash() { return true; }
bool PcNamesAreUtf8() { return true; }

}  // namespace platform
