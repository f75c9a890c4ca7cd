/*
 * Carries out the FileSystem interface on the real disk. Whole-file reads and writes, folder calls
 * and Stat are done here with standard streams and std::filesystem, turning errno or an error_code
 * into a Status; the remaining calls mostly go on to system_files, open_files and the special-file
 * writer. The class has no fields: a search lives in the caller's PcSearchRec, and an open file is
 * known by its handle. FindFirst reads all matches at once, and FindNext then walks that list.
 */
#include "platform/file_system.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file_protection.h"
#include "platform/native_path.h"
#include "platform/open_files.h"
#include "platform/special_file.h"
#include "platform/system_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A failure of what on path with errno's meaning and words (none when errno was not set).
Status FromErrno(const char* what, const std::string& path, int error_number) {
  // With error number 0 the status still fails, with code kFailed and an empty cause, so no
  // success text of the system is shown as a reason.
  return error_number != 0 ? Status::FromError(what, path, std::error_code(error_number, std::generic_category()))
                           : Status::Failure(Status::Code::kFailed, what, path, std::string());
}

class SystemFileSystem : public FileSystem {
 public:
  Status ReadFile(const std::string& path, std::string& content) override {
    // Streams do not clear errno, so a value left by an earlier call would otherwise be reported
    // as the cause of this failure.
    errno = 0;
    std::ifstream in(NativePath(path), std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) return FromErrno("cannot read", path, errno);
    // Set only after a good read, so a failing call leaves the caller's string as it was. An empty
    // file succeeds: inserting no characters marks the output stream as failed, not in.
    content = text.str();
    return Status();
  }

  Status WriteByRename(const std::string& path, const std::string& neighbour, const std::string& content) override {
    errno = 0;
    std::ofstream out(NativePath(neighbour), std::ios::binary | std::ios::trunc);
    if (!out) return FromErrno("cannot create", neighbour, errno);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes what is still buffered, so a full disk may show only here; the check for
    // failure has to come after it.
    out.close();
    // Taken before the clean-up below, whose own system calls may change errno.
    const int write_error = errno;
    std::error_code ec;
    if (out.fail()) {
      fs::remove(NativePath(neighbour), ec);
      return FromErrno("cannot write", neighbour, write_error);
    }
    // The replaced file's protection goes on: mode, and owner and group where allowed.
    if (fs::is_regular_file(NativePath(path), ec)) CopyProtection(path, neighbour);
    // The protection is put on before the rename, so the new content does not first appear under
    // path with the neighbour's default mode. For a new file ec may still hold the "not found" of
    // the check above; rename sets it afresh.
    fs::rename(NativePath(neighbour), NativePath(path), ec);
    if (ec) {
      std::error_code ignored;
      fs::remove(NativePath(neighbour), ignored);
      return Status::FromError("cannot rename " + neighbour + " to", path, ec);
    }
    return Status();
  }

  Status AppendToFile(const std::string& path, const std::string& text) override {
    errno = 0;
    std::ofstream out(NativePath(path), std::ios::binary | std::ios::app);
    if (!out) return FromErrno("cannot open", path, errno);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushes the buffered text, so that the check below also sees a write that fails late.
    out.close();
    if (out.fail()) return FromErrno("cannot write", path, errno);
    return Status();
  }

