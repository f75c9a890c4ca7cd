/*
 * Renames, stamps, compares and searches files with the ANSI Win32 calls. Error codes from
 * GetLastError() pass to Failed, which sorts them into a Status code and adds the system's text;
 * Search instead hands its code back as a number. Times are UTC on the disk and packed local time
 * towards the caller, so they are converted in both directions. No state is kept between calls.
 */
#include <windows.h>

#include <algorithm>

#include "common/wildcard.h"
#include "common/windows1252.h"
#include "platform/date_time-win32.h"
#include "platform/process.h"
#include "platform/system_files.h"
#include "platform/system_message-win32.h"

namespace platform::system_files {
namespace {

// The failure of step what on path, with the system's words for the error.
Status Failed(const char* what, const std::string& path, DWORD error) {
  // Errors outside the groups below stay kFailed, and only the text tells them apart.
  Status::Code code = Status::Code::kFailed;
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) code = Status::Code::kNotFound;
  if (error == ERROR_ACCESS_DENIED) code = Status::Code::kDenied;
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) code = Status::Code::kExists;
  std::string text = win32::SystemMessageText(error);
  if (text.empty()) text = "system error " + std::to_string(error);
  return Status::Failure(code, what, path, text);
}

uint32_t AttributesOf(DWORD a) {
  uint32_t attr = 0;
  if (a & FILE_ATTRIBUTE_READONLY) attr |= kFaReadOnly;
  if (a & FILE_ATTRIBUTE_HIDDEN) attr |= kFaHidden;
  if (a & FILE_ATTRIBUTE_SYSTEM) attr |= kFaSysFile;
  if (a & FILE_ATTRIBUTE_DIRECTORY) attr |= kFaDirectory;
  if (a & FILE_ATTRIBUTE_ARCHIVE) attr |= kFaArchive;
  return attr;
}

// The last-write time in local time, packed the way directory searches report it.
uint32_t PackedLocalTime(const FILETIME& utc) {
  FILETIME local{};
  SYSTEMTIME st{};
  // A time that cannot be converted becomes 0, the value SetFileTime refuses.
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) return 0;
  return common::PackFileTime(win32::DateTimeOf(st));
}

bool Identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  // Access 0 is enough to query a file's identity and needs no right to read its contents. Sharing
  // everything avoids a clash with handles already open, and FILE_FLAG_BACKUP_SEMANTICS is what
  // lets CreateFileA open a folder.
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return ok;
}

}  // namespace

Status Rename(const std::string& from, const std::string& to) {
  // Without MOVEFILE_COPY_ALLOWED, moving a file to another volume fails and does not turn into a
  // copy.
  if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return Failed("cannot rename", from, GetLastError());
  return Status();
}

Status RenameNoReplace(const std::string& from, const std::string& to) {
  if (!MoveFileExA(from.c_str(), to.c_str(), 0)) return Failed("cannot rename", from, GetLastError());
  return Status();
}

bool NameTaken(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

Status MayWrite(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // A missing name raises no objection, and neither does a folder, where the read-only bit does
  // not block writing.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Status();
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return Failed("cannot write", path, ERROR_ACCESS_DENIED);
  return Status();
}

Status SetFileTime(const std::string& path, uint32_t packed) {
  FILETIME local{}, utc{};
  // The high word is the date and the low word the time. Both conversions must succeed before the
  // file is opened, so a bad stamp leaves it untouched.
  if (packed == 0 || !DosDateTimeToFileTime(static_cast<WORD>(packed >> 16), static_cast<WORD>(packed & 0xFFFF), &local) ||
      !LocalFileTimeToFileTime(&local, &utc)) {
    return Failed("cannot stamp", path, ERROR_INVALID_PARAMETER);
  }
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failed("cannot stamp", path, GetLastError());
  // The leading :: reaches the system's function, which this one hides. The null pointer leaves
  // the creation time alone; last access and last write both get the stamp.
  const bool ok = ::SetFileTime(h, nullptr, &utc, &utc) != 0;
  // The status is built before CloseHandle, which could change the value of GetLastError().
  const Status status = ok ? Status() : Failed("cannot stamp", path, GetLastError());
  CloseHandle(h);
  return status;
}

// A replaced file's protection on Windows is its read-only bit, and a read-only file is
// never replaced (MayWrite); the folder's permissions pass on to the new file.
Status KeepProtection(const std::string&, const std::string&) { return Status(); }

// The folder is read whole and matched with the one wildcard rule (in any letter case, as
// Windows names are), not the system's, whose rule differs (short names, "?" and ".*"); the
// result is sorted, so the order does not depend on the file system.
int Search(const std::string& path, uint32_t attr, std::vector<PcSearchRec>& entries) {
  // The colon counts as a separator for drive-relative paths: "C:*.rec" gives folder "C:" and
  // pattern "*.rec". The folder keeps its separator, so "*" can be appended directly.
  const size_t cut = path.find_last_of("\\/:");
  const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  const std::string pattern = common::Windows1252Upper(cut == std::string::npos ? path : path.substr(cut + 1));
  if (pattern.empty()) return kFindOk;
  WIN32_FIND_DATAA data{};
  HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder with nothing to list is a search without results, not a failure.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return kFindOk;
    return static_cast<int>(error);
  }
  const uint32_t exclude = ExcludedAttributes(attr);
  do {
    const std::string name = data.cFileName;
    // In a do loop, continue goes to the condition, so FindNextFileA still moves on to the next
    // entry.
    if (name == "." || name == ".." || !common::MatchesMask(common::Windows1252Upper(name), pattern)) continue;
    PcSearchRec entry;
    entry.Name = name;
    entry.Attr = AttributesOf(data.dwFileAttributes);
    if ((entry.Attr & exclude) != 0) continue;
    if ((entry.Attr & kFaDirectory) == 0) {
      // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301. Widening before the
      // shift keeps the high half from being lost.
      entry.Size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    }
    entry.Time = PackedLocalTime(data.ftLastWriteTime);
    entries.push_back(std::move(entry));
  } while (FindNextFileA(find, &data));
  ::FindClose(find);
  // Compared in upper case, a.txt comes before B.txt, which plain byte order would reverse. Names
  // that differ only in case keep the order in which the system listed them.
  std::stable_sort(entries.begin(), entries.end(), [](const PcSearchRec& a, const PcSearchRec& b) {
    return common::Windows1252Upper(a.Name) < common::Windows1252Upper(b.Name);
  });
  return kFindOk;
}

std::string CurrentDirectory() { return platform::CurrentDirectory(); }

bool SameFile(const std::string& a, const std::string& b) {
  // The file index is unique only within a volume, so the serial number must match as well as both
  // index halves.
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  return Identify(a, ia) && Identify(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

}  // namespace platform::system_files
