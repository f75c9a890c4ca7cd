// The end of a PC destination's copy: its size checked, the source's date and time and the
// replaced file's protection given, and the final name taken.
#include "copier/cli/copy_run.h"

#include <exception>

#include "copier/names/names.h"
#include "platform/file_system.h"
#include "platform/pc_dir.h"

namespace copier {

// Gives a PC destination its final name once its size shows the whole copy there (at
// least the bytes expected); the neighbour file stays when that fails. Receiver files are
// written under their names.
bool CopyDriver::Finish(std::unique_ptr<CopyStream>& dest, const std::string& write_path,
                        const std::string& dest_path, int64_t expected) {
  if (write_path == dest_path) return true;
  int64_t size = -1;
  try {
    if (!dest) dest = receiver_->OpenStream(write_path, kOpenReadExclusive);
    if (dest) size = dest->GetSize64();
  } catch (const std::exception&) {
    size = -1;
  }
  dest.reset();
  if (size < expected) {
    return Failed(Shown(write_path) + " holds " + (size < 0 ? std::string("no readable size") : std::to_string(size) + " Bytes") +
                  " where " + std::to_string(expected) + " Bytes were written");
  }
  platform::FileSystem& files = *env_.pcFiles;
  // The copy carries the source's date and time, as the library's transfers do; a file
  // system that keeps no such stamp leaves the copy whole, with its cause on the error stream.
  if (const uint32_t stamp = SourceStamp(); stamp != 0) {
    if (const platform::Status stamped = files.SetFileTime(write_path, stamp); !stamped.ok()) {
      Cause(dest_path, "can not give it the date of the source: " + stamped.cause());
    }
  }
  // A replaced file keeps its permissions (and owner): the copy takes the file's place, not its protection.
  if (const platform::Status kept = files.KeepProtection(dest_path, write_path); !kept.ok()) {
    return Failed("can not give " + Shown(write_path) + " the permissions of " + Shown(dest_path) + ": " + kept.cause());
  }
  const platform::Status renamed = files.RenameFile(write_path, dest_path);
  if (renamed.ok()) return true;
  progress_.Erase();
  console_.Print("");
  console_.Write("Can not rename " + Shown(write_path) + ": " + renamed.cause());
  return false;
}

}  // namespace copier
