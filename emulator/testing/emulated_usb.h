// The emulated receiver in the test's own process, for tests of the receiver component: its
// disk is a scratch folder, its entry points (emulator::InProcessEntries) come behind a
// ScriptedUsb, and listings the disk cannot give (a reported size unlike the data, hidden
// entries, an impossible time, "." entries) or a listing order are set per folder. One
// EmulatedUsb exists at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "emulator/disk.h"
#include "emulator/settings.h"
#include "emulator/testing/scripted_usb.h"
#include "platform/testing/scratch_dir.h"

namespace emulator::testing {

// One entry of a listing the test gives; its time defaults to 2024-05-17 12:34:56.
struct ListingEntry {
  std::string name;
  bool dir = false;
  uint64_t size = 0;
  uint8_t attrBits = 0;  // the top 8 bits of the attribute word
  int32_t mjd = 60447;   // 2024-05-17
  uint8_t hour = 12, minute = 34, second = 56;

  // The entry as the receiver lays it out (big-endian fields).
  std::vector<uint8_t> Bytes() const;
};

// How the entries of each listing reach the caller.
enum class ListingOrder { AsListed, ByName, ByNameReversed };

class EmulatedUsb : public ScriptedUsb {
 public:
  EmulatedUsb();
  ~EmulatedUsb();

  // --- the emulated disk, by receiver path ("\\D\\f.rec") ---
  std::filesystem::path HostPath(const std::string& receiverPath) const;
  void AddFolder(const std::string& receiverPath) const;
  void AddFile(const std::string& receiverPath, const std::string& content) const;
  void AppendFile(const std::string& receiverPath, const std::string& content) const;
  // Clears the write permission, which the receiver lists as the read-only attribute.
  void SetReadOnly(const std::string& receiverPath) const;
  // The modification time, which the receiver lists as the entry's local date and time.
  void SetTime(const std::string& receiverPath, const common::LocalDateTime& local) const;
  // The file's bytes, or nothing when there is no such file.
  std::optional<std::string> Content(const std::string& receiverPath) const;
  bool IsFile(const std::string& receiverPath) const;
  void Remove(const std::string& receiverPath) const;  // a file, or a folder with all it holds
  // The disk folder is there (the receiver plugged in) or not.
  void SetAttached(bool attached) const;

  // --- settings of the emulated receiver (a fresh session starts with them at once) ---
  void SetListPartEntries(size_t entries);

  // Every listing of this folder ("\\V\\") lists these entries instead of the disk's. The
  // folder must exist on the disk.
  std::map<std::string, std::vector<ListingEntry>> listings;
  ListingOrder listingOrder = ListingOrder::AsListed;

 private:
  void Restart();  // a fresh receiver session, attached when the disk is there
  void List(const std::string& folder, std::vector<Entry>& entries) const;

  platform::ScratchDir scratch_{"pvrdisk"};
  std::filesystem::path disk_;
  Settings settings_;
};

}  // namespace emulator::testing
