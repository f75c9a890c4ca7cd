// Receiver paths and the first/next/close directory search over a whole listing.
#include "copier/PvrReceiver/search.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "common/calendar.h"
#include "common/wildcard.h"
#include "copier/names/names.h"

namespace copier {

// Turns receiver paths into full ones and searches directories by fetching a folder's whole
// listing, then filtering it in memory. FindFirst hands the fetched entries to a TPvrListing kept
// in the search record; FindNext walks on through it without a new exchange, and FindClose lets go
// of it. GetFileInfo and DirectoryExists run the same search through SearchNamed and compare
// names. A listing may also leave its files' details behind under listedLock_, to be taken once by
// TakeListed or dropped by Forget.
std::string TPvrReceiver::ResolvePath(const std::string& Path) const {
  std::string p = Path;
  if (p.size() > 1 && p[0] == FDriveChar && p[1] == ':') p.erase(0, 2);
  return ExpandPath(p);
}

// Splits at backslashes and rebuilds. With the current directory "\A", "..\b" becomes "\A\..\b\",
// "A" is dropped at "..", and the result is "\b". A trailing backslash in the input is kept, and
// an empty path stays empty.
std::string TPvrReceiver::ExpandPath(const std::string& Path) const {
  if (Path.empty()) return std::string();
  std::string p = Path;
  if (p[0] != '\\') {
    std::string base = FCurrentDir;
    if (base.empty() || base.back() != '\\') base += '\\';
    if (p.size() >= 2 && p[0] == '.' && p[1] == '\\') p.erase(0, 2);
    p = base + p;
  }
  bool appended = false;
  // The loop below stores a component only on meeting the backslash after it, so a path without a
  // final one gets it here and loses it again at the end, unless just the root is left.
  if (p.back() != '\\') {
    p += '\\';
    appended = true;
  }
  // Components end at each "\"; the empty one before the leading "\" is the root. Empty
  // and "." components elsewhere name the same directory and are dropped; ".." goes up one
  // level but never above the root.
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '\\') continue;
    std::string part = p.substr(start, i - start);
    start = i + 1;
    if (parts.empty()) {
      parts.push_back(part);
    } else if (part == "..") {
      if (parts.size() > 1) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
  }
  std::string result;
  for (const std::string& part : parts) result += part + '\\';
  if (appended && result.size() > 1) result.pop_back();
  return result;
}

namespace {

void ClearRec(TPvrSearchRec& Rec) {
  Rec.Time = 0;
  Rec.DayOfWeek = 0;
  Rec.Size = 0;
  Rec.Attr = 0;
  Rec.Name.clear();
  Rec.ExcludeAttr = -1;
  Rec.FindHandle.reset();
}

std::string EntryName(const TEntryBytes& e) {
  const char* name = reinterpret_cast<const char*>(&e[kEntryNameOffset]);
  return std::string(name, strnlen(name, kEntryNameMax));
}

}  // namespace

TPvrListing::TPvrListing(std::vector<TEntryBytes> entries, std::string mask, std::string dirMask,
                         int32_t excludeAttr)
    : entries_(std::move(entries)), mask_(std::move(mask)), dirMask_(std::move(dirMask)), excludeAttr_(excludeAttr) {}

// Resumes at next_ and stops at the first entry that passes. next_ and Rec change only on a match,
// so a mask error or a thrown date error leaves both as they were.
int32_t TPvrListing::Next(const pvrusbex::TPvrUsbEntries& usb, const platform::Clock& clock, TPvrSearchRec& Rec) {
  for (size_t at = next_; at < entries_.size(); ++at) {
    const TEntryBytes& e = entries_[at];
    const std::string name = EntryName(e);
    int32_t attr = static_cast<int32_t>(usb.Get32bit(&e[kEntryAttrOffset]) >> kEntryAttrShift);
    const std::string* mask = &mask_;
    if (e[kEntryTypeOffset] == kEntryTypeDirectory) {
      attr |= faDirectory;
      mask = &dirMask_;
    }
    // The parent entry gets exactly faDirectory, without its other attribute bits, so a filter on
    // hidden or system entries cannot drop it.
    if (name == "..") {
      attr = faDirectory;
      mask = &dirMask_;
    }
    bool matched = false;
    try {
      matched = common::MatchesMask(name, *mask);
    } catch (...) {
      return kPvrMaskError;
    }
    if (!matched || (attr & excludeAttr_) != 0) continue;

    common::LocalDateTime when;
    int32_t weekday = 0;
    int64_t size = 0;
    if (name == "..") {
      when = clock.Now();
    } else {
      uint16_t year = 0;
      uint8_t month = 0, day = 0, wd = 0;
      usb.ExtractMjd(usb.Get16bit(&e[kEntryMjdOffset]), &year, &month, &day, &wd);
      when.year = year;
      when.month = month;
      when.day = day;
      when.hour = e[kEntryHourOffset];
      when.minute = e[kEntryMinuteOffset];
      when.second = e[kEntrySecondOffset];
      if (!common::IsValid(when)) throw EConvertError("Invalid date of the receiver entry " + name);
      weekday = wd;
      // The size is stored high word first. Both halves are widened to 64 bits before the shift;
      // high 1 and low 7 give 4294967303.
      const uint64_t high = usb.Get32bit(&e[kEntrySizeOffset]);
      const uint64_t low = usb.Get32bit(&e[kEntrySizeOffset + 4]);
      size = static_cast<int64_t>((high << 32) | low);
    }
    Rec.Time = DateTimeToFileDate(when);
    Rec.DayOfWeek = weekday + 1;
    Rec.Size = size;
    Rec.Attr = attr;
    Rec.Name = name;
    Rec.ExcludeAttr = excludeAttr_;
    next_ = at + 1;
    return kFindOk;
  }
  return kFindNoMoreFiles;
}

