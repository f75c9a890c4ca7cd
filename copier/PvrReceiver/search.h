// The directory search over receiver folders: one listing read whole at the first call, then
// an index into it for each next call. Paths here are already resolved (see ResolvePath).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "copier/PvrReceiver/PvrReceiver.h"
#include "copier/PvrReceiver/protocol.h"

namespace copier {

// One open search: a folder's listing, the masks it is matched with and where the last match lay.
class TPvrListing {
 public:
  TPvrListing(std::vector<TEntryBytes> entries, std::string mask, std::string dirMask, int32_t excludeAttr);

  // The first matching entry after the last one given (from the start at first); kFindOk with
  // Rec filled, kFindNoMoreFiles at the end (Rec untouched), or kPvrMaskError. Raises
  // EConvertError for an entry whose date is no calendar date.
  int32_t Next(const pvrusbex::TPvrUsbEntries& usb, const platform::Clock& clock, TPvrSearchRec& Rec);

 private:
  std::vector<TEntryBytes> entries_;
  size_t next_ = 0;  // the index the next match starts from
  std::string mask_;
  std::string dirMask_;
  int32_t excludeAttr_ = 0;
};

class TPvrDirectory {
 public:
  TPvrDirectory(TPvrProtocol& protocol, const platform::Clock& clock) : protocol_(protocol), clock_(clock) {}

  // Keep: the files of the listing stay known for one opening each (TakeListed).
  int32_t FindFirst(const std::string& Resolved, int32_t Attr, TPvrSearchRec& Rec, bool Keep = false);
  int32_t FindNext(TPvrSearchRec& Rec);
  void FindClose(TPvrSearchRec& Rec);
  // The file or folder named by Resolved, its name compared exactly.
  bool GetFileInfo(const std::string& Resolved, TPvrFileInfo& Info);
  bool DirectoryExists(const std::string& Resolved);
  // After GetFileInfo or DirectoryExists found nothing: 0 when the receiver listed the folder
  // (or refused it as missing), so the entry is not there; otherwise the code of the listing
  // that could not be had (the receiver did not answer, a damaged reply), and nothing is known.
  int32_t LookupFailure() const { return lookupFailure_; }
  // The entry of a file that the last kept search listed, given once: a copy that lists a
  // folder and then opens each file it found to read lists that folder once, not once more
  // per file. False when the search did not list it (or it was given already).
  bool TakeListed(const std::string& Resolved, TPvrFileInfo& Info);
  // Drops what the last kept search knew of a file that is written or deleted.
  void Forget(const std::string& Resolved);

 private:
  // Lists the folder of Resolved and stops at the first entry named exactly as its name that
  // wanted accepts.
  void KeepListed(const std::string& Folder, const std::vector<TEntryBytes>& entries);
  bool SearchNamed(const std::string& Resolved, const std::function<bool(const TPvrSearchRec&)>& wanted);

  int32_t lookupFailure_ = 0;
  TPvrProtocol& protocol_;
  const platform::Clock& clock_;
  std::mutex listedLock_;
  std::string listedFolder_;
  std::map<std::string, TPvrFileInfo> listed_;
};

}  // namespace copier
