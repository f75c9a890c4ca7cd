// The one door to the PC's files and folders for both programs: whole files read and written
// (reading, writing by rename, appending), folders made, names (renaming, removing, whether a
// name is taken), folder searches with their entries' kinds, sizes and times, time stamps and
// protection. Every failure carries the system's reason (platform/status.h). The system's side
// follows the path rule of platform/native_path.h; the in-memory fake
// (platform/fakes/file_system.h) passes the same contract tests. Files that a copy streams
// through are opened by handle here too, with the modes of platform/pc_file.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/file_time.h"
#include "platform/pc_dir.h"
#include "platform/pc_file.h"
#include "platform/status.h"

namespace platform {

// One entry of a folder search, and the open search itself.
struct PcSearchRec {
  std::string Name;   // name without directory
  uint32_t Attr = 0;  // kFa* bits
  int64_t Size = 0;   // bytes; 0 for directories
  uint32_t Time = 0;  // local modification time, packed (common::PackFileTime)
  std::shared_ptr<void> FindHandle;  // owned by the implementation; empty when no search is open
};

// Result codes of FindFirst and FindNext (on Windows any other system error number may come).
constexpr int kFindOk = 0;
constexpr int kFindNoMoreFiles = 2;
constexpr int kFindPathNotFound = 3;
constexpr int kFindAccessDenied = 5;  // the folder exists but may not be read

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

  // The whole file. Fails "cannot read PATH".
  virtual Status ReadFile(const std::string& path, std::string& content) = 0;

  // Writes content to neighbour (made or emptied) and renames it over path, so that path is
  // either whole or as it was. A replaced file's protection stays: the new one has its mode
  // (read-only stays read-only) and, where the process may set them, its owner and
  // group. On failure the neighbour is gone and the status says "cannot create NEIGHBOUR",
  // "cannot write NEIGHBOUR" or "cannot rename NEIGHBOUR to PATH".
  virtual Status WriteByRename(const std::string& path, const std::string& neighbour, const std::string& content) = 0;

  // Appends text to the file, making it when it is not there. Fails "cannot open PATH" or
  // "cannot write PATH".
  virtual Status AppendToFile(const std::string& path, const std::string& text) = 0;

  // The names of the entries of folder (without "." and ".."), in the system's order. Fails
  // "cannot list FOLDER".
  virtual Status ListFolder(const std::string& folder, std::vector<std::string>& names) = 0;

  // Makes the folder and every missing folder above it; succeeds when it is a folder already.
  // Fails "cannot create PATH" (kExists when something else has the name).
  virtual Status CreateFolders(const std::string& path) = 0;

  // Removes a file (never a folder). Fails "cannot remove PATH" (kNotFound when there was none).
  virtual Status RemoveFile(const std::string& path) = 0;

  // Follows symbolic links (links resolved; a link whose target is missing gives that target).
  virtual FileStatus Stat(const std::string& path) = 0;

  // The path with the symbolic links of its last part followed: the file a write by rename
  // must replace so that the link stays. A path that is no link comes back as it is.
  virtual std::string ResolveLinks(const std::string& path) = 0;

  // Writes content straight into an existing FIFO or device, or, for a socket, connects to it
  // and streams content into it. Never makes or replaces a file.
  virtual Status WriteInto(const std::string& path, bool socket, const std::string& content) = 0;

  // Renames from to to, replacing a file named to. Fails "cannot rename FROM".
  virtual Status RenameFile(const std::string& from, const std::string& to) = 0;

  // Renames only when nothing has the new name (kExists otherwise). Fails "cannot rename FROM".
  virtual Status RenameFileNoReplace(const std::string& from, const std::string& to) = 0;

  // True when anything has this name: a file, a folder, a link (a dangling one too).
  virtual bool NameTaken(const std::string& path) = 0;

  // Fails (kDenied, with the system's reason) when the file exists and this user may not
  // write it; succeeds when it may be written or does not exist.
  virtual Status MayWrite(const std::string& path) = 0;

  // Stamps the file with a packed local date and time (common::PackFileTime).
  virtual Status SetFileTime(const std::string& path, uint32_t packed) = 0;

  // Gives `to` the permissions of the existing file `from`, and its owner where the process
  // may set owners; succeeds when `from` does not exist.
  virtual Status KeepProtection(const std::string& from, const std::string& to) = 0;

  // Searches "dir<sep>pattern" (or "pattern" in the current directory) with the one wildcard
  // rule (common/wildcard.h). Plain files always match the attribute mask; hidden, system and
  // directory entries only when their bit is in it. Entries come sorted by name. Returns
  // kFindOk with the first entry in rec, or a failure code.
  virtual int FindFirst(const std::string& path, uint32_t attr, PcSearchRec& rec) = 0;
  virtual int FindNext(PcSearchRec& rec) = 0;
  virtual void FindClose(PcSearchRec& rec) = 0;

  // Files opened by handle, as the receiver component's file stream reads and writes them.
  // Handles are non-negative; every failing call returns -1 and FileErrorText() then gives
  // the system's words (FileClose ignores bad handles). FileOpen takes an access and sharing
  // mode; FileCreate makes the file or empties an existing one, read and write, exclusive;
  // FilePartialOpen takes the partial modes.
  virtual int32_t FileOpen(const std::string& path, uint32_t mode) = 0;
  virtual int32_t FileCreate(const std::string& path) = 0;
  virtual int32_t FilePartialOpen(const std::string& path, uint32_t mode) = 0;
  virtual int32_t FileRead(int32_t handle, void* buffer, int32_t count) = 0;
  // Bytes written; fewer than count when the file system stopped taking them after some (then
  // FileErrorText says why); -1 when none could be written.
  virtual int32_t FileWrite(int32_t handle, const void* buffer, int32_t count) = 0;
  // Origin 0 from the start, 1 from the current position, 2 from the end. New position or -1.
  virtual int64_t FileSeek(int32_t handle, int64_t offset, int origin) = 0;
  // Cuts or extends the file at the current position.
  virtual bool FileSetEnd(int32_t handle) = 0;
  virtual void FileClose(int32_t handle) = 0;
  // Copies up to count bytes from the source's position to the destination's position inside
  // the system (the data never passes through the program), advancing both. Returns the bytes
  // copied (0 at the source's end), -1 on failure, or kPcKernelCopyUnsupported when nothing
  // was copied because the system cannot copy between these files (the caller copies itself).
  virtual int64_t FileKernelCopy(int32_t source, int32_t dest, int64_t count) = 0;
  // The system's words for the last failure of the calls above on this thread.
  virtual std::string FileErrorText() = 0;

  // The current directory, with no final separator (except for a root).
  virtual std::string CurrentDirectory() const = 0;

  // True when both paths exist and are the same file (hard links and symbolic links included).
  virtual bool SameFile(const std::string& a, const std::string& b) const = 0;
};

// For the search of each side, which reads a whole folder at FindFirst: the attribute bits
// that exclude an entry under the mask attr; a search over the entries read (in their order),
// kept with rec; and its next entry. Both return kFindOk, or kFindNoMoreFiles when none is left.
uint32_t ExcludedAttributes(uint32_t attr);
int StartListedSearch(std::vector<PcSearchRec> entries, PcSearchRec& rec);
int NextListedEntry(PcSearchRec& rec);

// The system's files.
std::unique_ptr<FileSystem> MakeSystemFileSystem();

}  // namespace platform
