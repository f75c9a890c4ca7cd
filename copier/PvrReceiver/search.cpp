// Receiver paths and the first/next/close directory search over a whole listing.
#include <cstring>
#include <stdexcept>

#include "copier/PvrReceiver/PvrReceiver.h"
#include "copier/PvrReceiver/protocol.h"
#include "copier/names/names.h"

namespace pvr {

std::string TPvrReceiver::ResolvePath(const std::string& Path) const {
  std::string p = Path;
  if (p.size() > 1 && p[0] == FDriveChar && p[1] == ':') p.erase(0, 2);
  // Paths typed on systems that separate with "/" mean the same.
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  return ExpandPath(p);
}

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
  Rec.FindHandle = nullptr;
}

std::string EntryName(const TEntryBytes& e) {
  const char* name = reinterpret_cast<const char*>(&e[kEntryNameOffset]);
  return std::string(name, strnlen(name, kEntryNameMax));
}

}  // namespace

void TPvrReceiver::FreeListing(TDirEntry* node) {
  if (node != nullptr) delete node->info;
}

int32_t TPvrReceiver::MatchFrom(TDirEntry* node, TPvrSearchRec& Rec) {
  for (; node != nullptr; node = node->next) {
    const TEntryBytes& e = node->bytes;
    const std::string name = EntryName(e);
    int32_t attr = static_cast<int32_t>(usb_.Get32bit(&e[kEntryAttrOffset]) >> 24);
    std::string mask = node->info->Mask;
    if (e[5] == 1) {
      attr |= faDirectory;
      mask = node->info->DirMask;
    }
    if (name == "..") {
      attr = faDirectory;
      mask = node->info->DirMask;
    }
    bool matched = false;
    try {
      matched = copier::MatchesMask(name, mask);
    } catch (...) {
      return kPvrMaskError;
    }
    if (!matched || (attr & node->info->ExcludeAttr) != 0) continue;

    platform::LocalDateTime when;
    int32_t weekday = 0;
    int64_t size = 0;
    if (name == "..") {
      when = clock_.Now();
    } else {
      uint16_t year = 0;
      uint8_t month = 0, day = 0, wd = 0;
      usb_.ExtractMjd(usb_.Get16bit(&e[0]), &year, &month, &day, &wd);
      when.year = year;
      when.month = month;
      when.day = day;
      when.hour = e[2];
      when.minute = e[3];
      when.second = e[4];
      if (!ValidDateTime(when)) throw EConvertError("Invalid date of the receiver entry " + name);
      weekday = wd;
      const uint64_t high = usb_.Get32bit(&e[6]);
      const uint64_t low = usb_.Get32bit(&e[10]);
      size = static_cast<int64_t>((high << 32) | low);
    }
    Rec.Time = DateTimeToFileDate(when);
    Rec.DayOfWeek = weekday + 1;
    Rec.Size = size;
    Rec.Attr = attr;
    Rec.Name = name;
    Rec.ExcludeAttr = node->info->ExcludeAttr;
    Rec.FindHandle = node;
    return 0;
  }
  return 2;
}

int32_t TPvrReceiver::FindFirst(const std::string& Path, int32_t Attr, TPvrSearchRec& Rec) {
  const std::string p = ResolvePath(Path);
  const std::string d = ExtractFilePath(p);
  const std::string n = ExtractFileName(p);
  ClearRec(Rec);
  if (n.empty()) return 2;
  if (d.empty()) return 3;
  const int32_t exclude = 30 & ~Attr;
  if (!ProtocolEntriesPresent(usb_)) return Fail(MakeDeviceError(kReasonNothingTransferred));

  std::vector<TEntryBytes> entries;
  int32_t code = kPvrNotConnected;
  if (!WithRetries([&] { return ListingExchange(d, entries, code); })) return code;

  auto* info = new TFileSearchInfo;
  info->Mask = n;
  info->DirMask = copier::MaskForDirectories(n);
  info->ExcludeAttr = exclude;
  info->nodes.reserve(entries.size());
  TDirEntry* previous = nullptr;
  for (const TEntryBytes& bytes : entries) {
    auto node = std::make_unique<TDirEntry>();
    node->bytes = bytes;
    node->info = info;
    if (previous != nullptr) previous->next = node.get();
    previous = node.get();
    info->nodes.push_back(std::move(node));
  }
  TDirEntry* first = info->nodes.empty() ? nullptr : info->nodes.front().get();
  for (auto& node : info->nodes) node->first = first;
  if (first == nullptr) {
    delete info;
    return 2;
  }
  int32_t result = 0;
  try {
    result = MatchFrom(first, Rec);
  } catch (...) {
    delete info;
    ClearRec(Rec);
    throw;
  }
  if (result != 0) {
    delete info;
    ClearRec(Rec);
  }
  return result;
}

int32_t TPvrReceiver::FindNext(TPvrSearchRec& Rec) {
  if (Rec.FindHandle == nullptr) return 2;
  TDirEntry* current = Rec.FindHandle;
  TPvrSearchRec next = Rec;
  if (MatchFrom(current->next, next) != 0) return 2;
  Rec = next;
  return 0;
}

void TPvrReceiver::FindClose(TPvrSearchRec& Rec) {
  if (Rec.FindHandle != nullptr) FreeListing(Rec.FindHandle);
  ClearRec(Rec);
}

bool TPvrReceiver::SearchFor(const std::string& Path, const std::function<bool(const TPvrSearchRec&)>& wanted) {
  TPvrSearchRec rec;
  bool found = false;
  try {
    for (int32_t r = FindFirst(Path, faAnyFile, rec); r == 0; r = FindNext(rec)) {
      if (wanted(rec)) {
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

bool TPvrReceiver::SearchNamed(const std::string& Path, const std::function<bool(const TPvrSearchRec&)>& wanted) {
  // One named file or folder is looked up by comparing names exactly, never by using its
  // name as a mask: "Clip" must not find "Clip.rec", nor "Show?.rec" find "Show1.rec".
  const std::string p = ResolvePath(Path);
  const std::string name = ExtractFileName(p);
  const std::string folder = ExtractFilePath(p);
  if (name.empty() || folder.empty()) return false;
  return SearchFor(folder + "*", [&](const TPvrSearchRec& rec) { return rec.Name == name && wanted(rec); });
}

bool TPvrReceiver::GetFileInfo(const std::string& Path, TPvrFileInfo& Info) {
  Info = TPvrFileInfo{};
  return SearchNamed(Path, [&](const TPvrSearchRec& rec) {
    if ((rec.Attr & faDirectory) != 0) return false;
    Info.Name = rec.Name;
    Info.Size = rec.Size;
    Info.Attr = rec.Attr;
    Info.Time = rec.Time;
    Info.DayOfWeek = rec.DayOfWeek;
    return true;
  });
}

bool TPvrReceiver::DirectoryExists(const std::string& Path) {
  if (Path == "\\" || Path == "/") return true;
  return SearchNamed(Path, [](const TPvrSearchRec& rec) { return (rec.Attr & faDirectory) != 0; });
}

bool TPvrReceiver::DeleteFile(const std::string& Path, int32_t& Code) { return DeleteExchange(Path, Code); }

}  // namespace pvr