// Rec is cleared first and receives its handle only on success, so FindNext after a failed
// FindFirst has nothing to walk. Copies of a record share one listing and with it one position.
int32_t TPvrDirectory::FindFirst(const std::string& Resolved, int32_t Attr, TPvrSearchRec& Rec, bool Keep) {
  const std::string d = TPvrReceiver::ExtractFilePath(Resolved);
  const std::string n = TPvrReceiver::ExtractFileName(Resolved);
  ClearRec(Rec);
  if (n.empty()) return kFindNoMoreFiles;
  if (d.empty()) return kFindPathNotFound;
  // Keeps those of the four bits that the caller did not ask for. Attr 0 leaves out directories,
  // hidden, system and volume entries; other attributes do not exclude an entry.
  const int32_t exclude = (faHidden | faSysFile | faVolumeID | faDirectory) & ~Attr;
  if (!ProtocolEntriesPresent(protocol_.Usb())) {
    return protocol_.Fail(MakeDeviceError(kReasonNothingTransferred));
  }

  // Dropped before the exchange, so that a failed listing does not leave details of an earlier one
  // to be taken.
  if (Keep) KeepListed(std::string(), {});
  std::vector<TEntryBytes> entries;
  int32_t code = kPvrNotConnected;
  if (!protocol_.WithRetries([&] { return protocol_.ListingExchange(d, entries, code); })) return code;
  // Has to run before entries is moved into the listing below.
  if (Keep) KeepListed(d, entries);
  if (entries.empty()) return kFindNoMoreFiles;

  auto listing = std::make_shared<TPvrListing>(std::move(entries), n, copier::MaskForDirectories(n), exclude);
  int32_t result = kFindOk;
  try {
    result = listing->Next(protocol_.Usb(), clock_, Rec);
  } catch (...) {
    ClearRec(Rec);
    throw;
  }
  if (result != kFindOk) {
    ClearRec(Rec);
    return result;
  }
  Rec.FindHandle = std::move(listing);
  return kFindOk;
}

// Works on a copy so that Rec still describes the last entry found when the listing ends or a date
// error is thrown. A mask error is reported as no more files too.
int32_t TPvrDirectory::FindNext(TPvrSearchRec& Rec) {
  if (Rec.FindHandle == nullptr) return kFindNoMoreFiles;
  TPvrSearchRec next = Rec;
  if (Rec.FindHandle->Next(protocol_.Usb(), clock_, next) != kFindOk) return kFindNoMoreFiles;
  Rec = std::move(next);
  return kFindOk;
}

void TPvrDirectory::FindClose(TPvrSearchRec& Rec) { ClearRec(Rec); }

// Returns false both for an absent entry and for a failed listing; lookupFailure_ tells them
// apart, holding 0 or the failing code. An entry with the right name that wanted rejects does not
// end the search.
bool TPvrDirectory::SearchNamed(const std::string& Resolved,
                                const std::function<bool(const TPvrSearchRec&)>& wanted) {
  // One named file or folder is looked up by comparing names exactly, never by using its
  // name as a mask: "Clip" must not find "Clip.rec", nor "Show?.rec" find "Show1.rec".
  const std::string name = TPvrReceiver::ExtractFileName(Resolved);
  const std::string folder = TPvrReceiver::ExtractFilePath(Resolved);
  if (name.empty() || folder.empty()) return false;
  TPvrSearchRec rec;
  bool found = false;
  lookupFailure_ = 0;
  try {
    const int32_t first = FindFirst(folder + "*", faAnyFile, rec);
    // An answer (entries, none, or the refusal of a folder that is not there) tells; anything
    // else leaves the entry unknown.
    if (first != kFindOk && first != kFindNoMoreFiles && first != kFindPathNotFound &&
        first != MakeDeviceError(kReasonUnexpectedReply)) {
      lookupFailure_ = first;
    }
    for (int32_t r = first; r == kFindOk; r = FindNext(rec)) {
      if (rec.Name == name && wanted(rec)) {
        found = true;
        break;
      }
    }
  } catch (...) {
    FindClose(rec);
    throw;
  }
  FindClose(rec);
  return found;
}

