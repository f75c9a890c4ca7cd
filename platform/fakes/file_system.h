// Files and folders in memory for tests of code that works through platform::FileSystem. A
// folder exists when it was added or holds a file; paths are compared as written. Failures
// carry the system's words for their kind, as the disk's do.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/wildcard.h"
#include "platform/file_system.h"

namespace platform {

class FakeFileSystem : public FileSystem {
 public:
  // The files, by path.
  std::map<std::string, std::string> files;
  // Folders that exist without files in them (written without a final "/").
  std::set<std::string> folders;
  // Files without write permission: they cannot be opened for writing or removed, but they
  // can be renamed, and a rename puts a new file in their place.
  std::set<std::string> readOnly;
  // Paths that cannot be read or written at all (e.g. a full disk).
  std::set<std::string> broken;
  // Paths whose renaming (from or to), removal, stamping or appending fails with these
  // words of the system, as a disk does where a test cannot make it fail.
  std::map<std::string, std::string> failWith;
  // Files on a file system that keeps no time stamps: stamping them fails.
  std::set<std::string> timeless;
  // Names held by something the program did not make (a link, another user's file): taken,
  // and never theirs.
  std::set<std::string> foreign;
  // Packed modification times and further attribute bits (kFa*) that searches report.
  std::map<std::string, uint32_t> times;
  std::map<std::string, uint32_t> attributes;
  // Folders that exist but may not be read.
  std::set<std::string> denied;
  std::string currentDirectory = "/cwd";

  // What was done, in order: renames ("from -> to", " (refused)" when the name was taken),
  // KeepProtection calls ("from -> to") and the size of "to" at each of them.
  std::vector<std::string> renames;
  std::vector<std::string> protections;
  std::vector<size_t> protectedAtSize;

  // An entry that searches of folder dir report as given, whether or not a file has the
  // name (a file listed and then gone, a size that differs from the content).
  void Add(const std::string& dir, const std::string& name, uint32_t attr, int64_t size, uint32_t time) {
    PcSearchRec rec;
    rec.Name = name;
    rec.Attr = attr;
    rec.Size = size;
    rec.Time = time;
    listed_[dir].push_back(rec);
  }
  void SetCurrentDirectory(const std::string& dir) { currentDirectory = dir; }
  void Deny(const std::string& dir) { denied.insert(dir); }
  // Two spellings of one file.
  void AddSameFile(const std::string& a, const std::string& b) { same_.emplace_back(a, b); }
  int SearchesOpened() const { return searches_opened_; }
  int SearchesClosed() const { return searches_closed_; }

  Status ReadFile(const std::string& path, std::string& content) override {
    const auto it = files.find(path);
    if (IsFolder(path)) return Error("cannot read", path, std::errc::is_a_directory);
    if (it == files.end()) return Error("cannot read", path, std::errc::no_such_file_or_directory);
    if (broken.count(path) != 0) return Error("cannot read", path, std::errc::io_error);
    content = it->second;
    return Status();
  }

  Status WriteByRename(const std::string& path, const std::string& neighbour, const std::string& content) override {
    if (!FolderExists(FolderOf(neighbour))) return Error("cannot create", neighbour, std::errc::no_such_file_or_directory);
    if (IsFolder(neighbour)) return Error("cannot create", neighbour, std::errc::is_a_directory);
    if (readOnly.count(neighbour) != 0) return Error("cannot create", neighbour, std::errc::permission_denied);
    // Like the disk, the neighbour is written (replacing any file of that name) and then
    // renamed over path or, on failure, removed: no file keeps the neighbour's name.
    files.erase(neighbour);
    if (broken.count(neighbour) != 0) return Error("cannot write", neighbour, std::errc::io_error);
    if (IsFolder(path)) return Error("cannot rename " + neighbour + " to", path, std::errc::is_a_directory);
    // The replaced file's protection stays, as on the disk.
    files[path] = content;
    return Status();
  }

  Status AppendToFile(const std::string& path, const std::string& text) override {
    if (!FolderExists(FolderOf(path))) return Error("cannot open", path, std::errc::no_such_file_or_directory);
    if (IsFolder(path)) return Error("cannot open", path, std::errc::is_a_directory);
    if (readOnly.count(path) != 0) return Error("cannot open", path, std::errc::permission_denied);
    if (const Status injected = Injected("cannot open", path); !injected.ok()) return injected;
    if (broken.count(path) != 0) return Error("cannot write", path, std::errc::io_error);
    files[path] += text;
    return Status();
  }

