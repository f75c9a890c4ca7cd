// The files a copy takes and the names of their destinations: the source listing with the
// date filter, the destination folder and name mask, and the checks that keep every
// destination name inside its folder, on the receiver's terms and apart from its source.
#include "copier/cli/copy_run.h"

#include <exception>
#include <stdexcept>

#include "common/calendar.h"
#include "common/file_time.h"
#include "copier/cli/resume.h"
#include "copier/names/names.h"
#include "platform/pc_dir.h"
#include "pvrusb/packet.h"

namespace copier {
namespace {

constexpr uint32_t kDirectoryBit = platform::kFaDirectory;

}  // namespace

bool CopyDriver::BuildFileList() {
  const std::string asked = s_.SourcePath;  // as typed, for the messages
  try {
    // Kept are entries stamped at or after 00:00 of today moved by DayOffset days, that is on
    // that day or later. Counting in day numbers keeps any offset in range.
    const int64_t first_day = common::DayNumber(env_.clock->Now()) + s_.DayOffset;
    // A folder named without a mask, or with its final separator, is copied whole, as /L
    // lists it: its files are the sources.
    const bool receiver_source = IsReceiverPath(s_.SourcePath);
    const std::string_view separators = receiver_source ? kReceiverSeparators : platform::PcPathSeparators();
    // A folder is extended with the separator its path already uses.
    const size_t last_separator = s_.SourcePath.find_last_of(separators);
    const char separator = last_separator != std::string::npos ? s_.SourcePath[last_separator]
                           : receiver_source                   ? '\\'
                                                               : platform::PcPathSeparator();
    const std::string named = ExtractFileName(s_.SourcePath, separators);
    if (receiver_source && s_.SourcePath.size() == 2 && s_.SourcePath[1] == ':') s_.SourcePath += separator;
    if (!s_.SourcePath.empty() && separators.find(s_.SourcePath.back()) != std::string_view::npos) {
      s_.SourcePath += "*";
    } else if (!named.empty() && named.find_first_of("*?") == std::string::npos) {
      bool folder = false;
      if (receiver_source) {
        const std::vector<ListedEntry> entries = receiver_->ListReceiver(s_.SourcePath, kAllEntries);
        folder = entries.size() == 1 && (entries[0].Attr & kDirectoryBit) != 0 && entries[0].Name == named;
      } else {
        folder = IsPcFolder(s_.SourcePath, named);
      }
      if (folder) s_.SourcePath += std::string(1, separator) + "*";
    }
    auto consider = [&](const std::string& name, uint32_t attr, uint32_t time) {
      listed_.insert(name);
      stamps_[name] = time;
      // This program's own partial files are no recordings (they go on with /R).
      if ((attr & kDirectoryBit) || IsPartialName(name)) return;
      matched_files_ = true;
      if (s_.DateFilter && !StampedOnOrAfter(time, first_day)) return;
      file_list_.push_back(name);
    };
    if (IsReceiverPath(s_.SourcePath)) {
      for (const ListedEntry& e : receiver_->ListReceiver(s_.SourcePath, kAllEntries)) {
        consider(e.Name, static_cast<uint32_t>(e.Attr), static_cast<uint32_t>(e.Time));
      }
    } else {
      platform::PcSearchRec rec;
      int r = env_.pcFiles->FindFirst(s_.SourcePath, kAllEntries, rec);
      if (r == platform::kFindAccessDenied) {
        env_.pcFiles->FindClose(rec);
        throw ListingError(std::string(kPermissionDenied));
      }
      for (; r == platform::kFindOk; r = env_.pcFiles->FindNext(rec)) consider(rec.Name, rec.Attr, rec.Time);
      env_.pcFiles->FindClose(rec);
    }
  } catch (const ListingError& e) {
    file_list_.clear();
    FreeObjects();
    const SplitResult source = SplitPath(s_.SourcePath, platform::PcPathSeparators());
    console_.Print("Can not read folder \"" + Shown(source.dir) + "\": " + e.what() + ".");
    console_.Print("0 files copied.");
    return false;
  } catch (const std::exception& e) {
    file_list_.clear();
    FreeObjects();
    console_.Print("Internal error. Unable to create list.");
    Cause(s_.SourcePath, e.what());
    return false;
  }
  source_receiver_ = IsReceiverPath(s_.SourcePath);
  dest_receiver_ = IsReceiverPath(s_.DestPath);
  const SplitResult source = SplitPath(s_.SourcePath, platform::PcPathSeparators());
  const SplitResult dest = SplitPath(s_.DestPath, platform::PcPathSeparators());
  source_dir_ = source.dir;
  dest_dir_ = dest.dir;
  dest_mask_ = dest.name.empty() ? "*" : dest.name;
  // "." and ".." can only mean folders ("boxferry file ."); as a name mask they would give
  // every file an empty name.
  if (dest.name == "." || dest.name == "..") {
    dest_dir_ = dest.dir + dest.name + (dest_receiver_ ? '\\' : platform::PcPathSeparator());
    dest_mask_ = "*";
  }
  // An existing PC folder named without a final separator ("... out", "... /tmp") is that
  // folder, not a file name beside it.
  if (!dest_receiver_ && !dest.name.empty() && dest.name.find_first_of("*?") == std::string::npos &&
      IsPcFolder(s_.DestPath, dest.name)) {
    dest_dir_ = s_.DestPath + platform::PcPathSeparator();
    dest_mask_ = "*";
  }
  if (file_list_.empty()) {
    FreeObjects();
    // Files that only the date filter left out are no missing source: nothing was due.
    if (matched_files_ && s_.DateFilter) {
      console_.Print("0 files copied.");
      exit_status_ = kExitOk;
      return false;
    }
    console_.Print("File not found: \"" + Shown(asked) + "\".");
    console_.Print("0 files copied.");
    return false;
  }
  return true;
}

// A stripped name with nothing before its extension (or nothing at all) would be a hidden
// or nameless file: it gets a neutral base name.
std::string CopyDriver::NeutralIfEmpty(const std::string& stripped) {
  const std::string ext = ExtractFileExt(stripped);
  if (stripped.size() > ext.size()) return stripped;
  return "unnamed" + ext;
}

bool CopyDriver::IsPcFolder(const std::string& path, const std::string& name) const {
  platform::PcSearchRec rec;
  const bool folder = env_.pcFiles->FindFirst(path, kAllEntries, rec) == platform::kFindOk &&
                      (rec.Attr & kDirectoryBit) != 0 && rec.Name == name;
  env_.pcFiles->FindClose(rec);
  return folder;
}

// PC names as the PC compares them: in any letter case where the file system ignores it
// (Windows), byte for byte where it does not (Linux: a.rec and A.rec are two files).
std::string CopyDriver::PcNameKey(const std::string& path) {
  return platform::PcPathSeparator() == '\\' ? Windows1252Upper(path) : path;
}

// The key under which a destination counts as written in this run.
std::string CopyDriver::DestKey(const std::string& dest_path) const {
  if (dest_receiver_) return "#" + receiver_->ResolvePath(dest_path);
  return PcNameKey(dest_path);
}

// A name that would not stay inside its folder: a separator of either side, ".", "..", or nothing.
bool CopyDriver::UnsafeName(const std::string& name, bool receiver_side) const {
  if (name.empty() || name == "." || name == "..") return true;
  const std::string_view seps = receiver_side ? kReceiverSeparators : platform::PcPathSeparators();
  return name.find_first_of(seps) != std::string::npos;
}

// False with the reason when the receiver cannot hold a file of this name: characters
// outside its Windows-1252 names, or more than a listing reports (such a file could be made
// but never found again).
bool CopyDriver::ReceiverCanTake(const std::string& name, std::string& why) {
  std::string spelled;
  if (!PcTextToReceiver(name, spelled)) {
    why = "the receiver's names are Windows-1252 (Western European) characters";
    return false;
  }
  if (spelled.size() > static_cast<size_t>(pvrusb::kEntryNameMax)) {
    why = "the name is longer than the " + std::to_string(pvrusb::kEntryNameMax) + " characters a receiver keeps";
    return false;
  }
  return true;
}

bool CopyDriver::SameFile(const std::string& source, const std::string& dest) const {
  if (source_receiver_) {
    if (source == dest) return true;
    return dest_receiver_ && receiver_->ResolvePath(source) == receiver_->ResolvePath(dest);
  }
  if (!dest_receiver_ && PcNameKey(source) == PcNameKey(dest)) return true;
  return !dest_receiver_ && env_.pcFiles->SameFile(source, dest);
}

// A packed stamp that is no calendar date counts as older than any day.
bool StampedOnOrAfter(uint32_t packed, int64_t first_day) {
  const common::LocalDateTime t = common::UnpackFileTime(packed);
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31) return false;
  return common::DayNumber(t) >= first_day;
}

}  // namespace copier
