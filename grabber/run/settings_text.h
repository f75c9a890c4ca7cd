// The settings file as the program's text. Editors save settings in UTF-8 (most on Linux) or
// in Windows-1252 (older Windows editors); the program's texts are Windows-1252, so a file
// that starts with a UTF-8 byte-order mark, or whose bytes above 127 all form valid UTF-8, is
// converted from UTF-8, and any other file is taken as Windows-1252 as it is. A file in UTF-16
// (a UTF-16 byte-order mark, or NUL bytes) is a settings error, and so is a file without a
// channel section or with an empty one: a run without channels gives no guide.
#pragma once

#include <string>

#include "grabber/run/profile_file.h"
#include "platform/file_system.h"

namespace grabber {

// The bytes of a settings file as Windows-1252 text. A letter that Windows-1252 lacks is a
// settings error naming its line, except on a comment line, where it becomes "?".
// Throws SettingsError.
std::string SettingsFileText(const std::string& bytes);

// The settings file at path: an empty profile (every default) when there is no such file;
// otherwise its text as above, which must list at least one channel in section CHANNEL_ID.
// Throws SettingsError.
ProfileFile ReadSettingsFile(platform::FileSystem& files, const std::string& path);

}  // namespace grabber