// The map is built before the lock is taken, so the lock covers just the replacement of the stored
// folder and files. Where a file name occurs twice, the later entry wins.
void TPvrDirectory::KeepListed(const std::string& Folder, const std::vector<TEntryBytes>& entries) {
  std::map<std::string, TPvrFileInfo> files;
  TPvrListing all(entries, "*", "*", 0);
  TPvrSearchRec rec;
  try {
    while (all.Next(protocol_.Usb(), clock_, rec) == kFindOk) {
      if ((rec.Attr & faDirectory) != 0) continue;
      TPvrFileInfo& info = files[rec.Name];
      info.Name = rec.Name;
      info.Size = rec.Size;
      info.Attr = rec.Attr;
      info.Time = rec.Time;
      info.DayOfWeek = rec.DayOfWeek;
    }
  } catch (const EConvertError&) {
    files.clear();  // an entry without a calendar date: the openings look for themselves
  }
  std::lock_guard<std::mutex> lock(listedLock_);
  listedFolder_ = Folder;
  listed_ = std::move(files);
}

// Details are handed out once: the entry is erased, so a second request for the same file returns
// false until a new listing is kept. Folders must match as text, character for character.
bool TPvrDirectory::TakeListed(const std::string& Resolved, TPvrFileInfo& Info) {
  std::lock_guard<std::mutex> lock(listedLock_);
  if (TPvrReceiver::ExtractFilePath(Resolved) != listedFolder_) return false;
  const auto it = listed_.find(TPvrReceiver::ExtractFileName(Resolved));
  if (it == listed_.end()) return false;
  Info = std::move(it->second);
  listed_.erase(it);
  return true;
}

void TPvrDirectory::Forget(const std::string& Resolved) {
  std::lock_guard<std::mutex> lock(listedLock_);
  if (TPvrReceiver::ExtractFilePath(Resolved) == listedFolder_) listed_.erase(TPvrReceiver::ExtractFileName(Resolved));
}

// Info is reset first, so it is blank when nothing is found. The filter both rejects directories
// and copies the details, because the record is cleared before SearchNamed returns.
bool TPvrDirectory::GetFileInfo(const std::string& Resolved, TPvrFileInfo& Info) {
  Info = TPvrFileInfo{};
  return SearchNamed(Resolved, [&](const TPvrSearchRec& rec) {
    if ((rec.Attr & faDirectory) != 0) return false;
    Info.Name = rec.Name;
    Info.Size = rec.Size;
    Info.Attr = rec.Attr;
    Info.Time = rec.Time;
    Info.DayOfWeek = rec.DayOfWeek;
    return true;
  });
}

bool TPvrDirectory::DirectoryExists(const std::string& Resolved) {
  return SearchNamed(Resolved, [](const TPvrSearchRec& rec) { return (rec.Attr & faDirectory) != 0; });
}

int32_t TPvrReceiver::FindFirst(const std::string& Path, int32_t Attr, TPvrSearchRec& Rec) {
  return directory_->FindFirst(ResolvePath(Path), Attr, Rec, true);
}

int32_t TPvrReceiver::FindNext(TPvrSearchRec& Rec) { return directory_->FindNext(Rec); }

void TPvrReceiver::FindClose(TPvrSearchRec& Rec) { directory_->FindClose(Rec); }

bool TPvrReceiver::GetFileInfo(const std::string& Path, TPvrFileInfo& Info) {
  return directory_->GetFileInfo(ResolvePath(Path), Info);
}

bool TPvrReceiver::DirectoryExists(const std::string& Path) {
  // The root has no name within a parent folder, so looking it up in a listing could not find it.
  if (Path == "\\" || Path == "/") return true;
  return directory_->DirectoryExists(ResolvePath(Path));
}

bool TPvrReceiver::DeleteFile(const std::string& Path, int32_t& Code) {
  directory_->Forget(Path);
  return protocol_->DeleteExchange(Path, Code);
}

}  // namespace copier
