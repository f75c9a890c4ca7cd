/*
 * Carries out renames, write checks, time stamps, protection and folder searches with POSIX calls.
 * A failing call's errno goes straight to Failed, before another call can change it. Search splits
 * its argument into folder and pattern and has Describe turn each matching name into a record,
 * whose attributes come from the file type, the owner's write bit and a leading dot. No state is
 * kept between calls.
 */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "common/wildcard.h"
#include "platform/date_time-posix.h"
#include "platform/process.h"
#include "platform/system_files.h"

namespace platform::system_files {
namespace {

// The failure of step what on path, with errno's meaning and words.
Status Failed(const char* what, const std::string& path, int error_number) {
  return Status::FromError(what, path, std::error_code(error_number, std::generic_category()));
}

common::LocalDateTime LocalTimeOf(time_t seconds) {
  tm local{};
  localtime_r(&seconds, &local);
  return posix::DateTimeOf(local);
}

// Reads the entry at full_path into rec; false for entries the copier cannot use (sockets,
// devices, broken links).
bool Describe(const std::string& full_path, const std::string& name, PcSearchRec& rec) {
  struct stat st {};
  // stat follows links, so a link to a file is reported with that file's type, size and time,
  // under the link's own name.
  if (stat(full_path.c_str(), &st) != 0) return false;
  rec = PcSearchRec{};
  rec.Name = name;
  if (S_ISDIR(st.st_mode)) {
    rec.Attr |= kFaDirectory;
  } else if (S_ISREG(st.st_mode)) {
    rec.Attr |= kFaArchive;
    rec.Size = static_cast<int64_t>(st.st_size);
  } else {
    return false;
  }
  if ((st.st_mode & S_IWUSR) == 0) rec.Attr |= kFaReadOnly;
  if (!name.empty() && name[0] == '.') rec.Attr |= kFaHidden;
  rec.Time = common::PackFileTime(LocalTimeOf(st.st_mtime));
  return true;
}

}  // namespace

Status Rename(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return Failed("cannot rename", from, errno);
  return Status();
}

Status RenameNoReplace(const std::string& from, const std::string& to) {
  // The kernel checks and renames in one step, so a target created in the meantime is refused and
  // not overwritten.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    return Failed("cannot rename", from, errno);
  }
  return Status();
}

bool NameTaken(const std::string& path) {
  struct stat st {};
  // lstat looks at the name itself, so a link to nothing still counts as taken.
  return lstat(path.c_str(), &st) == 0;
}

Status MayWrite(const std::string& path) {
  // A file that does not exist yet is no obstacle. AT_EACCESS asks for the effective user, the one
  // an open would be checked against.
  if (faccessat(AT_FDCWD, path.c_str(), F_OK, AT_EACCESS) != 0 && errno == ENOENT) return Status();
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return Status();
  return Failed("cannot write", path, errno);
}

Status SetFileTime(const std::string& path, uint32_t packed) {
  const uint32_t date = packed >> 16;
  const uint32_t time = packed & 0xFFFF;
  tm local{};
  // The date word holds the year from 1980 in its top 7 bits, then 4 bits of month and 5 of day;
  // the time word holds hours, minutes and seconds halved. 0x5A2F6B4F gives year 45 (tm_year 125),
  // month 1 (tm_mon 0), day 15, and 13:26:30 from a stored 15.
  local.tm_year = static_cast<int>((date >> 9) + 1980 - 1900);
  local.tm_mon = static_cast<int>(((date >> 5) & 15) - 1);
  local.tm_mday = static_cast<int>(date & 31);
  local.tm_hour = static_cast<int>(time >> 11);
  local.tm_min = static_cast<int>((time >> 5) & 63);
  local.tm_sec = static_cast<int>((time & 31) * 2);
  // Lets mktime work out whether daylight saving time applied on that date.
  local.tm_isdst = -1;
  const time_t seconds = mktime(&local);
  // Zero needs its own test, because mktime would turn month -1 and day 0 into 30 November 1979
  // and succeed.
  if (packed == 0 || seconds == static_cast<time_t>(-1)) return Failed("cannot stamp", path, EINVAL);
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return Failed("cannot stamp", path, errno);
  return Status();
}

Status KeepProtection(const std::string& from, const std::string& to) {
  struct stat st {};
  // No source means there is no protection to pass on, which counts as success.
  if (stat(from.c_str(), &st) != 0) return errno == ENOENT ? Status() : Failed("cannot read the protection of", from, errno);
  // The owner first: changing it clears set-user bits, which the mode then sets again.
  if (geteuid() == 0 && lchown(to.c_str(), st.st_uid, st.st_gid) != 0) return Failed("cannot protect", to, errno);
  if (chmod(to.c_str(), st.st_mode & 07777) != 0) return Failed("cannot protect", to, errno);
  return Status();
}

int Search(const std::string& path, uint32_t attr, std::vector<PcSearchRec>& entries) {
  const size_t slash = path.rfind('/');
  // "/tmp/a.rec" searches "/tmp", "/a.rec" searches "/" and "a.rec" searches ".".
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  if (pattern.empty()) return kFindOk;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return errno == EACCES ? kFindAccessDenied : kFindPathNotFound;
  const uint32_t exclude = ExcludedAttributes(attr);
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || !common::MatchesMask(name, pattern, common::Characters::kUtf8)) continue;
    PcSearchRec entry;
    if (!Describe(dir + "/" + name, name, entry)) continue;
    if ((entry.Attr & exclude) != 0) continue;
    entries.push_back(std::move(entry));
  }
  closedir(d);
  std::sort(entries.begin(), entries.end(), [](const PcSearchRec& a, const PcSearchRec& b) { return a.Name < b.Name; });
  return kFindOk;
}

// The process's current directory (platform/process.h); "." when the system cannot tell.
std::string CurrentDirectory() {
  // The qualified name is needed: a plain CurrentDirectory() would call this function again
  // without end.
  const std::string dir = platform::CurrentDirectory();
  return dir.empty() ? "." : dir;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  // Inode numbers are unique only within one device, so both must agree.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace platform::system_files
