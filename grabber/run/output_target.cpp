#include "grabber/run/output_target.h"

namespace grabber {

platform::Status WriteToTarget(platform::FileSystem& files, const std::string& bytes, const std::string& target,
                               const std::string& neighbourSuffix, bool keepUndeletable) {
  using platform::Status;
  // Through its links: what the name finally stands for decides.
  const platform::FileStatus status = files.Stat(target);
  if (status.folder) return Status::Failure(Status::Code::kFailed, "cannot write", target, "it is a folder");
  // Opened by its own name, so the system follows the links (also /dev/stdout's).
  if (status.socket || status.special) return files.WriteInto(target, status.socket, bytes);
  if (keepUndeletable && status.readOnly) {
    return Status::Failure(Status::Code::kDenied, "cannot replace", target, "it may not be written");
  }
  // A link stays a link: the file it names is replaced, beside itself.
  const std::string real = files.ResolveLinks(target);
  return files.WriteByRename(real, real + neighbourSuffix, bytes);
}

}  // namespace grabber