  Status ListFolder(const std::string& folder, std::vector<std::string>& names) override {
    std::error_code ec;
    fs::directory_iterator it(NativePath(folder), ec);
    if (ec) return Status::FromError("cannot list", folder, ec);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) return Status::FromError("cannot list", folder, ec);
      // Names are added behind what the vector already holds; a caller that reuses one clears it
      // first.
      names.push_back(NarrowPath(it->path().filename()));
    }
    return Status();
  }

  Status CreateFolders(const std::string& path) override {
    std::error_code ec;
    const fs::path native = NativePath(path);
    fs::create_directories(native, ec);
    // A creation without an error is not taken as proof of a folder: if something else has the
    // name, the result becomes file_exists.
    if (!ec && !fs::is_directory(native, ec)) ec = std::make_error_code(std::errc::file_exists);
    return ec ? Status::FromError("cannot create", path, ec) : Status();
  }

  Status RemoveFile(const std::string& path) override {
    // A file only: an empty folder that happens to carry the name stays.
    std::error_code ec;
    const fs::path native = NativePath(path);
    // symlink_status does not follow links, so a link to a folder passes this check and the link
    // itself is removed, not the folder.
    if (fs::is_directory(fs::symlink_status(native, ec))) {
      return Status::FromError("cannot remove", path, std::make_error_code(std::errc::is_a_directory));
    }
    if (fs::remove(native, ec)) return Status();
    // fs::remove returns false without an error when nothing was there; that case is turned into
    // "no such file", so removing twice fails the second time.
    return Status::FromError("cannot remove", path, ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
  }

  FileStatus Stat(const std::string& path) override {
    std::error_code ec;
    const fs::file_status status = fs::status(NativePath(path), ec);
    FileStatus result;
    result.exists = fs::exists(status);
    result.folder = fs::is_directory(status);
    // Two tests, since neither covers the other. A 0444 file counts as read-only even for root,
    // who could write it; a 0644 file of another user has the owner's write bit but is refused to
    // this process. The second test is made for regular files only.
    result.readOnly = result.exists && ((status.permissions() & fs::perms::owner_write) == fs::perms::none ||
                                        (fs::is_regular_file(status) && MayNotWrite(path)));
    result.socket = status.type() == fs::file_type::socket;
    result.special = result.exists && !result.folder && !result.socket && status.type() != fs::file_type::regular;
    if (status.type() == fs::file_type::regular) result.size = fs::file_size(NativePath(path), ec);
    // A failing file_size returns the largest value of its type, which must not reach the caller
    // as a size.
    if (ec) result.size = 0;
    return result;
  }

  std::string ResolveLinks(const std::string& path) override {
    fs::path p = NativePath(path);
    std::error_code ec;
    // A bound against a loop of links, as the system has.
    for (int hops = 0; hops < 40 && fs::is_symlink(p, ec); ++hops) {
      // If the link cannot be read, p still names the link, and that is what comes back.
      const fs::path target = fs::read_symlink(p, ec);
      if (ec) break;
      // A relative target counts from the link's own folder: /a/link pointing to ../b/x gives
      // /a/../b/x, which is not shortened.
      p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return NarrowPath(p);
  }

  Status WriteInto(const std::string& path, bool socket, const std::string& content) override {
    return WriteIntoSpecialFile(path, socket, content);
  }

  Status RenameFile(const std::string& from, const std::string& to) override { return system_files::Rename(from, to); }
  Status RenameFileNoReplace(const std::string& from, const std::string& to) override {
    return system_files::RenameNoReplace(from, to);
  }
  bool NameTaken(const std::string& path) override { return system_files::NameTaken(path); }
  Status MayWrite(const std::string& path) override { return system_files::MayWrite(path); }
  Status SetFileTime(const std::string& path, uint32_t packed) override { return system_files::SetFileTime(path, packed); }
  Status KeepProtection(const std::string& from, const std::string& to) override {
    return system_files::KeepProtection(from, to);
  }

  int FindFirst(const std::string& path, uint32_t attr, PcSearchRec& rec) override {
    // Lets go of a search still held by rec; when the new search fails, rec stays empty and needs
    // no FindClose.
    FindClose(rec);
    std::vector<PcSearchRec> entries;
    const int code = system_files::Search(path, attr, entries);
    // A search that succeeds without a match becomes kFindNoMoreFiles in StartListedSearch.
    return code == kFindOk ? StartListedSearch(std::move(entries), rec) : code;
  }
  int FindNext(PcSearchRec& rec) override { return NextListedEntry(rec); }
  // Dropping the handle is the whole clean-up: the list is freed with the last record that shares
  // it. Calling it twice does no harm.
  void FindClose(PcSearchRec& rec) override { rec = PcSearchRec{}; }
  int32_t FileOpen(const std::string& path, uint32_t mode) override { return open_files::Open(path, mode); }
  int32_t FileCreate(const std::string& path) override { return open_files::Create(path); }
  int32_t FilePartialOpen(const std::string& path, uint32_t mode) override {
    return open_files::PartialOpen(path, mode);
  }
  int32_t FileRead(int32_t handle, void* buffer, int32_t count) override {
    return open_files::Read(handle, buffer, count);
  }
  int32_t FileWrite(int32_t handle, const void* buffer, int32_t count) override {
    return open_files::Write(handle, buffer, count);
  }
  int64_t FileSeek(int32_t handle, int64_t offset, int origin) override {
    return open_files::Seek(handle, offset, origin);
  }
  bool FileSetEnd(int32_t handle) override { return open_files::SetEnd(handle); }
  void FileClose(int32_t handle) override { open_files::Close(handle); }
  int64_t FileKernelCopy(int32_t source, int32_t dest, int64_t count) override {
    return open_files::KernelCopy(source, dest, count);
  }
  std::string FileErrorText() override { return open_files::LastErrorText(); }
  std::string CurrentDirectory() const override { return system_files::CurrentDirectory(); }
  bool SameFile(const std::string& a, const std::string& b) const override { return system_files::SameFile(a, b); }
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem() { return std::make_unique<SystemFileSystem>(); }

}  // namespace platform
