#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "common/wildcard.h"
#include "platform/pc_dir.h"
#include "platform/process.h"

namespace platform {
namespace {

common::LocalDateTime LocalTimeOf(time_t seconds) {
  tm local{};
  localtime_r(&seconds, &local);
  common::LocalDateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return t;
}

// Reads the entry at full_path into rec; false for entries the copier cannot use (sockets,
// devices, broken links).
bool Describe(const std::string& full_path, const std::string& name, PcSearchRec& rec) {
  struct stat st {};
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

class PosixFileSystem : public PcFileSystem {
 public:
  int FindFirst(const std::string& path, uint32_t attr, PcSearchRec& rec) override {
    FindClose(rec);
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    if (pattern.empty()) return kFindNoMoreFiles;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return errno == EACCES ? kFindAccessDenied : kFindPathNotFound;
    const uint32_t exclude = ExcludedAttributes(attr);
    std::vector<PcSearchRec> entries;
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
    return StartListedSearch(std::move(entries), rec);
  }

  int FindNext(PcSearchRec& rec) override { return NextListedEntry(rec); }

  void FindClose(PcSearchRec& rec) override { rec = PcSearchRec{}; }

  // The process's current directory (platform/process.h); "." when the system cannot tell.
  std::string CurrentDirectory() const override {
    const std::string dir = platform::CurrentDirectory();
    return dir.empty() ? "." : dir;
  }

  bool SameFile(const std::string& a, const std::string& b) const override {
    struct stat sa {}, sb {};
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
};

}  // namespace

std::unique_ptr<PcFileSystem> MakePcFileSystem() { return std::make_unique<PosixFileSystem>(); }

char PcPathSeparator() { return '/'; }
std::string_view PcPathSeparators() { return "/"; }
bool PathsMayStartWithSlash() { return true; }
bool PcNamesAreUtf8() { return true; }

}  // namespace platform
