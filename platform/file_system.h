// The files of the grabber's run: settings, run log, day files, the total file and the marker
// file, read and written through one interface so that the run's logic can be tested against
// an in-memory fake (platform/fakes/file_system.h). The system's side follows the path rule of
// platform/native_path.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

// What Stat tells of a path.
struct FileStatus {
  bool exists = false;
  bool folder = false;
  bool readOnly = false;  // an existing entry its owner may not write
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The whole file. False when it cannot be read, with the cause "cannot read PATH".
  virtual bool ReadFile(const std::string& path, std::string& content, std::string& error) = 0;

  // Writes content to neighbour (made or emptied) and renames it over path, so that path is
  // either whole or as it was. On failure the neighbour is gone and error says
  // "cannot create NEIGHBOUR", "cannot write NEIGHBOUR" or "cannot rename NEIGHBOUR to PATH: CAUSE".
  virtual bool WriteByRename(const std::string& path, const std::string& neighbour, const std::string& content,
                             std::string& error) = 0;

  enum class AppendResult { Appended, CannotOpen, CannotWrite };
  // Appends text to the file, making it when it is not there.
  virtual AppendResult AppendToFile(const std::string& path, const std::string& text) = 0;

  // The names of the entries of folder (without "." and ".."), in the system's order. False
  // when the folder cannot be listed.
  virtual bool ListFolder(const std::string& folder, std::vector<std::string>& names) = 0;

  // Removes a file; false when there was none or it could not be removed.
  virtual bool RemoveFile(const std::string& path) = 0;

  virtual FileStatus Stat(const std::string& path) = 0;
};

// The system's files.
std::unique_ptr<FileSystem> MakeSystemFileSystem();

}  // namespace platform