  Status ListFolder(const std::string& folder, std::vector<std::string>& names) override {
    std::string dir = folder;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (denied.count(dir) != 0) return Error("cannot list", folder, std::errc::permission_denied);
    if (!FolderExists(dir)) return Error("cannot list", folder, std::errc::no_such_file_or_directory);
    std::set<std::string> found;
    for (const auto& [path, content] : files) {
      if (FolderOf(path) == dir) found.insert(path.substr(path.rfind('/') + 1));
    }
    for (const std::string& f : folders) {
      if (FolderOf(f) == dir && f != dir) found.insert(f.substr(f.rfind('/') + 1));
    }
    names.insert(names.end(), found.begin(), found.end());
    return Status();
  }

  Status CreateFolders(const std::string& path) override {
    std::string dir = path;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    for (std::string part = dir; part != "." && part != "/"; part = FolderOf(part)) {
      if (files.count(part) != 0 || specials.count(part) != 0) return Error("cannot create", path, std::errc::file_exists);
      if (denied.count(FolderOf(part)) != 0 && !IsFolder(part)) return Error("cannot create", path, std::errc::permission_denied);
    }
    for (std::string part = dir; part != "." && part != "/"; part = FolderOf(part)) folders.insert(part);
    return Status();
  }

  Status RemoveFile(const std::string& path) override {
    if (IsFolder(path)) return Error("cannot remove", path, std::errc::is_a_directory);
    if (files.count(path) == 0) return Error("cannot remove", path, std::errc::no_such_file_or_directory);
    if (readOnly.count(path) != 0) return Error("cannot remove", path, std::errc::permission_denied);
    if (const Status injected = Injected("cannot remove", path); !injected.ok()) return injected;
    files.erase(path);
    times.erase(path);
    attributes.erase(path);
    return Status();
  }

  FileStatus Stat(const std::string& path) override {
    FileStatus status;
    status.folder = IsFolder(path);
    status.exists = status.folder || files.count(path) != 0;
    status.readOnly = status.exists && readOnly.count(path) != 0;
    status.special = specials.count(path) != 0;
    status.exists = status.exists || status.special;
    if (files.count(path) != 0) status.size = files.at(path).size();
    return status;
  }

  // Symbolic links: link path -> target path.
  std::map<std::string, std::string> links;
  // FIFOs and devices, with what was written into them.
  std::map<std::string, std::string> specials;

  std::string ResolveLinks(const std::string& path) override {
    std::string p = path;
    for (int hops = 0; hops < 40 && links.count(p) != 0; ++hops) p = links.at(p);
    return p;
  }

  Status WriteInto(const std::string& path, bool, const std::string& content) override {
    const auto it = specials.find(path);
    if (it == specials.end()) return Error("cannot open", path, std::errc::no_such_file_or_directory);
    it->second += content;
    return Status();
  }

  Status RenameFile(const std::string& from, const std::string& to) override {
    renames.push_back(from + " -> " + to);
    // A name is the folder's, not the file's: a read-only file is renamed like any other and
    // stays read-only under its new name.
    const auto it = files.find(from);
    if (it == files.end()) return Error("cannot rename", from, std::errc::no_such_file_or_directory);
    if (IsFolder(to)) return Error("cannot rename", from, std::errc::is_a_directory);
    for (const std::string& path : {from, to}) {
      if (const Status injected = Injected("cannot rename", path); !injected.ok()) return Status::Failure(injected.code(), "cannot rename", from, injected.cause());
    }
    files[to] = it->second;
    files.erase(from);
    MoveFact(times, from, to);
    MoveFact(attributes, from, to);
    if (readOnly.erase(from) != 0) {
      readOnly.insert(to);
    } else {
      readOnly.erase(to);
    }
    return Status();
  }

  Status RenameFileNoReplace(const std::string& from, const std::string& to) override {
    if (NameTaken(to)) {
      renames.push_back(from + " -> " + to + " (refused)");
      return Error("cannot rename", from, std::errc::file_exists);
    }
    return RenameFile(from, to);
  }

  bool NameTaken(const std::string& path) override {
    return files.count(path) != 0 || IsFolder(path) || links.count(path) != 0 || specials.count(path) != 0 ||
           foreign.count(path) != 0;
  }

  Status MayWrite(const std::string& path) override {
    if (readOnly.count(path) != 0) return Error("cannot write", path, std::errc::permission_denied);
    return Status();
  }

