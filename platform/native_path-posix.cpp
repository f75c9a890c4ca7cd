#include "platform/native_path.h"

namespace platform {

std::filesystem::path NativePath(const std::string& narrow) { return std::filesystem::path(narrow); }

std::string NarrowPath(const std::filesystem::path& path) { return path.string(); }

}  // namespace platform
