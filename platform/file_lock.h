// An exclusive lock on a file, held by this process until the lock object goes (or the process
// ends, also when it is killed): two runs of a program on the same settings take turns. The file
// also tells who holds the lock: the holder writes a short text into it.
#pragma once

#include <memory>
#include <string>

namespace platform {

class FileLock {
 public:
  virtual ~FileLock() = default;
  // Replaces the file's text (who holds the lock, for the one that waits).
  virtual void Describe(const std::string& text) = 0;
};

enum class LockResult { kTaken, kBusy, kFailed };

// Takes the lock on path without waiting; the file is made when missing and stays afterwards.
// kBusy: another holder has it (holder then gets the file's text); kFailed: the file cannot be
// opened or locked (error then says why, with the system's words).
LockResult TryLockFile(const std::string& path, std::unique_ptr<FileLock>& lock, std::string& holder,
                       std::string& error);

// The number of the running process.
long CurrentProcessId();

}  // namespace platform