  Status SetFileTime(const std::string& path, uint32_t packed) override {
    if (files.count(path) == 0 && !IsFolder(path)) return Error("cannot stamp", path, std::errc::no_such_file_or_directory);
    if (packed == 0) return Error("cannot stamp", path, std::errc::invalid_argument);
    if (timeless.count(path) != 0) return Error("cannot stamp", path, std::errc::operation_not_supported);
    if (const Status injected = Injected("cannot stamp", path); !injected.ok()) return injected;
    times[path] = packed;
    return Status();
  }

  Status KeepProtection(const std::string& from, const std::string& to) override {
    protections.push_back(from + " -> " + to);
    protectedAtSize.push_back(files.count(to) != 0 ? files.at(to).size() : 0);
    if (files.count(from) == 0) return Status();
    if (const Status injected = Injected("cannot protect", to); !injected.ok()) return injected;
    if (readOnly.count(from) != 0) readOnly.insert(to);
    return Status();
  }

  int FindFirst(const std::string& path, uint32_t attr, PcSearchRec& rec) override {
    FindClose(rec);
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? currentDirectory : path.substr(0, slash);
    const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    if (denied.count(dir) != 0) return kFindAccessDenied;
    if (!FolderExists(dir) && listed_.count(dir) == 0) return kFindPathNotFound;
    const uint32_t exclude = ExcludedAttributes(attr);
    std::vector<PcSearchRec> entries;
    for (const PcSearchRec& e : Entries(dir)) {
      const common::Characters characters = PcNamesAreUtf8() ? common::Characters::kUtf8 : common::Characters::kBytes;
      if (common::MatchesMask(e.Name, pattern, characters) && (e.Attr & exclude) == 0) entries.push_back(e);
    }
    if (entries.empty()) return kFindNoMoreFiles;
    ++searches_opened_;
    return StartListedSearch(std::move(entries), rec);
  }
  int FindNext(PcSearchRec& rec) override { return NextListedEntry(rec); }
  void FindClose(PcSearchRec& rec) override {
    if (rec.FindHandle) ++searches_closed_;
    rec = PcSearchRec{};
  }

  // Open files in memory: a handle reads and writes its file's content at its own position.
  // Sharing works as the disk's advisory locks do: exclusive and deny-read hold the file
  // against every other open that shares, deny-write against exclusive ones, deny-none holds
  // nothing. Failures carry the system's words for their kind.
  int32_t FileOpen(const std::string& path, uint32_t mode) override {
    const uint32_t access = mode & 15;
    const uint32_t sharing = mode & 240;
    if (access > 2 || sharing > 64) return FileFailure(std::errc::invalid_argument);
    const std::string real = ResolveLinks(path);
    if (IsFolder(real)) return FileFailure(std::errc::is_a_directory);
    if (files.count(real) == 0) return FileFailure(std::errc::no_such_file_or_directory);
    if (access != 0 && readOnly.count(real) != 0) return FileFailure(std::errc::permission_denied);
    const Hold hold = HoldFor(sharing);
    if (Held(real, hold)) return FileFailure(std::errc::permission_denied);
    return NewHandle(real, access, hold);
  }

  int32_t FileCreate(const std::string& path) override {
    const std::string real = ResolveLinks(path);
    if (IsFolder(real)) return FileFailure(std::errc::is_a_directory);
    if (!FolderExists(FolderOf(real))) return FileFailure(std::errc::no_such_file_or_directory);
    if (readOnly.count(real) != 0) return FileFailure(std::errc::permission_denied);
    if (Held(real, Hold::kExclusive)) return FileFailure(std::errc::permission_denied);
    files[real].clear();
    return NewHandle(real, 2, Hold::kExclusive);
  }

  int32_t FilePartialOpen(const std::string& path, uint32_t mode) override {
    if (!IsPartialMode(mode)) return FileFailure(std::errc::invalid_argument);
    const bool create = mode == kFmPartialNew;
    // Never through a link: a new one is refused as a taken name, an existing one as a loop.
    if (links.count(path) != 0) return FileFailure(create ? std::errc::file_exists : std::errc::too_many_symbolic_link_levels);
    if (create && (files.count(path) != 0 || IsFolder(path) || foreign.count(path) != 0 || specials.count(path) != 0)) {
      return FileFailure(std::errc::file_exists);
    }
    if (create && !FolderExists(FolderOf(path))) return FileFailure(std::errc::no_such_file_or_directory);
    if (!create && files.count(path) == 0 && !IsFolder(path) && specials.count(path) == 0) {
      return FileFailure(std::errc::no_such_file_or_directory);
    }
    // Not a file this program made: a folder, a device, another user's file.
    if (!create && (files.count(path) == 0 || foreign.count(path) != 0)) return FileFailure(std::errc::operation_not_permitted);
    if (Held(path, Hold::kExclusive)) return FileFailure(std::errc::device_or_resource_busy);
    if (create || mode == kFmPartialTakeEmpty) files[path].clear();
    return NewHandle(path, 2, Hold::kExclusive);
  }

