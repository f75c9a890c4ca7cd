// Paths as the programs hold them and as the C++ library's file system functions take them.
//
// The rule for paths: a narrow path is always a byte string in the system's ANSI code page,
// like every other text of the programs, and it reaches the system only through the platform
// layer's "A" calls or through these two functions. On Windows the C++ library reads a narrow
// string given to std::filesystem::path as UTF-8 and gives UTF-8 back from path::string(), so
// a folder with an accented name would name another folder; code that works with
// std::filesystem makes its paths with NativePath and turns them back with NarrowPath, never
// with path(std::string) or path::string(). On Linux both are the plain conversions.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The path that a narrow (ANSI code page) path names.
std::filesystem::path NativePath(const std::string& narrow);

// The narrow (ANSI code page) spelling of a path. A character that the code page lacks becomes
// "?", which names no file, so such a path fails where it is used instead of naming another.
std::string NarrowPath(const std::filesystem::path& path);

// A spelling of a narrow path under which two names of one file compare equal: absolute, "."
// and ".." gone, the symbolic links of its existing part followed, and on Windows, whose names
// ignore letter case, in lower case. Empty for an empty path.
std::string ComparablePath(const std::string& narrow);

}  // namespace platform
