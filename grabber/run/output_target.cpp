#include "grabber/run/output_target.h"

namespace grabber {

bool WriteToTarget(platform::FileSystem& files, const std::string& bytes, const std::string& target,
                   const std::string& neighbourSuffix, bool keepUndeletable, std::string& error) {
  // Through its links: what the name finally stands for decides.
  const platform::FileStatus status = files.Stat(target);
  if (status.folder) {
    error = "cannot write " + target + ": it is a folder";
    return false;
  }
  // Opened by its own name, so the system follows the links (also /dev/stdout's).
  if (status.socket || status.special) return files.WriteInto(target, status.socket, bytes, error);
  if (keepUndeletable && status.readOnly) {
    error = "cannot replace " + target + ": it may not be written";
    return false;
  }
  // A link stays a link: the file it names is replaced, beside itself.
  const std::string real = files.ResolveLinks(target);
  return files.WriteByRename(real, real + neighbourSuffix, bytes, error);
}

}  // namespace grabber
