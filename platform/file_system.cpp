#include "platform/file_system.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file_protection.h"
#include "platform/native_path.h"
#include "platform/special_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// "what PATH", with the system's own words for the last failure where it gave any (the C
// library's errno, which the streams' opens and writes set).
std::string Failure(const std::string& what, const std::string& path, int error_number) {
  std::string text = what + " " + path;
  if (error_number != 0) text += ": " + std::generic_category().message(error_number);
  return text;
}

class SystemFileSystem : public FileSystem {
 public:
  bool ReadFile(const std::string& path, std::string& content, std::string& error) override {
    errno = 0;
    std::ifstream in(NativePath(path), std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
      error = Failure("cannot read", path, errno);
      return false;
    }
    content = text.str();
    return true;
  }

  bool WriteByRename(const std::string& path, const std::string& neighbour, const std::string& content,
                     std::string& error) override {
    errno = 0;
    std::ofstream out(NativePath(neighbour), std::ios::binary | std::ios::trunc);
    if (!out) {
      error = Failure("cannot create", neighbour, errno);
      return false;
    }
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    const int write_error = errno;
    std::error_code ec;
    if (out.fail()) {
      fs::remove(NativePath(neighbour), ec);
      error = Failure("cannot write", neighbour, write_error);
      return false;
    }
    // The replaced file's protection goes on: mode, and owner and group where allowed.
    if (fs::is_regular_file(NativePath(path), ec)) CopyProtection(path, neighbour);
    fs::rename(NativePath(neighbour), NativePath(path), ec);
    if (ec) {
      std::error_code ignored;
      fs::remove(NativePath(neighbour), ignored);
      error = "cannot rename " + neighbour + " to " + path + ": " + ec.message();
      return false;
    }
    return true;
  }

  AppendResult AppendToFile(const std::string& path, const std::string& text) override {
    std::ofstream out(NativePath(path), std::ios::binary | std::ios::app);
    if (!out) return AppendResult::CannotOpen;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return out.fail() ? AppendResult::CannotWrite : AppendResult::Appended;
  }

  bool ListFolder(const std::string& folder, std::vector<std::string>& names) override {
    std::error_code ec;
    fs::directory_iterator it(NativePath(folder), ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) return false;
      names.push_back(NarrowPath(it->path().filename()));
    }
    return true;
  }

  bool RemoveFile(const std::string& path) override {
    // A file only: an empty folder that happens to carry the name stays.
    std::error_code ec;
    const fs::path native = NativePath(path);
    if (fs::is_directory(fs::symlink_status(native, ec))) return false;
    return fs::remove(native, ec);
  }

  FileStatus Stat(const std::string& path) override {
    std::error_code ec;
    const fs::file_status status = fs::status(NativePath(path), ec);
    FileStatus result;
    result.exists = fs::exists(status);
    result.folder = fs::is_directory(status);
    result.readOnly = result.exists && ((status.permissions() & fs::perms::owner_write) == fs::perms::none ||
                                        (fs::is_regular_file(status) && MayNotWrite(path)));
    result.socket = status.type() == fs::file_type::socket;
    result.special = result.exists && !result.folder && !result.socket && status.type() != fs::file_type::regular;
    if (status.type() == fs::file_type::regular) result.size = fs::file_size(NativePath(path), ec);
    if (ec) result.size = 0;
    return result;
  }

  std::string ResolveLinks(const std::string& path) override {
    fs::path p = NativePath(path);
    std::error_code ec;
    // A bound against a loop of links, as the system has.
    for (int hops = 0; hops < 40 && fs::is_symlink(p, ec); ++hops) {
      const fs::path target = fs::read_symlink(p, ec);
      if (ec) break;
      p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return NarrowPath(p);
  }

  bool WriteInto(const std::string& path, bool socket, const std::string& content, std::string& error) override {
    return WriteIntoSpecialFile(path, socket, content, error);
  }

  bool RenameFile(const std::string& from, const std::string& to) override {
    std::error_code ec;
    fs::rename(NativePath(from), NativePath(to), ec);
    return !ec;
  }
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem() { return std::make_unique<SystemFileSystem>(); }

}  // namespace platform
