#include "platform/file_system.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/native_path.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class SystemFileSystem : public FileSystem {
 public:
  bool ReadFile(const std::string& path, std::string& content, std::string& error) override {
    std::ifstream in(NativePath(path), std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
      error = "cannot read " + path;
      return false;
    }
    content = text.str();
    return true;
  }

  bool WriteByRename(const std::string& path, const std::string& neighbour, const std::string& content,
                     std::string& error) override {
    std::ofstream out(NativePath(neighbour), std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot create " + neighbour;
      return false;
    }
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    std::error_code ec;
    if (out.fail()) {
      fs::remove(NativePath(neighbour), ec);
      error = "cannot write " + neighbour;
      return false;
    }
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
    std::error_code ec;
    return fs::remove(NativePath(path), ec);
  }

  FileStatus Stat(const std::string& path) override {
    std::error_code ec;
    const fs::file_status status = fs::status(NativePath(path), ec);
    FileStatus result;
    result.exists = fs::exists(status);
    result.folder = fs::is_directory(status);
    result.readOnly = result.exists && (status.permissions() & fs::perms::owner_write) == fs::perms::none;
    return result;
  }
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem() { return std::make_unique<SystemFileSystem>(); }

}  // namespace platform
