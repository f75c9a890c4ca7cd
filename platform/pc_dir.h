// A PC folder's search with wildcards and an attribute mask (first/next/close), the current
// directory, and the platform's path rules.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_time.h"

namespace platform {

// Attribute bits of a directory entry.
constexpr uint32_t kFaReadOnly = 1;
constexpr uint32_t kFaHidden = 2;
constexpr uint32_t kFaSysFile = 4;
constexpr uint32_t kFaVolumeId = 8;
constexpr uint32_t kFaDirectory = 16;
constexpr uint32_t kFaArchive = 32;
constexpr uint32_t kFaAnyFile = 63;

// One entry of a search, and the open search itself.
struct PcSearchRec {
  std::string Name;   // name without directory
  uint32_t Attr = 0;  // kFa* bits
  int64_t Size = 0;   // bytes; 0 for directories
  uint32_t Time = 0;  // local modification time, packed (common::PackFileTime)
  std::shared_ptr<void> FindHandle;  // owned by the implementation; empty when no search is open
};

// Result codes of FindFirst and FindNext.
constexpr int kFindOk = 0;
constexpr int kFindNoMoreFiles = 2;
constexpr int kFindPathNotFound = 3;
constexpr int kFindAccessDenied = 5;  // the folder exists but may not be read

class PcFileSystem {
 public:
  virtual ~PcFileSystem() = default;
  // Searches "dir<sep>pattern" (or "pattern" in the current directory). Plain files always
  // match the attribute mask; hidden, system and directory entries only when their bit is in it.
  // Entries come sorted by name. Returns kFindOk with the first entry in rec, or an error code.
  virtual int FindFirst(const std::string& path, uint32_t attr, PcSearchRec& rec) = 0;
  virtual int FindNext(PcSearchRec& rec) = 0;
  virtual void FindClose(PcSearchRec& rec) = 0;
  // The current directory, with no final separator (except for a root).
  virtual std::string CurrentDirectory() const = 0;
  // True when both paths exist and are the same file (hard links and symbolic links included).
  virtual bool SameFile(const std::string& a, const std::string& b) const = 0;
};

std::unique_ptr<PcFileSystem> MakePcFileSystem();

// For the platform sides, which read a whole directory at FindFirst: the attribute bits that
// exclude an entry under the mask attr; a search over the entries read (in their order), kept
// with rec; and its next entry. Both return kFindOk, or kFindNoMoreFiles when none is left.
uint32_t ExcludedAttributes(uint32_t attr);
int StartListedSearch(std::vector<PcSearchRec> entries, PcSearchRec& rec);
int NextListedEntry(PcSearchRec& rec);

// The separator the platform writes in PC paths ("/" on Linux, "\" on Windows), and every
// character it accepts as one.
char PcPathSeparator();
std::string_view PcPathSeparators();
// True where a path may start with "/" (absolute paths on Linux); false on Windows.
bool PathsMayStartWithSlash();
// True where the PC spells file names in UTF-8 (Linux); false where names are bytes of the
// ANSI code page like every other text (Windows).
bool PcNamesAreUtf8();

}  // namespace platform