  int32_t FileRead(int32_t handle, void* buffer, int32_t count) override {
    OpenFile* open = Opened(handle);
    if (open == nullptr || open->access == 1) return FileFailure(std::errc::bad_file_descriptor);
    if (count < 0) return FileFailure(std::errc::invalid_argument);
    const std::string& content = files[open->path];
    if (broken.count(open->path) != 0) return FileFailure(std::errc::io_error);
    const int64_t size = static_cast<int64_t>(content.size());
    const int64_t n = open->position >= size ? 0 : std::min<int64_t>(count, size - open->position);
    if (n > 0) content.copy(static_cast<char*>(buffer), static_cast<size_t>(n), static_cast<size_t>(open->position));
    open->position += n;
    return static_cast<int32_t>(n);
  }

  int32_t FileWrite(int32_t handle, const void* buffer, int32_t count) override {
    OpenFile* open = Opened(handle);
    if (open == nullptr || open->access == 0) return FileFailure(std::errc::bad_file_descriptor);
    if (count < 0) return FileFailure(std::errc::invalid_argument);
    if (broken.count(open->path) != 0) return FileFailure(std::errc::no_space_on_device);
    std::string& content = files[open->path];
    const size_t at = static_cast<size_t>(open->position);
    if (content.size() < at + static_cast<size_t>(count)) content.resize(at + static_cast<size_t>(count), '\0');
    content.replace(at, static_cast<size_t>(count), static_cast<const char*>(buffer), static_cast<size_t>(count));
    open->position += count;
    return count;
  }

  int64_t FileSeek(int32_t handle, int64_t offset, int origin) override {
    OpenFile* open = Opened(handle);
    if (open == nullptr) return FileFailure(std::errc::bad_file_descriptor);
    int64_t base = 0;
    switch (origin) {
      case 0: base = 0; break;
      case 1: base = open->position; break;
      case 2: base = static_cast<int64_t>(files[open->path].size()); break;
      default: return FileFailure(std::errc::invalid_argument);
    }
    if (base + offset < 0) return FileFailure(std::errc::invalid_argument);
    open->position = base + offset;
    return open->position;
  }

  bool FileSetEnd(int32_t handle) override {
    OpenFile* open = Opened(handle);
    if (open == nullptr || open->access == 0) return FileFailure(std::errc::bad_file_descriptor) == 0;
    files[open->path].resize(static_cast<size_t>(open->position), '\0');
    return true;
  }

  void FileClose(int32_t handle) override { open_.erase(handle); }

  // The fake copies inside itself as the system does: position to position, both advanced.
  int64_t FileKernelCopy(int32_t source, int32_t dest, int64_t count) override {
    OpenFile* from = Opened(source);
    OpenFile* to = Opened(dest);
    if (from == nullptr || to == nullptr || from->access == 1 || to->access == 0) {
      return FileFailure(std::errc::bad_file_descriptor);
    }
    if (count < 0) return FileFailure(std::errc::invalid_argument);
    const std::string& content = files[from->path];
    const int64_t size = static_cast<int64_t>(content.size());
    const int64_t n = from->position >= size ? 0 : std::min<int64_t>(count, size - from->position);
    const std::string bytes = content.substr(static_cast<size_t>(from->position), static_cast<size_t>(n));
    from->position += n;
    return FileWrite(dest, bytes.data(), static_cast<int32_t>(n));
  }

  std::string FileErrorText() override { return file_error_; }

  // The handles open now.
  size_t OpenFiles() const { return open_.size(); }

  std::string CurrentDirectory() const override { return currentDirectory; }

  bool SameFile(const std::string& a, const std::string& b) const override {
    if (a == b) return files.count(a) != 0 || IsFolder(a);
    for (const auto& [x, y] : same_) {
      if ((x == a && y == b) || (x == b && y == a)) return true;
    }
    return false;
  }

  // The folder part of a path ("." for a bare name).
  static std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
  }

