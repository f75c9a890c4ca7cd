// Files in memory for tests of code that reads and writes through platform::FileSystem. A
// folder exists when it was added or holds a file; paths are compared as written.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

  bool ReadFile(const std::string& path, std::string& content, std::string& error) override {
    const auto it = files.find(path);
    if (it == files.end() || broken.count(path) != 0) {
      error = "cannot read " + path;
      return false;
    }
    content = it->second;
    return true;
  }

  bool WriteByRename(const std::string& path, const std::string& neighbour, const std::string& content,
                     std::string& error) override {
    if (!FolderExists(FolderOf(neighbour)) || readOnly.count(neighbour) != 0 || IsFolder(neighbour)) {
      error = "cannot create " + neighbour;
      return false;
    }
    // Like the disk, the neighbour is written (replacing any file of that name) and then
    // renamed over path or, on failure, removed: no file keeps the neighbour's name.
    files.erase(neighbour);
    if (broken.count(neighbour) != 0) {
      error = "cannot write " + neighbour;
      return false;
    }
    if (IsFolder(path)) {
      error = "cannot rename " + neighbour + " to " + path + ": Is a directory";
      return false;
    }
    // The replaced file's protection stays, as on the disk.
    files[path] = content;
    return true;
  }

  AppendResult AppendToFile(const std::string& path, const std::string& text) override {
    if (!FolderExists(FolderOf(path)) || readOnly.count(path) != 0 || IsFolder(path)) return AppendResult::CannotOpen;
    if (broken.count(path) != 0) return AppendResult::CannotWrite;
    files[path] += text;
    return AppendResult::Appended;
  }

  bool ListFolder(const std::string& folder, std::vector<std::string>& names) override {
    std::string dir = folder;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!FolderExists(dir)) return false;
    std::set<std::string> found;
    for (const auto& [path, content] : files) {
      if (FolderOf(path) == dir) found.insert(path.substr(path.rfind('/') + 1));
    }
    for (const std::string& f : folders) {
      if (FolderOf(f) == dir && f != dir) found.insert(f.substr(f.rfind('/') + 1));
    }
    names.insert(names.end(), found.begin(), found.end());
    return true;
  }

  bool RemoveFile(const std::string& path) override {
    if (readOnly.count(path) != 0) return false;
    return files.erase(path) != 0;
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

  bool WriteInto(const std::string& path, bool, const std::string& content, std::string& error) override {
    const auto it = specials.find(path);
    if (it == specials.end()) {
      error = "cannot open " + path;
      return false;
    }
    it->second += content;
    return true;
  }

  bool RenameFile(const std::string& from, const std::string& to) override {
    // A name is the folder's, not the file's: a read-only file is renamed like any other and
    // stays read-only under its new name.
    const auto it = files.find(from);
    if (it == files.end()) return false;
    files[to] = it->second;
    files.erase(from);
    if (readOnly.erase(from) != 0) {
      readOnly.insert(to);
    } else {
      readOnly.erase(to);
    }
    return true;
  }

  // The folder part of a path ("." for a bare name).
  static std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
  }

 private:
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
