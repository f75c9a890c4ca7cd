#include <windows.h>

#include <algorithm>
#include <vector>

#include "common/wildcard.h"
#include "common/windows1252.h"
#include "platform/pc_dir.h"
#include "platform/process.h"

namespace platform {
namespace {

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
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) return 0;
  common::LocalDateTime t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = st.wSecond;
  return common::PackFileTime(t);
}

class WindowsFileSystem : public PcFileSystem {
 public:
  // The folder is read whole and matched with the copier's one wildcard rule (in any letter
  // case, as Windows names are), not the system's, whose rule differs (short names, "?" and
  // ".*"); the result is sorted, so the order does not depend on the file system.
  int FindFirst(const std::string& path, uint32_t attr, PcSearchRec& rec) override {
    FindClose(rec);
    const size_t cut = path.find_last_of("\\/:");
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    const std::string pattern = common::Windows1252Upper(cut == std::string::npos ? path : path.substr(cut + 1));
    if (pattern.empty()) return kFindNoMoreFiles;
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return kFindNoMoreFiles;
      return static_cast<int>(error);
    }
    const uint32_t exclude = ExcludedAttributes(attr);
    std::vector<PcSearchRec> entries;
    do {
      const std::string name = data.cFileName;
      if (name == "." || name == ".." || !common::MatchesMask(common::Windows1252Upper(name), pattern)) continue;
      PcSearchRec entry;
      entry.Name = name;
      entry.Attr = AttributesOf(data.dwFileAttributes);
      if ((entry.Attr & exclude) != 0) continue;
      if ((entry.Attr & kFaDirectory) == 0) {
        entry.Size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
      }
      entry.Time = PackedLocalTime(data.ftLastWriteTime);
      entries.push_back(std::move(entry));
    } while (FindNextFileA(find, &data));
    ::FindClose(find);
    std::stable_sort(entries.begin(), entries.end(), [](const PcSearchRec& a, const PcSearchRec& b) {
      return common::Windows1252Upper(a.Name) < common::Windows1252Upper(b.Name);
    });
    return StartListedSearch(std::move(entries), rec);
  }

  int FindNext(PcSearchRec& rec) override { return NextListedEntry(rec); }

  void FindClose(PcSearchRec& rec) override { rec = PcSearchRec{}; }

  std::string CurrentDirectory() const override { return platform::CurrentDirectory(); }

  bool SameFile(const std::string& a, const std::string& b) const override {
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    return Identify(a, ia) && Identify(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
  }

 private:
  static bool Identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return ok;
  }
};

}  // namespace

std::unique_ptr<PcFileSystem> MakePcFileSystem() { return std::make_unique<WindowsFileSystem>(); }

char PcPathSeparator() { return '\\'; }
std::string_view PcPathSeparators() { return "\\/"; }
bool PathsMayStartWithSlash() { return false; }
bool PcNamesAreUtf8() { return false; }

}  // namespace platform
