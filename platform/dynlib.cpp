/*
 * Cuts the program's path at its last separator, keeping that separator only for a root: "C:"
 * alone would mean the drive's current folder.
 */
#include "platform/dynlib.h"

#include "platform/pc_dir.h"
#include "platform/process.h"

namespace platform {

std::string ProgramDirectory() {
  const std::string path = ProgramPath();
  const size_t sep = path.find_last_of(PcPathSeparators());
  if (sep == std::string::npos) return ".";
  if (sep == 0) return path.substr(0, 1);  // "/"
  if (PcPathSeparator() == '\\' && sep == 2 && path[1] == ':') return path.substr(0, 3);  // "C:\"
  return path.substr(0, sep);
}

}  // namespace platform
