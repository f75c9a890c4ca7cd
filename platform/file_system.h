// Whole files read and written through one interface (reading, writing by rename, appending,
// listing, removing), so that a program's logic can be tested against an in-memory fake
// (platform/fakes/file_system.h). The system's side follows the path rule of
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
  bool readOnly = false;  // an existing entry its owner, or this process, may not write
  bool socket = false;    // a Unix socket: written by connecting to it
  bool special = false;   // neither a regular file, a folder nor a socket: a FIFO, a device
  unsigned long long size = 0;  // of a regular file
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The whole file. False when it cannot be read, with the cause "cannot read PATH" (with
  // ": CAUSE" where the system tells it).
  virtual bool ReadFile(const std::string& path, std::string& content, std::string& error) = 0;

  // Writes content to neighbour (made or emptied) and renames it over path, so that path is
  // either whole or as it was. A replaced file's protection stays: the new one has its mode
  // (read-only stays read-only) and, where the process may set them, its owner and group. On failure the neighbour is gone and error says
  // "cannot create NEIGHBOUR" or "cannot write NEIGHBOUR" (each with ": CAUSE" where the system
  // tells it), or "cannot rename NEIGHBOUR to PATH: CAUSE".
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

  // Follows symbolic links (links resolved; a link whose target is missing gives that target).
  virtual FileStatus Stat(const std::string& path) = 0;

  // The path with the symbolic links of its last part followed: the file a write by rename
  // must replace so that the link stays. A path that is no link comes back as it is.
  virtual std::string ResolveLinks(const std::string& path) = 0;

  // Writes content straight into an existing FIFO or device, or, for a socket, connects to it
  // and streams content into it. Never makes or replaces a file. False with the cause.
  virtual bool WriteInto(const std::string& path, bool socket, const std::string& content, std::string& error) = 0;

  // Renames from to to, replacing to. False when it cannot.
  virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
};

// The system's files.
std::unique_ptr<FileSystem> MakeSystemFileSystem();

}  // namespace platform