 private:
  static Status Error(const std::string& what, const std::string& path, std::errc error) {
    return Status::FromError(what, path, std::make_error_code(error));
  }
  Status Injected(const char* what, const std::string& path) const {
    const auto it = failWith.find(path);
    return it == failWith.end() ? Status() : Status::Failure(Status::Code::kFailed, what, path, it->second);
  }
  static void MoveFact(std::map<std::string, uint32_t>& facts, const std::string& from, const std::string& to) {
    const auto it = facts.find(from);
    if (it == facts.end()) {
      facts.erase(to);
      return;
    }
    facts[to] = it->second;
    facts.erase(it);
  }
  // What a search of dir sees, sorted by name: its files and folders, and the entries added
  // to it, which take the place of a file or folder of the same name.
  std::vector<PcSearchRec> Entries(const std::string& dir) const {
    std::map<std::string, PcSearchRec> found;
    const auto add = [&](const std::string& path, uint32_t attr, int64_t size) {
      PcSearchRec e;
      e.Name = path.substr(path.rfind('/') + 1);
      e.Attr = attr | (attributes.count(path) != 0 ? attributes.at(path) : 0) |
               (readOnly.count(path) != 0 ? kFaReadOnly : 0);
      e.Size = size;
      e.Time = times.count(path) != 0 ? times.at(path) : 0;
      found[e.Name] = e;
    };
    for (const auto& [path, content] : files) {
      if (FolderOf(path) == dir) add(path, 0, static_cast<int64_t>(content.size()));
    }
    for (const std::string& f : folders) {
      if (FolderOf(f) == dir && f != dir) add(f, kFaDirectory, 0);
    }
    const auto listed = listed_.find(dir);
    if (listed != listed_.end()) {
      for (const PcSearchRec& e : listed->second) found[e.Name] = e;
    }
    std::vector<PcSearchRec> entries;
    for (auto& [name, e] : found) entries.push_back(e);
    return entries;
  }
  bool IsFolder(const std::string& path) const {
    std::string dir = path;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return folders.count(dir) != 0;
  }
  bool FolderExists(const std::string& dir) const {
    if (IsFolder(dir) || dir == ".") return true;
    for (const auto& entry : files) {
      if (FolderOf(entry.first) == dir) return true;
    }
    return false;
  }

  enum class Hold { kNone, kShared, kExclusive };
  struct OpenFile {
    std::string path;
    uint32_t access = 0;  // 0 read, 1 write, 2 both
    Hold hold = Hold::kNone;
    int64_t position = 0;
  };
  static Hold HoldFor(uint32_t sharing) {
    if (sharing == kFmShareDenyNone) return Hold::kNone;
    return sharing == kFmShareDenyWrite ? Hold::kShared : Hold::kExclusive;
  }
  // True when an open file of path holds it against a new open that holds it so.
  bool Held(const std::string& path, Hold wanted) const {
    if (wanted == Hold::kNone) return false;
    for (const auto& [handle, open] : open_) {
      if (open.path != path || open.hold == Hold::kNone) continue;
      if (wanted == Hold::kExclusive || open.hold == Hold::kExclusive) return true;
    }
    return false;
  }
  int32_t NewHandle(const std::string& path, uint32_t access, Hold hold) {
    const int32_t handle = next_handle_++;
    open_[handle] = OpenFile{path, access, hold, 0};
    return handle;
  }
  OpenFile* Opened(int32_t handle) {
    const auto it = open_.find(handle);
    return it == open_.end() ? nullptr : &it->second;
  }
  int32_t FileFailure(std::errc error) {
    file_error_ = std::make_error_code(error).message();
    return -1;
  }

  std::map<std::string, std::vector<PcSearchRec>> listed_;
  std::vector<std::pair<std::string, std::string>> same_;
  int searches_opened_ = 0;
  int searches_closed_ = 0;
  std::map<int32_t, OpenFile> open_;
  int32_t next_handle_ = 3;
  std::string file_error_;
};

// A folder in a FakeFileSystem, with the helpers of platform::ScratchDir.
class FakeDir {
 public:
  // path: the folder, without a final "/".
  FakeDir(FakeFileSystem& files, std::string path) : files_(files), path_(std::move(path)) {
    files_.folders.insert(path_);
  }

  std::string Dir() const { return path_ + "/"; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& content) const { files_.files[File(name)] = content; }
  // The content, or empty when there is no such file.
  std::string Read(const std::string& name) const {
    const auto it = files_.files.find(File(name));
    return it == files_.files.end() ? std::string() : it->second;
  }
  bool Exists(const std::string& name) const { return files_.files.count(File(name)) != 0; }

 private:
  FakeFileSystem& files_;
  std::string path_;
};

}  // namespace platform
