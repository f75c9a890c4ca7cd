#include "copier/cli/listing.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "copier/PvrReceiver/result_codes.h"
#include "copier/cli/messages.h"
#include "copier/cli/receiver_start.h"
#include "copier/names/names.h"
#include "platform/file_system.h"
#include "platform/pc_dir.h"

namespace copier {
namespace {

constexpr int32_t kNothingMatched = copier::kFindNoMoreFiles;

struct Item {
  std::string Name;
  uint32_t Time = 0;
  bool Directory = false;
  int64_t Size = 0;
};

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

std::string Plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The receiver side: detection as for a copy, then one search.
class ReceiverLister {
 public:
  explicit ReceiverLister(const CopyEnvironment& env) : env_(env) {}

  // kExitOk when connected; otherwise the run's exit status, after a message.
  int Connect() {
    if (!CreateReceiver(env_, handler_, port_)) return kExitFailed;
    if (!ReceiverLibraryLoaded(env_, *port_)) return kExitNoLibrary;
    // Ctrl+C, SIGTERM or the console closing end the wait for the receiver, as in a copy;
    // standard output keeps nothing but listing lines, so the reason goes to the error stream.
    const WaitResult waited = WaitForReceiver(env_, *port_, env_.stop);
    if (waited == WaitResult::kStopped) {
      PrintCause(env_.errors, "stopped while waiting for the receiver");
      return kExitStopped;
    }
    return waited == WaitResult::kConnected ? kExitOk : kExitFailed;
  }

  std::string ErrorText(int32_t code) const { return port_->SearchErrorText(code); }

  // The search's code: copier::kFindOk or kNothingMatched when the folder was read.
  int32_t Search(const std::string& path, std::vector<Item>& items) {
    std::vector<ListedEntry> entries;
    const int32_t code = port_->SearchReceiver(path, kAllEntries, entries);
    for (const ListedEntry& e : entries) {
      items.push_back({e.Name, static_cast<uint32_t>(e.Time), (e.Attr & platform::kFaDirectory) != 0, e.Size});
    }
    return code;
  }

 private:
  const CopyEnvironment& env_;
  std::unique_ptr<TEventHandler> handler_;
  std::unique_ptr<ReceiverPort> port_;
};

int32_t SearchPc(platform::FileSystem& files, const std::string& path, std::vector<Item>& items) {
  platform::PcSearchRec rec;
  const int first = files.FindFirst(path, kAllEntries, rec);
  for (int r = first; r == platform::kFindOk; r = files.FindNext(rec)) {
    items.push_back({rec.Name, rec.Time, (rec.Attr & platform::kFaDirectory) != 0, rec.Size});
  }
  files.FindClose(rec);
  return first == platform::kFindNoMoreFiles ? kNothingMatched : first;
}

}  // namespace

std::string FormatListingLine(uint32_t packed_time, bool directory, int64_t size, const std::string& name) {
  const common::LocalDateTime t = common::UnpackFileTime(packed_time);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d  %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                t.second);
  const std::string amount = directory ? "<DIR>" : std::to_string(size);
  return std::string(stamp) + "  " + std::string(amount.size() < 15 ? 15 - amount.size() : 0, ' ') + amount + "  " +
         Shown(name);
}

std::string FormatListingTotal(int64_t files, int64_t bytes, int64_t folders) {
  return Plural(files, "file", "files") + ", " + Plural(bytes, "Byte", "Bytes") + ", " +
         Plural(folders, "folder", "folders");
}

int RunListing(const RunSettings& settings, const CopyEnvironment& env) {
  platform::Console& console = *env.console;
  const bool receiver = IsReceiverPath(settings.SourcePath);
  const std::string_view separators = receiver ? kReceiverSeparators : platform::PcPathSeparators();
  std::string path = settings.SourcePath;
  // A folder is extended with the separator its path already uses.
  const size_t last_separator = path.find_last_of(separators);
  const char separator = last_separator != std::string::npos ? path[last_separator]
                         : receiver                          ? '\\'
                                                             : platform::PcPathSeparator();
  // A folder given with its final separator is listed whole.
  if (!path.empty() && separators.find(path.back()) != std::string_view::npos) path += "*";
  if (receiver && path.size() == 2 && path[1] == ':') path += "\\*";

  ReceiverLister lister(env);
  if (receiver) {
    const int connected = lister.Connect();
    if (connected != kExitOk) return connected;
  }
  std::vector<Item> items;
  int32_t code = 0;
  try {
    auto search = [&](const std::string& p) {
      items.clear();
      return receiver ? lister.Search(p, items) : SearchPc(*env.pcFiles, p, items);
    };
    code = search(path);
    // A plain name that turns out to be a folder is listed whole, as a folder view would.
    const std::string name = ExtractFileName(path, separators);
    if (code == copier::kFindOk && !HasWildcard(name) && items.size() == 1 && items[0].Directory && items[0].Name == name) {
      path += separator;
      path += "*";
      code = search(path);
    }
  } catch (const std::exception& e) {
    console.Print("Can not read folder \"" + Shown(ExtractFilePath(path, separators)) + "\": " + e.what());
    return kExitFailed;
  }
  if (code == copier::kFindPathNotFound) {
    console.Print("Can not read folder \"" + Shown(ExtractFilePath(path, separators)) + "\": not found.");
    return kExitFailed;
  }
  if (code != copier::kFindOk && code != kNothingMatched) {
    // The folder asked for: a path without a mask is the folder itself, not its parent
    // whose listing failed.
    const std::string asked = HasWildcard(ExtractFileName(settings.SourcePath, separators))
                                  ? ExtractFilePath(path, separators)
                                  : settings.SourcePath;
    // The same words as a copy's for the same cause.
    const std::string why = receiver                                ? lister.ErrorText(code)
                            : code == platform::kFindAccessDenied ? std::string(kPermissionDenied)
                                                                  : "error " + std::to_string(code);
    console.Print("Can not read folder \"" + Shown(asked) + "\": " + why + ".");
    return kExitFailed;
  }
  int64_t files = 0, folders = 0, bytes = 0;
  // /D keeps the same files as in a copy, so the listing previews it.
  const int64_t first_day = common::DayNumber(env.clock->Now()) + settings.DayOffset;
  for (const Item& item : items) {
    // A stop (Ctrl+C, a closed terminal or pipe) ends a long listing too.
    if (env.stop != nullptr && env.stop->Raised()) {
      PrintCause(env.errors, "stopped");
      return kExitStopped;
    }
    if (item.Name == "." || item.Name == "..") continue;
    if (settings.DateFilter && !item.Directory && !StampedOnOrAfter(item.Time, first_day)) continue;
    console.Print(FormatListingLine(item.Time, item.Directory, item.Size, item.Name));
    if (item.Directory) {
      ++folders;
    } else {
      ++files;
      bytes += item.Size;
    }
  }
  console.Print(FormatListingTotal(files, bytes, folders));
  return kExitOk;
}

}  // namespace copier
