// The platform's rules for PC paths and names, and the attribute bits of a folder entry.
// (Searching a folder is platform::FileSystem's.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/file_time.h"

namespace platform {

// Attribute bits of a directory entry.
constexpr uint32_t kFaReadOnly = 1;
constexpr uint32_t kFaHidden = 2;
constexpr uint32_t kFaSysFile = 4;
constexpr uint32_t kFaVolumeId = 8;
constexpr uint32_t kFaDirectory = 16;
constexpr uint32_t kFaArchive = 32;
constexpr uint32_t kFaAnyFile = 63;

// The separator the platform writes in PC paths ("/" on Linux, "\" on Windows), and every
// character it accepts as one.
char PcPathSeparator();
std::string_view PcPathSeparators();
// True where a path may start with "/" (absolute paths on Linux); false on Windows.
bool PathsMayStartWithSlash();
// True where the PC spells file names in UTF-8 (Linux); false where names are bytes of the
// ANSI code page like every other text (Windows).
bool PcNamesAreUtf8();

}  // namespace platform
