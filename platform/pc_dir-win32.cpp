/*
 * Fixes the path rules for Windows: backslash written, both slashes accepted, ANSI names.
 */
#include "platform/pc_dir.h"

namespace platform {

char PcPathSeparator() { return '\\'; }
std::string_view PcPathSeparators() { return "\\/"; }
bool PathsMayStartWithSlash() { return false; }
bool PcNamesAreUtf8() { return false; }

}  // namespace platform
